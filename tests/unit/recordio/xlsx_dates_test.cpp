/*
 * Checks Excel date support. IsDateFormatCode tells date codes apart from number codes.
 * BuiltInDateFormat maps built-in format ids to codes. TimeFromSerial turns a serial in the 1900
 * or 1904 date system into a time and refuses serials out of range. FormatDateCell renders a time
 * in a format code.
 */
#include "recordio/xlsx_dates.h"

#include <gtest/gtest.h>

#include <string>

namespace dz::recordio {
namespace {

TEST(XlsxDatesTest, TellsDateFormatsFromNumberFormats) {
  for (const char* code :
       {"dd.mm.yyyy", "yyyy-mm-dd h:mm", "[h]:mm:ss", "mmm-yy", "[$-407]d/m/yy;@", "h AM/PM", "ss.00"}) {
    EXPECT_TRUE(IsDateFormatCode(code)) << code;
  }
  // Quoted text, letters escaped with a backslash, and bracketed colour or currency blocks do not
  // make a code a date.
  for (const char* code :
       {"General", "0.00", "#,##0 \"days\"", "[Red]0.00", "@", "0.00E+00", "\\d0", "[$€-407] #,##0.00", ""}) {
    EXPECT_FALSE(IsDateFormatCode(code)) << code;
  }
  EXPECT_EQ(BuiltInDateFormat(14), "yyyy-mm-dd");
  // An id without a built-in date format gives an empty string.
  EXPECT_EQ(BuiltInDateFormat(13), "");
  EXPECT_EQ(BuiltInDateFormat(48), "");
}

TEST(XlsxDatesTest, SerialsInBothDateSystems) {
  struct Case {
    double serial;
    bool date1904;
    const char* want;
  };
  // Serials 59 and 61 fall on consecutive days. The fraction .10434027778 is 9015 seconds, which
  // is 02:30:15. The two 2024 serials differ by 1462, the gap between the two date systems.
  for (const Case& c : {Case{1, false, "1900-01-01T00:00:00Z"}, Case{59, false, "1900-02-28T00:00:00Z"},
                        Case{61, false, "1900-03-01T00:00:00Z"}, Case{45382.10434027778, false, "2024-03-31T02:30:15Z"},
                        Case{0.5, false, "1899-12-31T12:00:00Z"}, Case{2958465, false, "9999-12-31T00:00:00Z"},
                        Case{0, true, "1904-01-01T00:00:00Z"}, Case{43920.10434027778, true, "2024-03-31T02:30:15Z"}}) {
    const auto when = TimeFromSerial(c.serial, c.date1904);
    ASSERT_TRUE(when.has_value()) << c.serial;
    EXPECT_EQ(when->RFC3339(), c.want) << c.serial;
  }
  // A negative serial, or one past 2958465 (9999-12-31), is refused.
  for (const double serial : {-1.0, 2958466.0, 1e300}) {
    const auto when = TimeFromSerial(serial, false);
    ASSERT_FALSE(when.has_value()) << serial;
    EXPECT_TRUE(when.error().Text().ends_with("is out of range")) << when.error().Text();
  }
}

TEST(XlsxDatesTest, ShowsWhatTheFormatShows) {
  const double serial = 45382.58680555555;  // 2024-03-31 14:05:00, a Sunday
  const auto when = TimeFromSerial(serial, false);
  ASSERT_TRUE(when.has_value());
  struct Case {
    const char* code;
    const char* want;
  };
  for (const Case& c :
       {Case{"dd.mm.yyyy", "31.03.2024"}, Case{"d/m/yy", "31/3/24"}, Case{"yyyy-mm-dd hh:mm", "2024-03-31 14:05"},
        Case{"h:mm AM/PM", "2:05 PM"}, Case{"h:mm a/p", "2:05 p"}, Case{"dddd, d. mmmm yyyy", "Sunday, 31. March 2024"},
        Case{"ddd mmm", "Sun Mar"}, Case{"mmmmm", "M"}, Case{"[$-407]dd\".\"mm\".\"yyyy\\ hh:mm;@", "31.03.2024 14:05"},
        Case{"[Red]hh:mm:ss.00", "14:05:00.00"}, Case{"[h]:mm", "1089182:05"}, Case{"mm:ss", "05:00"},
        Case{"yyyy_)", "2024 "}}) {
    // "[h]:mm" shows elapsed hours: 45382 days times 24, plus 14, gives 1089182.
    EXPECT_EQ(FormatDateCell(*when, serial, c.code), c.want) << c.code;
  }
  // Shown seconds are rounded to the digits the format shows.
  const double almost = 45382.58680555555 + 0.9996 / 86400;
  // The time is 14:05:00.9996, which rounds up to 14:05:01 when the format shows whole seconds.
  EXPECT_EQ(FormatDateCell(*TimeFromSerial(almost, false), almost, "hh:mm:ss"), "14:05:01");
}

}  // namespace
}  // namespace dz::recordio
