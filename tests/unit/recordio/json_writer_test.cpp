/*
 * Checks the JSON writer: string escaping, the shortest text for floats, refusal of non-finite
 * floats, the exact bytes of a sample record, null versus empty lists, generic values, the
 * indented form and platform value types. Quoted and Number wrap the append functions, so each
 * case compares one returned string.
 */
#include "recordio/json_writer.h"

#include "core/types/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fixture_records.h"

namespace dz::recordio {
namespace {

std::string Quoted(std::string_view s) {
  std::string out;
  core::AppendJSONString(out, s);
  return out;
}

std::string Number(double v, int bits = 64) {
  std::string out;
  // A failed append is recorded as a test failure, and whatever was appended is still returned.
  EXPECT_TRUE(AppendJSONFloat(out, v, bits));
  return out;
}

TEST(JsonWriterTest, StringEscapes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain", R"("plain")"},
      {"<a> & b", R"("\u003ca\u003e \u0026 b")"},
      {"q\"b\\s", R"("q\"b\\s")"},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
      {std::string_view("\x01\x1f", 2), R"("\u0001\u001f")"},
      {"\u2028\u2029", R"("\u2028\u2029")"},
      {"Köln €", "\"Köln €\""},
      {"\xff"
       "a",
       R"("\ufffda")"},
      {"\x7f", "\"\x7f\""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(Quoted(in), want) << in;
}

// Plain decimals are written from 0.000001 up to below 1e21, and exponent form outside that range.
// With bits = 32 the shortest text for the float is written, so 0.1f gives 0.1.
TEST(JsonWriterTest, ShortestFloats) {
  EXPECT_EQ(Number(0), "0");
  EXPECT_EQ(Number(2.5), "2.5");
  EXPECT_EQ(Number(-0.1), "-0.1");
  EXPECT_EQ(Number(1e6), "1000000");
  EXPECT_EQ(Number(123456789012345680000.0), "123456789012345680000");
  EXPECT_EQ(Number(1e21), "1e+21");
  EXPECT_EQ(Number(0.000001), "0.000001");
  EXPECT_EQ(Number(1e-7), "1e-7");
  EXPECT_EQ(Number(1.5e-300), "1.5e-300");
  EXPECT_EQ(Number(0.1f, 32), "0.1");
}

// NaN and +Inf fail with the same "json: unsupported value" text, both through AppendJSONFloat and
// through ToJSON.
TEST(JsonWriterTest, NonFiniteFloatsFail) {
  std::string out;
  auto st = AppendJSONFloat(out, std::numeric_limits<double>::quiet_NaN(), 64);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Text(), "json: unsupported value: NaN");
  const double inf = std::numeric_limits<double>::infinity();
  auto r = ToJSON(inf);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Text(), "json: unsupported value: +Inf");
}

TEST(JsonWriterTest, RecordGoldenBytes) {
  const auto json = ToJSON(fixture::SamplePerson());
  ASSERT_TRUE(json) << json.error().Text();
  // balance 12.50 and price 1.00 keep two decimals while score prints as 2.5. In the nested
  // manager, unset members are written as null, and the generic extra object writes 1e+21 in
  // exponent form.
  EXPECT_EQ(*json,
            R"({"id":"a1b2c3d4-0000","notes":"likes \u003ctea\u003e \u0026 \"cake\"","street":null,"city":"Köln",)"
            R"("name":"Ada","age":36,"balance":12.50,"active":true,"score":2.5,"tags":["x","y"],)"
            R"("services":[{"id":"s1","price":1.00,"results":{"a":"1","b":"2"}},{"id":"s2"}],)"
            R"("manager":{"id":"boss","notes":null,"street":null,"city":null,"name":"Grace","balance":null,)"
            R"("active":false,"score":0,"services":null},"extra":{"f":1e+21,"n":1,"s":"a\u003cb"}})");
}

// A default Person writes services as null, and SetEmpty turns it into []. Tags has omitempty and
// is left out in both states.
TEST(JsonWriterTest, NullAndEmptyListsDiffer) {
  fixture::Person p;
  EXPECT_NE(ToJSON(p)->find(R"("services":null)"), std::string::npos);
  p.Services.SetEmpty();
  EXPECT_NE(ToJSON(p)->find(R"("services":[])"), std::string::npos);
  // "omitempty" leaves out a null and an empty list alike.
  p.Tags.SetEmpty();
  EXPECT_EQ(ToJSON(p)->find("tags"), std::string::npos);
}

TEST(JsonWriterTest, ListsAndGenericValues) {
  EXPECT_EQ(*ToJSON(std::vector<fixture::Key>{{"a"}, {"b"}}), R"([{"id":"a"},{"id":"b"}])");
  const auto generic = nlohmann::json::parse(R"({"z":[1,2.5,"x<y"],"a":{"b":null,"c":true}})");
  // The generic object's keys come out sorted, a before z, and strings inside it get the same
  // escaping.
  EXPECT_EQ(*ToJSON(generic), R"({"a":{"b":null,"c":true},"z":[1,2.5,"x\u003cy"]})");
}

TEST(JsonWriterTest, IndentedForm) {
  const auto indented = ToIndentedJSON(View(std::vector<fixture::Key>{{"a"}}));
  EXPECT_EQ(*indented, "[\n  {\n    \"id\": \"a\"\n  }\n]");
  // IndentJSON works on the text itself. It keeps [] and {} on one line and does not break inside
  // a string holding commas, colons, brackets or an escaped quote.
  EXPECT_EQ(IndentJSON(R"({"a":[],"b":{},"c":"x,:{[\"y"})"),
            "{\n  \"a\": [],\n  \"b\": {},\n  \"c\": \"x,:{[\\\"y\"\n}");
}

TEST(JsonWriterTest, PlatformValueTypes) {
  const std::vector<fixture::Account> accounts{fixture::SampleAccount(), fixture::Account{}};
  EXPECT_EQ(*ToJSON(accounts),
            R"([{"id":"5f0c2a9e-1b7d-4c3a-9e2f-0a1b2c3d4e5f","lastLogin":1700000000123,"limit":1234.5,"enabled":true,)"
            R"("clientId":"00000000-0000-0000-0000-000000000000","settings":{"size":2,"theme":"dark"}},)"
            R"({"id":"00000000-0000-0000-0000-000000000000","lastLogin":null,"limit":null,"enabled":false}])");
}

}  // namespace
}  // namespace dz::recordio
