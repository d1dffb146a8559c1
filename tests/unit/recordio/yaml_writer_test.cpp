/*
 * Tests the YAML writer's bytes: whether AppendYAMLString leaves a text plain, single-quotes it or
 * double-quotes it, and the whole documents that ToYAML and JSONToYAML produce. Scalar runs
 * AppendYAMLString into a fresh string. The expected outputs are golden bytes, so four-space
 * indentation, key order, the flow forms {} and [], and number forms are fixed here.
 */
#include "recordio/yaml_writer.h"

#include <gtest/gtest.h>

#include "fixture_records.h"

namespace dz::recordio {
namespace {

// Gives one scalar's written form alone, with nothing else in the output string.
std::string Scalar(std::string_view s) {
  std::string out;
  AppendYAMLString(out, s);
  return out;
}

TEST(YamlWriterTest, QuotesTextsThatReadBackAsAnotherType) {
  // A text that would read back as null, a bool (yes, N, off too), a number, a time or a date is
  // double-quoted. A text whose start, ": " or " #" would read as syntax is single-quoted, with
  // inner quotes doubled. Control characters, U+2028 and a byte order mark need double-quoted
  // escapes. "a:b" and "a#b" stay plain because no space follows the colon or precedes the hash.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain text", "plain text"},
      {"", R"("")"},
      {"null", R"("null")"},
      {"~", R"("~")"},
      {"true", R"("true")"},
      {"False", R"("False")"},
      {"yes", R"("yes")"},
      {"N", R"("N")"},
      {"off", R"("off")"},
      {"123", R"("123")"},
      {"-12", R"("-12")"},
      {"0x1F", R"("0x1F")"},
      {"1_000", R"("1_000")"},
      {"1.5", R"("1.5")"},
      {"1e5", R"("1e5")"},
      {".5", R"(".5")"},
      {".inf", R"(".inf")"},
      {"12:30", R"("12:30")"},
      {"2024-01-02", R"("2024-01-02")"},
      {"2024-01-02T10:00:00Z", R"("2024-01-02T10:00:00Z")"},
      {"2024-01-02 10:00:00", R"("2024-01-02 10:00:00")"},
      {"a1b2c3d4-0000", "a1b2c3d4-0000"},
      {"1.2.3", "1.2.3"},
      {"Köln", "Köln"},
      {"- item", "'- item'"},
      {"-item", "-item"},
      {"key: value", "'key: value'"},
      {"ends:", "'ends:'"},
      {"a:b", "a:b"},
      {"a #b", "'a #b'"},
      {"a#b", "a#b"},
      {"#x", "'#x'"},
      {"@x", "'@x'"},
      {"*x", "'*x'"},
      {" lead", "' lead'"},
      {"trail ", "'trail '"},
      {"it's", "it's"},
      {"'q'", "'''q'''"},
      {"---", "'---'"},
      {"a\nb", R"("a\nb")"},
      {"tab\there", R"("tab\there")"},
      {"\x01", R"("\x01")"},
      {"\u2028", R"("\L")"},
      {"\xef\xbb\xbf"
       "x",
       R"("\uFEFFx")"},
      {"say \"hi\"\n", R"("say \"hi\"\n")"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(Scalar(in), want) << in;
}

TEST(YamlWriterTest, RecordGoldenBytes) {
  const auto yaml = ToYAML(fixture::SamplePerson());
  ASSERT_TRUE(yaml);
  // Characters such as <, & and inner quotes leave a value plain, while "y", the result texts "1"
  // and "2", and the key "n" are quoted because they would read back as bools or numbers. Unset
  // members come out as null.
  EXPECT_EQ(*yaml,
            "id: a1b2c3d4-0000\n"
            "notes: likes <tea> & \"cake\"\n"
            "address:\n"
            "    street: null\n"
            "    city: Köln\n"
            "dto: {}\n"
            "name: Ada\n"
            "age: 36\n"
            "balance: 12.5\n"
            "active: true\n"
            "score: 2.5\n"
            "tags:\n"
            "    - x\n"
            "    - \"y\"\n"
            "services:\n"
            "    -   id: s1\n"
            "        price: 1\n"
            "        results:\n"
            "            a: \"1\"\n"
            "            b: \"2\"\n"
            "    -   id: s2\n"
            "        price: null\n"
            "manager:\n"
            "    id: boss\n"
            "    notes: null\n"
            "    address:\n"
            "        street: null\n"
            "        city: null\n"
            "    dto: {}\n"
            "    name: Grace\n"
            "    balance: null\n"
            "    active: false\n"
            "    score: 0\n"
            "    services: []\n"
            "extra:\n"
            "    f: 1e+21\n"
            "    \"n\": 1\n"
            "    s: a<b\n");
}

TEST(YamlWriterTest, ListOfRecords) {
  const std::vector<fixture::Key> keys{{"a"}, {"true"}};
  // The key "true" is quoted; an empty list is written in flow form.
  EXPECT_EQ(*ToYAML(keys), "-   id: a\n-   id: \"true\"\n");
  EXPECT_EQ(*ToYAML(std::vector<fixture::Key>{}), "[]\n");
}

TEST(YamlWriterTest, JsonValues) {
  const auto value = nlohmann::json::parse(
      R"({"b":[[1,2],{"x":null}],"a":1234567.0,"c":0.000012,"d":{},"e":"2","f":-1.0e-7,"g":100000.0})");
  // Keys come out in sorted order. Whole doubles such as 100000.0 lose their fraction, while
  // 1234567.0 and the small values switch to exponent form.
  EXPECT_EQ(JSONToYAML(value),
            "a: 1.234567e+06\n"
            "b:\n"
            "    -   - 1\n"
            "        - 2\n"
            "    -   x: null\n"
            "c: 1.2e-05\n"
            "d: {}\n"
            "e: \"2\"\n"
            "f: -1e-07\n"
            "g: 100000\n");
  EXPECT_EQ(JSONToYAML(nlohmann::json::object()), "{}\n");
}

TEST(YamlWriterTest, PlatformValueTypes) {
  // The login time is quoted so it reads back as a text; the all-zero id stays plain.
  EXPECT_EQ(*ToYAML(fixture::SampleAccount()),
            "id: 5f0c2a9e-1b7d-4c3a-9e2f-0a1b2c3d4e5f\n"
            "lastLogin: \"2023-11-14T22:13:20Z\"\n"
            "limit: 1234.5\n"
            "enabled: true\n"
            "clientId: 00000000-0000-0000-0000-000000000000\n"
            "settings:\n"
            "    size: 2\n"
            "    theme: dark\n");
}

}  // namespace
}  // namespace dz::recordio
