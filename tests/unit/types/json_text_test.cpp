/*
 * Tests for the JSON writers. AppendJSONString quotes and escapes text, AppendJSONFloat prints the
 * shortest number that reads back the same, and AppendJSONValue writes a parsed tree compactly
 * with sorted keys.
 */
#include "core/types/json_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace dz::core {
namespace {

TEST(AppendJSONString, EscapesLikeThePlatform) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", R"("plain")"},
      {"a<b>&c", R"("a\u003cb\u003e\u0026c")"},
      {"q\"b\\s/", R"("q\"b\\s/")"},
      {"\n\r\t\b\f\x01\x1f", R"("\n\r\t\b\f\u0001\u001f")"},
      {"\x7f", "\"\x7f\""},
      {"grüße €", "\"grüße €\""},
      {"\xe2\x80\xa8|\xe2\x80\xa9", R"("\u2028|\u2029")"},
      {"bad\xff\xc3", R"("bad\ufffd\ufffd")"},
      {std::string("nul\0!", 5), R"("nul\u0000!")"},
  };
  for (const auto& [text, want] : cases) {
    std::string out;
    AppendJSONString(out, text);
    EXPECT_EQ(out, want);
  }
}

TEST(AppendJSONFloat, ShortestFormWithExponentsAtTheEnds) {
  // 1e-6 is still plain and 1e-7 is not; 1e20 is plain and 1e21 is not. Long integers keep only
  // the digits needed and pad with zeros. Infinity and NaN become null because JSON has no literal
  // for them.
  const std::vector<std::pair<double, std::string>> cases = {
      {0, "0"},
      {-0.0, "-0"},
      {1, "1"},
      {12.5, "12.5"},
      {-0.1, "-0.1"},
      {100, "100"},
      {1234567.89, "1234567.89"},
      {1e20, "100000000000000000000"},
      {123456789012345678.0, "123456789012345680"},
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {0.000001, "0.000001"},
      {0.0000001, "1e-7"},
      {1.25e-10, "1.25e-10"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::infinity(), "null"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
  };
  for (const auto& [value, want] : cases) {
    std::string out;
    AppendJSONFloat(out, value);
    EXPECT_EQ(out, want) << value;
  }
}

TEST(AppendJSONValue, CompactWithSortedKeysAndExactIntegers) {
  // The largest uint64 and the smallest int64 must come out digit for digit, not rounded through a
  // double.
  const auto value = nlohmann::json::parse(
      R"({"z":1,"a":[true,null,"x<y"],"m":{"b":2.5,"a":-3},"big":18446744073709551615,"n":-9223372036854775808})");
  std::string out;
  AppendJSONValue(out, value);
  EXPECT_EQ(
      out,
      R"({"a":[true,null,"x\u003cy"],"big":18446744073709551615,"m":{"a":-3,"b":2.5},"n":-9223372036854775808,"z":1})");
  out.clear();
  AppendJSONValue(out, nlohmann::json::object());
  AppendJSONValue(out, nlohmann::json::array());
  AppendJSONValue(out, nlohmann::json(1e21));
  EXPECT_EQ(out, "{}[]1e+21");
}

}  // namespace
}  // namespace dz::core
