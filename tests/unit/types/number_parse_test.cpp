/*
 * Tests the strict number readers. ParseInt64 accepts only decimal digits with one optional sign
 * and fails on overflow. ParseFloat64 reads the float literal grammar and fails instead of
 * saturating.
 */
#include "core/types/number_parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dz::core {
namespace {

TEST(ParseInt64, DecimalWithOptionalSign) {
  // Leading zeros are allowed; blanks, underscores, hex prefixes and points are not, and one past
  // either end of the int64 range fails.
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
      {"0", 0},
      {"+7", 7},
      {"-7", -7},
      {"007", 7},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1_000", std::nullopt},
      {"0x10", std::nullopt},
      {"1.0", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(ParseInt64(text), want) << text;
}

TEST(ParseFloat64, FloatLiteralGrammar) {
  // Single underscores may separate digits, also right after a hex prefix. A hex literal needs a p
  // exponent, and underflow gives a zero that keeps its sign.
  const std::vector<std::pair<std::string, double>> cases = {
      {"1", 1},       {"-1.5", -1.5},     {"+.5", 0.5},        {"5.", 5},        {"1e3", 1000},
      {"1E+3", 1000}, {"2.5e-3", 0.0025}, {"1_000.5", 1000.5}, {"0x1p-2", 0.25}, {"0X1.8P1", 3},
      {"0x_1p4", 16}, {"1e-400", 0},      {"-1e-400", -0.0},   {"0.1", 0.1},     {"007", 7},
  };
  for (const auto& [text, want] : cases) {
    const auto value = ParseFloat64(text);
    ASSERT_TRUE(value) << text;
    EXPECT_EQ(*value, want) << text;
  }
  EXPECT_TRUE(std::isinf(*ParseFloat64("inf")));
  EXPECT_TRUE(std::isinf(*ParseFloat64("-Infinity")));
  EXPECT_TRUE(std::isinf(*ParseFloat64("+INF")));
  EXPECT_TRUE(std::isnan(*ParseFloat64("NaN")));
}

TEST(ParseFloat64, RejectedTexts) {
  for (const std::string text :
       {"",     ".",    "+",    "e5",   "1e",   "1e+",   "1..2",   "1.2.3",    "0x1", "0x", "0x1.8", "_1", "1_",
        "1__0", "1_.5", "1._5", "+nan", "infi", "1e400", "-1e400", "0x1p9999", " 1",  "1 ", "1,5",   "١"}) {
    EXPECT_FALSE(ParseFloat64(text)) << text;
  }
}

}  // namespace
}  // namespace dz::core
