#include "recordio/number_text.h"

#include <gtest/gtest.h>

namespace dz::recordio {
namespace {

TEST(NumberTextTest, IntegersByWidth) {
  EXPECT_EQ(ParseIntText("-42", 64).value(), -42);
  EXPECT_EQ(ParseIntText("+7", 8).value(), 7);
  EXPECT_EQ(ParseIntText("128", 8).error().Text(), R"(strconv.ParseInt: parsing "128": value out of range)");
  EXPECT_EQ(ParseIntText("-129", 8).error().Text(), R"(strconv.ParseInt: parsing "-129": value out of range)");
  EXPECT_EQ(ParseIntText("99999999999999999999", 64).error().Text(),
            R"(strconv.ParseInt: parsing "99999999999999999999": value out of range)");
  EXPECT_EQ(ParseIntText("1_000", 64).error().Text(), R"(strconv.ParseInt: parsing "1_000": invalid syntax)");
  EXPECT_EQ(ParseUintText("255", 8).value(), 255u);
  EXPECT_EQ(ParseUintText("-1", 64).error().Text(), R"(strconv.ParseUint: parsing "-1": invalid syntax)");
  EXPECT_EQ(ParseUintText("256", 8).error().Text(), R"(strconv.ParseUint: parsing "256": value out of range)");
}

TEST(NumberTextTest, FloatsAndBooleans) {
  EXPECT_EQ(ParseFloatText("2.5e3", 64).value(), 2500);
  EXPECT_EQ(ParseFloatText("1e400", 64).error().Text(), R"(strconv.ParseFloat: parsing "1e400": value out of range)");
  EXPECT_EQ(ParseFloatText("1e39", 32).error().Text(), R"(strconv.ParseFloat: parsing "1e39": value out of range)");
  EXPECT_EQ(ParseFloatText("1,5", 64).error().Text(), R"(strconv.ParseFloat: parsing "1,5": invalid syntax)");
  EXPECT_EQ(ParseBoolText("True").value(), true);
  EXPECT_EQ(ParseBoolText("F").value(), false);
  EXPECT_EQ(ParseBoolText("yes").error().Text(), R"(strconv.ParseBool: parsing "yes": invalid syntax)");
}

}  // namespace
}  // namespace dz::recordio
