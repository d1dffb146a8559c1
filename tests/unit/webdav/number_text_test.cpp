#include "webdav/number_text.h"

#include <gtest/gtest.h>

namespace dz::webdav {
namespace {

TEST(SameNumberTextTest, TextsThatASpreadsheetWritesBackForTheSameNumber) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      // What a spreadsheet's Standard column type makes of number-like texts.
      {"+493419876543", "493419876543", true},
      {"12E3", "12000", true},
      {"1.10", "1.1", true},
      {"1234567890123456789", "1.23456789012346E+018", true},
      {"04109", "4109", true},
      {"000", "0", true},
      {"-0.0", "0", true},
      {"0.050", "5e-2", true},
      {".5", "0.5", true},
      {"1.", "1", true},
      {"9999999999999999", "1E16", true},
      {"123456789012345", "123456789012345.4", true},
      // Other numbers.
      {"04109", "4108", false},
      {"123456789012345", "123456789012346", false},
      {"1.1", "-1.1", false},
      {"12E3", "12E4", false},
      // Texts that are no numbers are never the same number, not even the same text.
      {"0A12", "A12", false},
      {"+49 341 9876543", "4.93419876543E+011", false},
      {"1.234,5", "1234.5", false},
      {"inf", "inf", false},
      {"", "", false},
      {".", "0", false},
      {"1e", "1", false},
      {"1e1234567", "1e1234567", false},
      {"١٢", "12", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameNumberText(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(SameNumberText(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

}  // namespace
}  // namespace dz::webdav
