/*
 * Tests ParseTime. It trims blanks, Unicode ones too, and then reads ISO-style date-times,
 * month-first dates and day.month.year dates with an optional time. A bare integer is taken as
 * Unix milliseconds in UTC. Blank text gives the zero time, and a written offset is kept as a
 * fixed zone while text without one is UTC. Any other input fails with an error quoting the
 * trimmed text. Results are compared as the instant printed in UTC.
 */
#include "core/types/parse_time.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/types/time_layout.h"

namespace dz::core {
namespace {

constexpr std::string_view kNano = "2006-01-02T15:04:05.999999999Z07:00";

struct Case {
  std::string text;
  std::string utc;  // the instant in UTC with its fraction
};

TEST(ParseTime, EveryNotation) {
  // A negative offset is added back: 10:15:30-01:30 is 11:45:30 UTC.
  const std::vector<Case> cases = {
      {"2024-08-04T10:15:30.25+02:00", "2024-08-04T08:15:30.25Z"},  // 1
      {"2024-08-04T10:15:30Z", "2024-08-04T10:15:30Z"},             // 2
      {"2024-08-04 10:15:30.123Z", "2024-08-04T10:15:30.123Z"},     // 3
      {"2024-08-04 10:15:30-01:30", "2024-08-04T11:45:30Z"},        // 3, negative offset
      {"2024-08-04 10:15:30", "2024-08-04T10:15:30Z"},              // 4
      {"2024-08-04", "2024-08-04T00:00:00Z"},                       // 5
      {"08-04-2024", "2024-08-04T00:00:00Z"},                       // 6
      {"08-04-24", "2024-08-04T00:00:00Z"},                         // 7
      {"04.08.2024", "2024-08-04T00:00:00Z"},                       // 8
      {"04.08.2024 10:15:30", "2024-08-04T10:15:30Z"},              // 9
      {"4.8.24", "2024-08-04T00:00:00Z"},                           // 10
      {"04.8.24", "2024-08-04T00:00:00Z"},                          // 11 (read by 10)
      {"4.08.24", "2024-08-04T00:00:00Z"},                          // 12 (read by 10)
      {"4.8.2024", "2024-08-04T00:00:00Z"},                         // 13
      {"04.8.2024", "2024-08-04T00:00:00Z"},                        // 14
      {"4.08.2024", "2024-08-04T00:00:00Z"},                        // 15
      {"4.8.24 10:15:30", "2024-08-04T10:15:30Z"},                  // 16
      {"04.8.24 10:15:30", "2024-08-04T10:15:30Z"},                 // 17
      {"4.08.24 10:15:30", "2024-08-04T10:15:30Z"},                 // 18
      {"4.8.2024 10:15:30", "2024-08-04T10:15:30Z"},                // 19
      {"04.8.2024 10:15:30", "2024-08-04T10:15:30Z"},               // 20
      {"4.08.2024 9:15:30", "2024-08-04T09:15:30Z"},                // 21, one-digit hour
  };
  for (const auto& c : cases) {
    const auto t = ParseTime(c.text);
    // The message after << is built only when the assertion fails, so t.error() is read only when
    // there is an error.
    ASSERT_TRUE(t) << c.text << ": " << t.error().Text();
    EXPECT_EQ(t->Format(kNano), c.utc) << c.text;
  }
}

TEST(ParseTime, DigitYearAndFractionRules) {
  // Two-digit years from 69 up read as 19xx and lower ones as 20xx. A comma may stand for the
  // decimal point, fraction digits past the ninth are dropped rather than rounded, and runs of
  // blanks between date and time are accepted.
  const std::vector<Case> cases = {
      {"04.08.24", "2024-08-04T00:00:00Z"},
      {"1.1.69", "1969-01-01T00:00:00Z"},
      {"1.1.68", "2068-01-01T00:00:00Z"},
      {"31.12.99", "1999-12-31T00:00:00Z"},
      {"05-06-2024", "2024-05-06T00:00:00Z"},
      {"29.02.2024", "2024-02-29T00:00:00Z"},
      {"2024-08-04 10:15:30,5", "2024-08-04T10:15:30.5Z"},
      {"04.08.2024 10:15:30.000000001", "2024-08-04T10:15:30.000000001Z"},
      {"2024-08-04T10:15:30.1234567899Z", "2024-08-04T10:15:30.123456789Z"},
      {"2024-08-04T7:05:09Z", "2024-08-04T07:05:09Z"},
      {"4.8.24   10:15:30", "2024-08-04T10:15:30Z"},
      {"\t 2024-08-04 \n", "2024-08-04T00:00:00Z"},
      {"\u00a02024-08-04\u3000", "2024-08-04T00:00:00Z"},
  };
  for (const auto& c : cases) {
    const auto t = ParseTime(c.text);
    ASSERT_TRUE(t) << c.text << ": " << t.error().Text();
    EXPECT_EQ(t->Format(kNano), c.utc) << c.text;
  }
}

TEST(ParseTime, IntegersAreUnixMilliseconds) {
  // Digits alone are read as milliseconds, not as a date: 2024 is 2.024 s after the epoch.
  const std::vector<std::pair<std::string, std::int64_t>> cases = {
      {"20240804", 20240804}, {"2024", 2024}, {"+5", 5},
      {"-1500", -1500},       {"0", 0},       {"9223372036854775807", 9223372036854775807},
  };
  for (const auto& [text, ms] : cases) {
    const auto t = ParseTime(text);
    ASSERT_TRUE(t) << text;
    EXPECT_EQ(t->UnixMilli(), ms) << text;
    EXPECT_EQ(t->Zone(), TimeZone::UTC()) << text;
  }
  EXPECT_EQ(ParseTime("2024")->Format(kNano), "1970-01-01T00:00:02.024Z");
}

TEST(ParseTime, MillisecondsAtTheEndsOfTheRange) {
  // Both int64 ends must survive conversion to a time and back, and so must values just above the
  // minimum that are not whole seconds.
  for (const std::int64_t ms :
       {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min() + 1,
        std::numeric_limits<std::int64_t>::min() + 999, std::numeric_limits<std::int64_t>::max()}) {
    const auto t = ParseTime(std::to_string(ms));
    ASSERT_TRUE(t) << ms;
    EXPECT_EQ(t->UnixMilli(), ms);
  }
  // One step beyond either end fails instead of wrapping.
  EXPECT_FALSE(ParseTime("-9223372036854775809"));
  EXPECT_FALSE(ParseTime("9223372036854775808"));
}

TEST(ParseTime, EmptyTextIsTheZeroTime) {
  // Blank input succeeds with the zero time rather than failing.
  for (const std::string text : {"", "   ", "\t\n"}) {
    const auto t = ParseTime(text);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->IsZero());
  }
}

TEST(ParseTime, ZonesAreKept) {
  const auto offset = ParseTime("2024-08-04T10:15:30+02:00");
  ASSERT_TRUE(offset);
  // The +02:00 offset stays as the zone, so the civil hour is still 10 while RFC3339 shows the UTC
  // instant 08:15.
  EXPECT_EQ(offset->Zone(), TimeZone::Fixed(7200));
  EXPECT_EQ(offset->Civil().hour, 10);
  EXPECT_EQ(offset->RFC3339(), "2024-08-04T08:15:30Z");
  EXPECT_EQ(ParseTime("2024-08-04T10:15:30Z")->Zone(), TimeZone::UTC());
  EXPECT_EQ(ParseTime("04.08.2024")->Zone(), TimeZone::UTC());
}

TEST(ParseTime, NearMissesFail) {
  // Each text differs from an accepted form in one detail. The parser is strict about upper-case T
  // and Z, a colon and two hour digits in offsets, seconds being present, and nothing standing
  // before or after the trimmed text.
  const std::vector<std::string> texts = {
      "13-01-2024",                // month 13, month first
      "31.02.2024",                // no such day
      "29.02.2023",                // not a leap year
      "00.08.2024",                // day zero
      "2024-08-04t10:15:30Z",      // lower-case T
      "2024-08-04T10:15:30z",      // lower-case Z
      "2024-08-04T24:00:00Z",      // hour out of range
      "2024-08-04T10:60:00Z",      // minute out of range
      "2024-08-04T10:15:60Z",      // second out of range
      "2024-08-04T10:15Z",         // no seconds
      "2024-08-04T10:15:30+0200",  // offset without colon
      "2024-08-04T10:15:30+2:00",  // one-digit offset hour
      "2024-08-04T10:15:30.Z",     // point without digits
      "2024-8-04",                 // one-digit month where two are needed
      "24-08-04",                  // two-digit year first
      "04.08.2024 10:15",          // no seconds
      "04.08.2024 10:5:30",        // one-digit minute
      "4.8.202",                   // three-digit year
      "004.08.2024",               // three-digit day
      "2024-08-04X",               // trailing text
      "x2024-08-04",               // leading text
      "2024-08-04 10:15:30 Z",     // blank before the zone
      "9223372036854775808",       // integer out of range
      "1.5",                       // fraction is no integer
      "wahr",
  };
  for (const auto& text : texts) {
    const auto t = ParseTime(text);
    // As above, the streamed message is built only on failure, when t holds a value, so t->Format
    // is reached only then.
    ASSERT_FALSE(t) << text << " read as " << t->Format(kNano);
    EXPECT_EQ(t.error().Text(), "cannot parse time string: \"" + text + "\"");
  }
}

TEST(ParseTime, ErrorQuotesTheTrimmedText) {
  // Blanks around the text are trimmed before parsing, so the error quotes 31.02.2024 without
  // them.
  const auto t = ParseTime("  31.02.2024 \n");
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().Text(), "cannot parse time string: \"31.02.2024\"");
}

}  // namespace
}  // namespace dz::core
