/*
 * Checks the parsers that read whole numbers, floats and booleans from text at a given bit width,
 * along with their exact error texts.
 */
#include "recordio/number_text.h"

#include <gtest/gtest.h>

namespace dz::recordio {
namespace {

TEST(NumberTextTest, IntegersByWidth) {
  EXPECT_EQ(ParseIntText("-42", 64).value(), -42);
  EXPECT_EQ(ParseIntText("+7", 8).value(), 7);
  // Range errors name the bounds of the width, -128 to 127 for 8 bits, but give no bounds for
  // signed 64 bits. A leading + is accepted and an underscore is not.
  EXPECT_EQ(ParseIntText("128", 8).error().Text(), R"("128" is out of range for a whole number from -128 to 127)");
  EXPECT_EQ(ParseIntText("-129", 8).error().Text(), R"("-129" is out of range for a whole number from -128 to 127)");
  EXPECT_EQ(ParseIntText("99999999999999999999", 64).error().Text(),
            R"("99999999999999999999" is out of range for a whole number)");
  EXPECT_EQ(ParseIntText("1_000", 64).error().Text(), R"("1_000" does not read as a whole number)");
  EXPECT_EQ(ParseUintText("255", 8).value(), 255u);
  // A minus sign on an unsigned value is a reading error, not a range error, and its message names
  // the full 64-bit range.
  EXPECT_EQ(ParseUintText("-1", 64).error().Text(),
            R"("-1" does not read as a whole number from 0 to 18446744073709551615)");
  EXPECT_EQ(ParseUintText("256", 8).error().Text(), R"("256" is out of range for a whole number from 0 to 255)");
}

TEST(NumberTextTest, FloatsAndBooleans) {
  EXPECT_EQ(ParseFloatText("2.5e3", 64).value(), 2500);
  // A 64-bit overflow gives no bounds, while a 32-bit one names the float limits. A comma is not
  // read as a decimal point, and booleans accept True and F but not yes.
  EXPECT_EQ(ParseFloatText("1e400", 64).error().Text(), R"("1e400" is out of range for a number)");
  EXPECT_EQ(ParseFloatText("1e39", 32).error().Text(),
            R"("1e39" is out of range for a number from -3.4028235e+38 to 3.4028235e+38)");
  EXPECT_EQ(ParseFloatText("1,5", 64).error().Text(), R"("1,5" does not read as a number)");
  EXPECT_EQ(ParseBoolText("True").value(), true);
  EXPECT_EQ(ParseBoolText("F").value(), false);
  EXPECT_EQ(ParseBoolText("yes").error().Text(), R"("yes" does not read as true or false)");
}

}  // namespace
}  // namespace dz::recordio
