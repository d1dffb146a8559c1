/*
 * Tests three number-text helpers against tables of cases. SpreadsheetWroteNumber decides whether
 * a saved text is what a spreadsheet writes back for a base text. ScientificFormRounds decides
 * whether a two-decimal scientific format changes a number. NumberKey gives equal keys to texts
 * that round to the same double. Each failure reports the texts involved.
 */
#include "webdav/number_text.h"

#include <gtest/gtest.h>

namespace dz::webdav {
namespace {

// Accepted saved forms drop plus signs, leading zeros and trailing decimal zeros, allow a point or
// a comma as the decimal mark, and past 15 digits show the number rounded in exponent form.
TEST(NumberTextTest, ASpreadsheetsFormOfTheSameNumberOnlyStandsForTheBaseText) {
  struct Case {
    const char* base;
    const char* saved;
    bool wrote;  // saved is what a spreadsheet writes back for base
  };
  // Rounding is checked in both directions. For 9876543210987654321, 15 digits round up to ...766,
  // so ...765 is refused. 1234567890123445 rounded half up to 15 digits is 1234567890123450, so
  // ...440 is refused. 9007199254740993 lies above 2^53 and appears only in exponent form.
  const Case cases[] = {
      // What a spreadsheet's Standard column type makes of number-like texts.
      {"+493419876543", "493419876543", true},
      {"+4930", "4930", true},
      {"04109", "4109", true},
      {"0012345678", "12345678", true},
      {"1.10", "1.1", true},
      {"1,10", "1,1", true},
      {"12E3", "12000", true},
      {"000", "0", true},
      {"-0.0", "0", true},
      {"0.050", "0.05", true},
      {".5", "0.5", true},
      {"-007.50", "-7.5", true},
      {"1234567890123456789", "1.23456789012346E+018", true},
      {"1234567890123456789", "1,23456789012346E+018", true},
      {"1234567890123456789", "1.2345678901234568E+18", true},
      {"1234567890123456789", "1.23456789012346e18", true},
      {"123456789012345", "123456789012345", true},
      {"0.000123", "1.23E-004", true},
      // Past 15 digits a spreadsheet keeps the nearest double: 9876543210987654321 is
      // 9876543210987655168, written rounded half up from its shortest form 9.876543210987655E+18.
      {"9876543210987654321", "9.87654321098766E+018", true},
      {"9876543210987654321", "9,87654321098766E+18", true},
      {"9876543210987654321", "9.8765432109876552E+18", true},
      {"9876543210987654321", "9.87654321098765E+018", false},
      {"12345678901234549999", "1.23456789012346E+019", true},
      {"12345678901234549999", "1,23456789012345E+019", false},
      {"555555555555555499", "5,55555555555556E+017", true},
      {"555555555555555499", "5.55555555555555E+17", false},
      {"98765432109876550", "9.87654321098765E+016", true},
      {"98765432109876550", "9,87654321098766E+16", false},
      {"77777777777777750", "7.77777777777777E+016", true},
      {"0.7408655322280855", "0.740865532228086", true},
      {"0.7408655322280855", "0.740865532228085", false},
      {"0.000012345678901234565", "1.23456789012346E-05", true},
      // A scientific format with a fixed number of decimals keeps their trailing zeros.
      {"12E3", "1.20E+04", true},
      {"1E5", "1.00E+05", true},
      {"1E5", "1,00E+05", true},
      {"0.000123", "1.230E-04", true},
      {"0E0", "0.00E+00", true},
      {"0E0", "0,00E+00", true},
      {"000", "0E+00", true},
      {"-0.0", "0.00E+00", true},
      {"0E0", "0.01E+00", false},
      {"1E-2", "0.01E+00", false},
      {"0E0", "00.00E+00", false},
      {"1E5", "1.01E+05", false},
      {"1E5", "1.E+05", false},
      {"12E3", "1.20000000000000000E+04", false},
      // Whole numbers below 2^53 are written with all their digits, in a workbook rounded.
      {"01234567890123445", "1234567890123445", true},
      {"+9007199254740991", "9007199254740991", true},
      {"1234567890123445", "1234567890123450", true},
      {"1234567890123445", "1234567890123440", false},
      {"9007199254740993", "9.00719925474099E+015", true},
      {"9007199254740993", "9007199254740992", false},
      // The other way round, or a form a spreadsheet does not write: another text.
      {"4109", "04109", false},
      {"4930", "+4930", false},
      {"1.1", "1.10", false},
      {"12000", "12E3", false},
      {"1.20E+04", "12E3", false},
      {"1.00E+05", "100000.0", false},
      {"0.5", ".5", false},
      {"1", "1.", false},
      {"1", "1.0", false},
      {"1234567890123456789", "1234567890123456788", false},
      {"12345678901234567", "12345678901234568", false},
      {"1234567890123456789", "12.3456789012346E+017", false},
      {"1234567890123456789", "1.234567890123456789E+018", false},
      {"1234567890123456789", "1.23E+18", false},
      // Another number.
      {"04109", "4108", false},
      {"123456789012345", "123456789012346", false},
      {"1.1", "-1.1", false},
      // Texts that are no numbers.
      {"0A12", "A12", false},
      {"+49 341 9876543", "4.93419876543E+011", false},
      {"1.234,5", "1234.5", false},
      {"inf", "inf", false},
      {"", "", false},
      {".", "0", false},
      {"1e", "1", false},
      {"1e1234567", "1E1234567", false},
      {"١٢", "12", false},
  };
  // The saved text is passed first and the base text second.
  for (const Case& c : cases)
    EXPECT_EQ(SpreadsheetWroteNumber(c.saved, c.base), c.wrote) << c.base << " -> " << c.saved;
}

// In these cases a text rounds when its mantissa keeps more than three digits once trailing zeros
// are dropped: 1,234E5 and 1234E3 round, 12E3 and 1.2300E-4 do not. A text without an exponent, or
// with no number before the E, never rounds.
TEST(NumberTextTest, AScientificFormatOfTwoDecimalsRoundsNumbersOfMoreThanThreeDigits) {
  struct Case {
    const char* text;
    bool rounds;
  };
  const Case cases[] = {
      {"9.87654321098766E+018", true},
      {"1,234E5", true},
      {"1234E3", true},
      {"12E3", false},
      {"1.20E+04", false},
      {"1.2300E-4", false},
      {"0E0", false},
      {"9876543210987654321", false},
      {"DE89E123", false},
      {"E1234", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ScientificFormRounds(c.text), c.rounds) << c.text;
}

// The key follows the double a text parses to, so 12345678901234567 and ...568 match, while
// 9.87654321098765E18 differs from 9876543210987654321. A plus sign, leading zeros, a comma as
// decimal mark and minus zero all give the key of the plain form.
TEST(NumberTextTest, TextsShareAKeyWhenTheyRoundToTheSameNumber) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"+4930", "4930", true},
      {"4109", "04109", true},
      {"1.10", "1,1", true},
      {"9999999999999999", "1E16", true},
      {"123456789012345", "123456789012345.4", true},
      {"-0", "0", true},
      {"12345678901234567", "12345678901234568", true},
      {"9876543210987654321", "9.87654321098766E18", true},
      {"9876543210987654321", "9.87654321098765E18", false},
      {"0.7408655322280855", "0.740865532228086", true},
      {"1.1", "-1.1", false},
      {"12E3", "12E4", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(NumberKey(c.a) && NumberKey(c.b)) << c.a << " / " << c.b;
    EXPECT_EQ(*NumberKey(c.a) == *NumberKey(c.b), c.same) << c.a << " / " << c.b;
  }
  // No key for empty or sign-only texts, two decimal marks, hex, an exponent without digits, inner
  // spaces, or 1e400, which is beyond the double range.
  for (const char* text : {"", "+", "1.2.3", "1,2.3", "0x10", "1e", "12 34", "1e400"})
    EXPECT_FALSE(NumberKey(text)) << text;
}

}  // namespace
}  // namespace dz::webdav
