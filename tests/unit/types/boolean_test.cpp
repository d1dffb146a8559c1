/*
 * Tests ParseBool and the typed flags Bool10 and BoolJN, which hold a bool but write it as 1/0 or
 * J/N. ParseBool accepts lists of words for true and for false after trimming and lower-casing,
 * and its error quotes the trimmed, lowered text. The ValueTraits tests cover writing each type to
 * JSON, YAML, XML and plain text, and reading from the tokens helpers' JSON and YAML tokens, from
 * XML and from text. ExpectRead checks that a failed read leaves the value as it was.
 */
#include "core/types/boolean.h"

#include <gtest/gtest.h>

#include "core/fmt.h"
#include "tokens.h"

namespace dz::core {
namespace {

using namespace test_tokens;
// Both types must satisfy ValueType; a change that breaks the concept fails to compile here.
static_assert(ValueType<Bool10>);
static_assert(ValueType<BoolJN>);

TEST(ParseBool, Words) {
  // Empty and blank texts read as false, not as errors; case and surrounding whitespace do not
  // matter, umlauts included.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"1", true},        {"t", true},    {"j", true},      {"y", true},         {"x", true},         {"ja", true},
      {"yes", true},      {"true", true}, {"jawoll", true}, {"natürlich", true}, {"NATÜRLICH", true}, {" JA ", true},
      {"\tTrue\n", true}, {"", false},    {"0", false},     {"f", false},        {"n", false},        {"no", false},
      {"nö", false},      {"Nö", false},  {"NEIN", false},  {"false", false},    {"never", false},    {"   ", false},
  };
  for (const auto& [text, want] : cases) {
    const auto value = ParseBool(text);
    ASSERT_TRUE(value) << text << ": " << value.error().Text();
    EXPECT_EQ(*value, want) << text;
  }
}

TEST(ParseBool, OtherWordsFailWithTheLoweredTrimmedText) {
  // "on" is refused here although a plain YAML on reads as true below.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"wahr", "wahr"}, {" Wahr ", "wahr"}, {"on", "on"}, {"yes!", "yes!"}, {"2", "2"}, {"natuerlich", "natuerlich"},
  };
  for (const auto& [text, quoted] : cases) {
    const auto value = ParseBool(text);
    ASSERT_FALSE(value) << text;
    EXPECT_EQ(value.error().Text(), Sprintf("invalid Bool value %q", quoted));
  }
}

TEST(Bool10, TextsAndPointers) {
  EXPECT_EQ(Bool10(true).String(), "1");
  EXPECT_EQ(Bool10(false).String(), "0");
  EXPECT_EQ(BoolJN(true).String(), "J");
  EXPECT_EQ(BoolJN(false).String(), "N");
  // %v prints the written form and %T the type name.
  EXPECT_EQ(Sprintf("%v %T", Bool10(true), BoolJN()), "1 types.BoolJN");
  EXPECT_EQ(Bool10(true).ToBoolPtr(), true);
  EXPECT_EQ(BoolJN(false).ToBoolPtr(), false);
  EXPECT_FALSE(ToBool10Ptr(std::nullopt));
  EXPECT_EQ(ToBool10Ptr(true), Bool10(true));
  BoolJN b;
  b.FromBool(true);
  EXPECT_TRUE(b.ToBool());
}

TEST(BoolForms, Written) {
  std::string json;
  // Bool10 writes JSON true and false, while BoolJN writes the texts "J" and "N". The YAML form
  // follows the same split, a bool against a text.
  ValueTraits<Bool10>::AppendJSON(json, Bool10(true));
  ValueTraits<Bool10>::AppendJSON(json, Bool10(false));
  ValueTraits<BoolJN>::AppendJSON(json, BoolJN(true));
  ValueTraits<BoolJN>::AppendJSON(json, BoolJN(false));
  EXPECT_EQ(json, "truefalse\"J\"\"N\"");
  EXPECT_EQ(ValueTraits<Bool10>::YAML(Bool10(true)), true);
  EXPECT_EQ(ValueTraits<BoolJN>::YAML(BoolJN(true)), "J");
  EXPECT_EQ(ValueTraits<Bool10>::XML(Bool10(true)), "1");
  EXPECT_EQ(ValueTraits<BoolJN>::XML(BoolJN(false)), "N");
  EXPECT_EQ(ValueTraits<Bool10>::Text(Bool10(false)), "0");
  EXPECT_EQ(ValueTraits<BoolJN>::Text(BoolJN(true)), "J");
}

// Reads a token into both types, starting from the opposite of `want`, and checks the outcome.
template <class T, class Read>
void ExpectRead(Read read, const std::string& want, const std::string& name) {
  // The value starts true unless false is wanted, so an expected error also starts true, which the
  // check below relies on.
  T value(want != "false");
  const Status status = read(value);
  // Folds success and failure into one string so a single comparison covers both.
  const std::string got = status ? (value.ToBool() ? "true" : "false") : "error: " + status.error().Text();
  EXPECT_EQ(got, want) << T::TypeName << " " << name;
  if (!status) {
    EXPECT_TRUE(value.ToBool()) << name << ": a failed read changed the value";
  }
}

TEST(BoolForms, Readers) {
  const nlohmann::json list = nlohmann::json::array();
  struct Case {
    std::string name;
    JsonToken json;
    std::string want10;
    std::string wantJN;
  };
  // JSON null reads as false instead of failing; numbers and lists are refused by their kind, and
  // unknown words by ParseBool's text.
  const std::vector<Case> json = {
      {"string ja", JsonString("ja"), "true", "true"},
      {"string nein", JsonString("nein"), "false", "false"},
      {"bool true", JsonBool(true), "true", "true"},
      {"null", JsonNull(), "false", "false"},
      {"number", JsonNumber("1"), "error: the number 1 where true or false was expected",
       "error: the number 1 where true or false was expected"},
      {"array", JsonTree(list), "error: a list where true or false was expected",
       "error: a list where true or false was expected"},
      {"bad word", JsonString("wahr"), "error: invalid Bool value \"wahr\"", "error: invalid Bool value \"wahr\""},
  };
  for (const auto& c : json) {
    ExpectRead<Bool10>([&](Bool10& v) { return ValueTraits<Bool10>::ReadJSON(v, c.json); }, c.want10, c.name);
    ExpectRead<BoolJN>([&](BoolJN& v) { return ValueTraits<BoolJN>::ReadJSON(v, c.json); }, c.wantJN, c.name);
  }
  struct YamlCase {
    std::string name;
    YamlToken yaml;
    std::string want;
  };
  // The YAML reader takes on and a quoted Off, which ParseBool alone refuses; null and an empty
  // plain scalar read as false.
  const std::vector<YamlCase> yaml = {
      {"true", YamlPlain("TRUE"), "true"}, {"J", YamlPlain("J"), "true"},
      {"nö", YamlPlain("nö"), "false"},    {"on", YamlPlain("on"), "true"},
      {"Off", YamlQuoted("Off"), "false"}, {"null", YamlNull(), "false"},
      {"empty", YamlPlain(""), "false"},   {"bad", YamlPlain("vielleicht"), "error: invalid Bool value \"vielleicht\""},
  };
  for (const auto& c : yaml) {
    ExpectRead<Bool10>([&](Bool10& v) { return ValueTraits<Bool10>::ReadYAML(v, c.yaml); }, c.want, c.name);
    ExpectRead<BoolJN>([&](BoolJN& v) { return ValueTraits<BoolJN>::ReadYAML(v, c.yaml); }, c.want, c.name);
  }
  // The same texts go through ReadXML for Bool10 and ReadText for BoolJN, with surrounding spaces
  // trimmed.
  for (const auto& [text, want] :
       std::vector<std::pair<std::string, std::string>>{{"1", "true"},
                                                        {"N", "false"},
                                                        {" Ja ", "true"},
                                                        {"", "false"},
                                                        {"maybe", "error: invalid Bool value \"maybe\""}}) {
    ExpectRead<Bool10>([&](Bool10& v) { return ValueTraits<Bool10>::ReadXML(v, text); }, want, "xml " + text);
    ExpectRead<BoolJN>([&](BoolJN& v) { return ValueTraits<BoolJN>::ReadText(v, text); }, want, "text " + text);
  }
}

// Whatever word was read, writing gives the type's own form: true and 1 for Bool10, "J" for
// BoolJN.
TEST(BoolForms, JSONWordRoundTrip) {
  Bool10 b;
  ASSERT_TRUE(ValueTraits<Bool10>::ReadJSON(b, JsonString("ja")));
  std::string json;
  ValueTraits<Bool10>::AppendJSON(json, b);
  EXPECT_EQ(json, "true");
  EXPECT_EQ(ValueTraits<Bool10>::XML(b), "1");
  BoolJN jn;
  ASSERT_TRUE(ValueTraits<BoolJN>::ReadJSON(jn, JsonBool(true)));
  json.clear();
  ValueTraits<BoolJN>::AppendJSON(json, jn);
  EXPECT_EQ(json, "\"J\"");
}

}  // namespace
}  // namespace dz::core
