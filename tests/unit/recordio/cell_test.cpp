/*
 * Tests how single cell texts become member values. parseFloat reads numbers with grouping and
 * decimal separators, and ParseBool reads German and English yes/no words. Parse and ParseNumber
 * write into one member of a record, reached by name through Member and a MutView. Each successful
 * parse is checked by reading the same memory back through ToJSON, and each failure by the exact
 * error text. Blobs and Widths supply the value types and integer widths that Customer lacks.
 * NameOfText builds the names of the parameterised cases.
 */
#include "recordio/cell.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <string_view>

#include "core/types/byte_text.h"
#include "core/types/json_object.h"
#include "reader_records.h"

namespace dz::recordio {
namespace {

using readertest::Customer;

// Members of the value types that Customer does not hold.
struct Blobs {
  core::Base64 Text;
  core::ByteArray Bytes;
  core::Challenge Nonce;
  core::JsonObject Object;
  std::optional<core::UUID> Link;
};
// Every member is registered with an empty tag string, yet Member still finds them as "Text",
// "Bytes" and so on, so the names the tests pass are the members' own names.
void describe(RecordBuilder<Blobs>& b) {
  b.field<&Blobs::Text>("")
      .field<&Blobs::Bytes>("")
      .field<&Blobs::Nonce>("")
      .field<&Blobs::Object>("")
      .field<&Blobs::Link>("");
}

// The member of `record` named `name`.
template <class R>
MutView Member(R& record, std::string_view name) {
  // Walks the registered members of R in order and takes the first whose name matches exactly.
  const TypeInfo& t = TypeInfoOf<R>();
  for (const recordio::Member& m : t.members) {
    // The view pairs the member's type with its address inside this particular record, so a Parse
    // through it writes into the caller's record and the test can inspect that record afterwards.
    if (m.name == name) return MutView{&m.type(), m.Of(&record)};
  }
  // ADD_FAILURE does not stop the test; the empty view returned here makes the Parse that follows
  // fail instead of touching memory.
  ADD_FAILURE() << "no member " << name;
  return {};
}

// One parseFloat input and the double it must give.
struct FloatCase {
  const char* text;
  double want;
};

// A test name for a cell text: letters and digits stay, the separators a number may carry are
// spelled out ("1,5" gives "1Comma5") and any other byte becomes its hex code, so that every
// text gives its own name for --gtest_filter.
std::string NameOfText(std::string_view text) {
  std::string name;
  for (const char c : text) {
    // The cast keeps isalnum away from negative char values, and the check below 0x80 keeps bytes
    // of multi-byte characters out of the name, whatever the locale.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 && byte < 0x80) {
      name.push_back(c);
    } else if (c == ',') {
      name += "Comma";
    } else if (c == '.') {
      name += "Point";
    } else if (c == ' ') {
      name += "Space";
    } else if (c == '-') {
      name += "Minus";
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      name += 'x';
      name += kHex[byte >> 4];
      name += kHex[byte & 15];
    }
  }
  // An empty text would give an empty test name, which gtest refuses.
  return name.empty() ? "Empty" : name;
}

class ParseFloatTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(ParseFloatTest, ReadsGroupingAndDecimalSeparators) {
  // The 64 asks for the double range; the failure test below passes 32 and gets the float limits
  // in its message.
  const auto v = parseFloat(GetParam().text, 64);
  ASSERT_TRUE(v.has_value()) << GetParam().text << ": " << v.error().Text();
  EXPECT_DOUBLE_EQ(*v, GetParam().want) << GetParam().text;
}

// The cases show the rules: one separator followed by exactly three digits groups thousands
// ("1,234" and "1.234" are both 1234), other digit counts make it decimal ("1,5", "1.23"), and
// where both separators appear, the last one is the decimal separator. Blanks and no-break spaces
// also group, and surrounding blanks are ignored.
INSTANTIATE_TEST_SUITE_P(Cells, ParseFloatTest,
                         ::testing::Values(FloatCase{"1,5", 1.5}, FloatCase{"1,25", 1.25}, FloatCase{"1,234", 1234},
                                           FloatCase{"1.234", 1234}, FloatCase{"1.23", 1.23},
                                           FloatCase{"1.234,56", 1234.56}, FloatCase{"1,234.56", 1234.56},
                                           FloatCase{"1.234.567,89", 1234567.89}, FloatCase{"1.234,5", 1234.5},
                                           FloatCase{"1 234,5", 1234.5}, FloatCase{"1\u00A0234,5", 1234.5},
                                           FloatCase{"3.14159", 3.14159}, FloatCase{"3,14159", 3.14159},
                                           // A leading group of zero is never a thousands group.
                                           FloatCase{"0.125", 0.125}, FloatCase{"0,125", 0.125},
                                           FloatCase{"-1.234", -1234}, FloatCase{"1.234.567", 1234567},
                                           FloatCase{" 42 ", 42}, FloatCase{".5", 0.5}, FloatCase{"1e3", 1000}),
                         [](const auto& info) { return NameOfText(info.param.text); });

TEST(ParseFloatCellTest, Failures) {
  // Messages quote the text with every comma turned into a point ("1,2,3" appears as "1.2.3"), so
  // they show the form that failed to read, not the input.
  EXPECT_EQ(parseFloat("   ", 64).error().Text(), "empty string");
  EXPECT_EQ(parseFloat("1,2,3", 64).error().Text(), R"("1.2.3" does not read as a number)");
  EXPECT_EQ(parseFloat("1.23,5", 64).error().Text(), R"("1.23.5" does not read as a number)");
  // With 32 bits, 1e39 is past the float limit quoted in the message.
  EXPECT_EQ(parseFloat("1e39", 32).error().Text(),
            R"("1e39" is out of range for a number from -3.4028235e+38 to 3.4028235e+38)");
}

TEST(ParseBoolCellTest, WordLists) {
  // Case and surrounding blanks do not matter: " JA " and "X" read as true, "Nein" and "FALSE" as
  // false.
  for (const char* word : {"1", "t", "x", "y", "j", "ja", "yes", "true", "wahr", "richtig", " JA ", "Yes", "X"}) {
    EXPECT_EQ(ParseBool(word), true) << word;
  }
  for (const char* word : {"0", "-", "f", "n", "no", "nein", "false", "nicht", "falsch", "Nein", "FALSE"}) {
    EXPECT_EQ(ParseBool(word), false) << word;
  }
  // The message keeps the untrimmed text, hence the two blanks after the colon.
  EXPECT_EQ(ParseBool(" maybe ").error().Text(), "invalid boolean value:  maybe ");
  EXPECT_EQ(ParseBool("").error().Text(), "invalid boolean value: ");
}

// One Parse call on a named Customer member, with either the expected JSON or the expected error.
struct CellCase {
  const char* member;
  const char* text;
  // The member's JSON after a successful parse, or empty.
  const char* json;
  // The error text, or empty.
  const char* error;
};

class ParseCellTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(ParseCellTest, SetsTheMemberOrFails) {
  Customer c;
  const MutView field = Member(c, GetParam().member);
  const auto status = Parse(field, GetParam().text);
  // A non-empty error text selects the failure branch; the json field is then not looked at.
  if (*GetParam().error != '\0') {
    ASSERT_FALSE(status.has_value()) << GetParam().member << " <- " << GetParam().text;
    EXPECT_EQ(status.error().Text(), GetParam().error);
    return;
  }
  ASSERT_TRUE(status.has_value()) << status.error().Text();
  // Reads the member back through the same memory Parse wrote to, so the check sees exactly what
  // was stored.
  EXPECT_EQ(ToJSON(ConstView{field.type, field.data}).value(), GetParam().json);
}

// Errors from typed members are wrapped as "invalid <kind> format: '<text>' - <reason>", with the
// kind taken from the member's type (integer, float32, bool10, booljn and so on). A plain bool
// member such as Active, however, reports the bare reason. "NULL" gives 0 for Count and null for
// optional members, but stays text for Name. Tags split at semicolons, trim each item and keep
// empty ones. Created is stored as milliseconds since the epoch.
INSTANTIATE_TEST_SUITE_P(
    Cells, ParseCellTest,
    ::testing::Values(
        CellCase{"Count", "42", "42", ""}, CellCase{"Count", " 42. ", "42", ""},
        CellCase{"Count", "42.0", "", R"(invalid integer format: '42.0' - "42.0" does not read as a whole number)"},
        CellCase{"Count", "abc", "", R"(invalid integer format: 'abc' - "abc" does not read as a whole number)"},
        CellCase{"Count", "NULL", "0", ""}, CellCase{"Name", "  ", "\"\"", ""},
        CellCase{"Name", " null ", "\"null\"", ""}, CellCase{"Name", " Ada  ", "\"Ada\"", ""},
        CellCase{"Tags", "a; b ;c", R"(["a","b","c"])", ""}, CellCase{"Tags", "a;;b", R"(["a","","b"])", ""},
        CellCase{"Tags", "NULL", "null", ""}, CellCase{"Active", "JA", "true", ""},
        CellCase{"Active", "maybe", "", "invalid boolean value: maybe"}, CellCase{"Verified", "Nein", "false", ""},
        CellCase{"Verified", "NULL", "null", ""},
        CellCase{"Verified", "maybe", "", "invalid boolean format: 'maybe' - invalid boolean value: maybe"},
        CellCase{"Score", "1.234,5", "1234.5", ""},
        CellCase{"Score", "1,2,3", "", R"(invalid float format: '1,2,3' - "1.2.3" does not read as a number)"},
        CellCase{"Ratio", "0,75", "0.75", ""},
        CellCase{"Ratio", "x", "", R"(invalid float32 format: 'x' - "x" does not read as a number)"},
        CellCase{"Created", "2024-08-04T08:15:30Z", "1722759330000", ""}, CellCase{"Created", " ", "null", ""},
        CellCase{"Amount", "1.234,56", "1234.56", ""}, CellCase{"Fee", "12,5", "12.5", ""},
        CellCase{"Flag", "x", "true", ""}, CellCase{"Flag", "-", "false", ""},
        CellCase{"Flag", "maybe", "", "invalid bool10 format: 'maybe' - invalid boolean value: maybe"},
        CellCase{"Consent", "ja", "\"J\"", ""},
        CellCase{"Consent", "vielleicht", "",
                 "invalid booljn format: 'vielleicht' - invalid boolean value: vielleicht"},
        CellCase{"Due", "04.08.2024", "\"04.08.2024\"", ""},
        CellCase{"Iban", "DE89 3704 0044 0532 0130 00", "\"DE89370400440532013000\"", ""},
        // Integers of every width are read and checked against the width.
        CellCase{"Small", "5", "5", ""}, CellCase{"Small", "-2147483648", "-2147483648", ""},
        CellCase{
            "Small", "2147483648", "",
            R"(invalid integer format: '2147483648' - "2147483648" is out of range for a whole number from -2147483648 to 2147483647)"},
        CellCase{"Unsigned", "5.", "5", ""}, CellCase{"Unsigned", "4294967295", "4294967295", ""},
        CellCase{
            "Unsigned", "4294967296", "",
            R"(invalid integer format: '4294967296' - "4294967296" is out of range for a whole number from 0 to 4294967295)"},
        CellCase{"Unsigned", "-1", "",
                 R"(invalid integer format: '-1' - "-1" does not read as a whole number from 0 to 4294967295)"},
        // Members that cells do not fill are left as they are, without an error.
        CellCase{"Items", "x", "null", ""}, CellCase{"Parent", "x", "null", ""}),
    [](const auto& info) { return std::string(info.param.member) + "_" + NameOfText(info.param.text); });

// Integer members of the widths that Customer does not hold.
struct Widths {
  std::int8_t I8 = 0;
  std::int16_t I16 = 0;
  std::uint8_t U8 = 0;
  std::uint16_t U16 = 0;
  std::uint64_t U64 = 0;
  std::optional<std::uint64_t> OptU64;
};
// Registered the same way as Blobs, so Member finds these members by their own names.
void describe(RecordBuilder<Widths>& b) {
  b.field<&Widths::I8>("")
      .field<&Widths::I16>("")
      .field<&Widths::U8>("")
      .field<&Widths::U16>("")
      .field<&Widths::U64>("")
      .field<&Widths::OptU64>("");
}

TEST(ParseCellTest, EveryIntegerWidthWithItsRange) {
  struct Case {
    const char* member;
    const char* text;
    const char* json;  // empty: the text is out of range or no integer
  };
  // Each width is tried at its extreme and one step past it. "1e3" is refused for U16 although
  // 1000 fits, because cell texts for integers take no exponent; ParseNumber below does accept
  // "1.5E+3" for Count.
  for (const Case& c :
       {Case{"I8", "-128", "-128"}, Case{"I8", "128", ""}, Case{"I16", "32767", "32767"}, Case{"I16", "-32769", ""},
        Case{"U8", "255", "255"}, Case{"U8", "256", ""}, Case{"U16", "65535", "65535"}, Case{"U16", "1e3", ""},
        Case{"U64", "18446744073709551615", "18446744073709551615"}, Case{"U64", "18446744073709551616", ""},
        Case{"OptU64", "7", "7"}, Case{"OptU64", "x", ""}}) {
    Widths w;
    const MutView field = Member(w, c.member);
    const auto status = Parse(field, c.text);
    if (*c.json == '\0') {
      ASSERT_FALSE(status.has_value()) << c.member << " <- " << c.text;
      // Only the prefix is checked, because the range in the reason differs per width.
      EXPECT_TRUE(status.error().Text().starts_with("invalid integer format: '")) << status.error().Text();
      continue;
    }
    ASSERT_TRUE(status.has_value()) << c.member << " <- " << c.text << ": " << status.error().Text();
    EXPECT_EQ(ToJSON(ConstView{field.type, field.data}).value(), c.json) << c.member;
  }
  Widths w;
  // A refused text leaves the optional empty rather than setting a default value in it.
  ASSERT_FALSE(Parse(Member(w, "OptU64"), "-5").has_value());
  EXPECT_FALSE(w.OptU64.has_value());
}

// ParseNumber takes a stored number with a point as its only decimal mark, so "1.234" into Score
// is 1.234, not 1234. The same text into Count is refused because it is not whole. Amount rounds
// it to 1.23, Name keeps it as text, and 1 into Active gives true.
TEST(ParseNumberTest, StoredNumbersKeepTheirValueWithoutGrouping) {
  struct Case {
    const char* member;
    const char* number;
    const char* json;  // empty: refused
  };
  for (const Case& c :
       {Case{"Score", "1.234", "1.234"}, Case{"Score", "1.5E+3", "1500"}, Case{"Ratio", "0.125", "0.125"},
        Case{"Count", "1234", "1234"}, Case{"Count", "1.5E+3", "1500"}, Case{"Count", "1.234", ""},
        Case{"Small", "3000000000", ""}, Case{"Unsigned", "-1", ""}, Case{"Amount", "1.234", "1.23"},
        Case{"Fee", "1234.5", "1234.5"}, Case{"Name", "1.234", "\"1.234\""}, Case{"Active", "1", "true"}}) {
    Customer customer;
    const MutView field = Member(customer, c.member);
    const auto status = ParseNumber(field, c.number);
    if (*c.json == '\0') {
      EXPECT_FALSE(status.has_value()) << c.member << " <- " << c.number;
      continue;
    }
    ASSERT_TRUE(status.has_value()) << c.member << " <- " << c.number << ": " << status.error().Text();
    EXPECT_EQ(ToJSON(ConstView{field.type, field.data}).value(), c.json) << c.member << " <- " << c.number;
  }
}

// Every value type names its own kind in the prefix, so the inner reason can vary without breaking
// these checks.
TEST(ParseCellTest, ValueTypeErrorsNameTheirKind) {
  Customer c;
  for (const auto& [member, prefix] :
       std::vector<std::pair<const char*, std::string>>{{"Created", "invalid time format: 'garbage' - "},
                                                        {"Amount", "invalid currency format: 'garbage' - "},
                                                        {"Fee", "invalid currency (DE) format: 'garbage' - "},
                                                        {"Due", "invalid date (DE) format: 'garbage' - "},
                                                        {"Iban", "invalid IBAN format: 'garbage' - "}}) {
    const auto status = Parse(Member(c, member), "garbage");
    ASSERT_FALSE(status.has_value()) << member;
    EXPECT_TRUE(status.error().Text().starts_with(prefix)) << status.error().Text();
  }
  Blobs b;
  EXPECT_TRUE(
      Parse(Member(b, "Link"), "not-a-uuid").error().Text().starts_with("invalid UUID format: 'not-a-uuid' - "));
  // "[1]" is valid JSON, but it is refused because the member needs an object.
  EXPECT_TRUE(Parse(Member(b, "Object"), "[1]").error().Text().starts_with("invalid jsonobject format: '[1]' - "));
}

TEST(ParseCellTest, ByteTextsAndObjects) {
  Blobs b;
  // The Base64 member keeps the trimmed text as it is; it does not decode it.
  ASSERT_TRUE(Parse(Member(b, "Text"), " not base64! "));
  EXPECT_EQ(b.Text.String(), "not base64!");
  // ByteArray decodes text that reads as base64 and keeps other text as raw bytes: "hello!" is
  // stored unchanged.
  ASSERT_TRUE(Parse(Member(b, "Bytes"), "aGVsbG8="));
  EXPECT_EQ(b.Bytes.Bytes(), "hello");
  ASSERT_TRUE(Parse(Member(b, "Bytes"), "hello!"));
  EXPECT_EQ(b.Bytes.Bytes(), "hello!");
  ASSERT_TRUE(Parse(Member(b, "Nonce"), "AQID"));
  EXPECT_EQ(b.Nonce.Bytes(), std::string("\x01\x02\x03"));
  ASSERT_TRUE(Parse(Member(b, "Object"), R"({"a":1})"));
  EXPECT_EQ(b.Object.ToJSON(), R"({"a":1})");
  ASSERT_TRUE(Parse(Member(b, "Link"), "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a11"));
  EXPECT_EQ(b.Link->String(), "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a11");
}

// A refused cell keeps the value that was already there: Created keeps its time, and Verified,
// cleared beforehand, stays empty.
TEST(ParseCellTest, FailureLeavesThePresentValue) {
  Customer c;
  c.Created = core::Time::Unix(1722759330, 0);
  EXPECT_FALSE(Parse(Member(c, "Created"), "garbage").has_value());
  ASSERT_TRUE(c.Created.has_value());
  EXPECT_EQ(c.Created->Unix(), 1722759330);
  c.Verified.reset();
  EXPECT_FALSE(Parse(Member(c, "Verified"), "maybe").has_value());
  EXPECT_FALSE(c.Verified.has_value());
}

}  // namespace
}  // namespace dz::recordio
