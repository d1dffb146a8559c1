/*
 * Checks that FormatLayout writes a CivilTime through a layout of reference elements such as 2006,
 * 01, Jan and MST, keeping other text as it is. It also checks that AppendPaddedInt pads numbers
 * and that Time::Format writes the instant in UTC.
 */
#include "core/types/time_layout.h"

#include <gtest/gtest.h>

namespace dz::core {
namespace {

TEST(FormatLayout, Elements) {
  // Tuesday, 2024-03-05 14:07:09.120 at +05:30, day 65 of the year.
  const CivilTime c{2024, 3, 5, 14, 7, 9, 120'000'000, 2, 65, 5 * 3600 + 1800};
  // The offset field counts seconds, 19800 here. ".000" keeps trailing zeros while ".999" and ".9"
  // drop them, "_2" and "__2" pad with blanks, and an underscore before 2006 stays text.
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {"2006-01-02T15:04:05Z07:00", "2024-03-05T14:07:09+05:30"},
      {"06 1 2 3 4 5", "24 3 5 2 7 9"},
      {"January Jan Monday Mon", "March Mar Tuesday Tue"},
      {"_2|__2|002", " 5| 65|065"},
      {"03PM 3pm", "02PM 2pm"},
      {".000|.999|,00|.9", ".120|.12|,12|.1"},
      {"Z0700 Z07 Z07:00:00 Z070000", "+0530 +05 +05:30:00 +053000"},
      {"-0700 -07:00 -07", "+0530 +05:30 +05"},
      {"MST", "+0530"},
      {"_2006", "_2024"},
      {"Jane Mond", "Jane Mond"},  // words that only begin like elements stay text
      {"plain text", "plain text"},
  };
  for (const auto& [layout, want] : cases) EXPECT_EQ(FormatLayout(c, layout), want) << layout;
}

TEST(FormatLayout, UTCForms) {
  const CivilTime c{2024, 8, 4, 0, 0, 0, 0, 0, 217, 0};
  EXPECT_EQ(FormatLayout(c, kLayoutRFC3339), "2024-08-04T00:00:00Z");
  EXPECT_EQ(FormatLayout(c, kLayoutHTTP), "Sun, 04 Aug 2024 00:00:00 GMT");
  // Hour 0 gives 12AM in the 12-hour element, and .999 with a zero fraction prints nothing, not
  // even the dot.
  EXPECT_EQ(FormatLayout(c, "-07:00 MST 03PM .999"), "+00:00 UTC 12AM ");
}

TEST(AppendPaddedInt, PadsAndSigns) {
  // Width is a minimum that excludes the sign, so -1 at width 4 gives -0001, while 12345 passes
  // width 4 unchanged.
  const std::vector<std::tuple<std::int64_t, int, std::string>> cases = {
      {7, 2, "07"}, {2024, 4, "2024"}, {12345, 4, "12345"}, {-1, 4, "-0001"}, {0, 1, "0"},
  };
  for (const auto& [value, width, want] : cases) {
    std::string out;
    AppendPaddedInt(out, value, width);
    EXPECT_EQ(out, want);
  }
}

TEST(TimeFormat, WritesInUTC) {
  const Time t = Time::FromCivil(2024, 8, 4, 1, 30, 0, 0, TimeZone::Fixed(7200));
  // 01:30 at +02:00 is 23:30 UTC on the day before, so the date moves back as well.
  EXPECT_EQ(t.Format("02.01.2006 15:04 MST"), "03.08.2024 23:30 UTC");
}

}  // namespace
}  // namespace dz::core
