/*
 * Tests Time, an instant with a zone whose zero value is the start of year 1. It covers its Unix
 * millisecond view, emptiness, truncation and rounding, calendar fields, text output, and the
 * readers and writers of ValueTraits<Time>. Most inputs come from At, which parses text with
 * ParseTime, and most results are compared as text in the kNano layout. The reader table starts
 * each case from one fixed instant, so readers that must leave the value alone can be seen to do
 * so.
 */
#include "core/types/time.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/fmt.h"
#include "core/types/parse_time.h"
#include "tokens.h"

namespace dz::core {
namespace {

using namespace test_tokens;
using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// Up to nine fraction digits are written with trailing zeros dropped, so whole seconds print
// without a fraction.
constexpr std::string_view kNano = "2006-01-02T15:04:05.999999999Z07:00";

// Turns a parse failure into a test failure and returns the zero Time, so the calling test can
// still run to its end.
Time At(std::string_view text) {
  auto t = ParseTime(text);
  EXPECT_TRUE(t) << text;
  return t ? *t : Time();
}

TEST(Time, ZeroTimeIsYearOneAndNotTheEpoch) {
  const Time zero;
  EXPECT_TRUE(zero.IsZero());
  EXPECT_TRUE(zero.IsEmpty());
  EXPECT_EQ(zero.RFC3339(), "");
  EXPECT_EQ(zero.Civil().year, 1);
  // -62135596800000 ms is 719162 days of 86400000 ms, the span from year 1 to 1970, and NewTime
  // turns that count back into the zero time.
  EXPECT_EQ(zero.UnixMilli(), -62135596800000);
  EXPECT_TRUE(NewTime(zero.UnixMilli()).IsZero());
  // NewTime takes Unix milliseconds, so NewTime(0) is the epoch and not the zero time.
  EXPECT_FALSE(NewTime(0).IsZero());
  EXPECT_EQ(Time::FromCivil(1, 1, 1, 0, 0, 0, 0), zero);
}

TEST(Time, UnixMillisecondsAreExactAndTruncateTowardZero) {
  // Conversion truncates toward zero: -0.9 ms gives 0 but -1 ms gives -1, and -2 s plus 0.1 s is
  // -1.9 s, or -1900. The far years check that the count stays exact.
  const std::vector<std::pair<Time, std::int64_t>> cases = {
      {Time::Unix(0, -900'000), 0},
      {Time::Unix(0, -1'000'000), -1},
      {Time::Unix(0, 999'999), 0},
      {Time::Unix(-2, 100'000'000), -1900},
      {Time::FromCivil(9999, 12, 31, 23, 59, 59, 999'999'999), 253402300799999},
      {Time::FromCivil(3000, 1, 1, 0, 0, 0, 0), 32503680000000},
      {Time::FromCivil(1500, 1, 1, 0, 0, 0, 0), -14831769600000},
      {At("2024-08-04"), 1722729600000},
  };
  for (const auto& [t, ms] : cases) {
    EXPECT_EQ(t.UnixMilli(), ms) << t.Format(kNano);
    EXPECT_EQ(t.UnixMilliString(), std::to_string(ms));
  }
}

TEST(Time, EmptinessIsZeroOrWithinOneMillisecondOfTheEpoch) {
  // The epoch is empty, and so is any instant within 0.9 ms of it on either side, but one exactly
  // 1 ms away is not.
  EXPECT_TRUE(NewTime(0).IsEmpty());
  EXPECT_TRUE(Time::Unix(0, 900'000).IsEmpty());
  EXPECT_TRUE(Time::Unix(0, -900'000).IsEmpty());
  EXPECT_FALSE(Time::Unix(0, 1'000'000).IsEmpty());
  EXPECT_FALSE(At("2024-08-04").IsEmpty());
}

TEST(Time, DaysOffset) {
  const Time start = At("2024-08-04T10:00:00Z");
  // Only a positive count of days gives a time; zero and negative counts give nothing.
  EXPECT_FALSE(NewTimeFromDaysOffset(start, 0));
  EXPECT_FALSE(NewTimeFromDaysOffset(start, -3));
  const auto later = NewTimeFromDaysOffset(start, 30);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->Sub(start), hours(720));
  EXPECT_EQ(NewTimeFromDaysOffset(start, 1)->RFC3339(), "2024-08-05T10:00:00Z");
}

TEST(Time, UnixMilliStringPtr) {
  EXPECT_FALSE(UnixMilliStringPtr(std::nullopt));
  EXPECT_EQ(UnixMilliStringPtr(NewTime(42)), "42");
}

TEST(Time, TruncateAndRoundCountFromTheZeroTime) {
  const Time t = At("2024-08-04T10:15:30.5Z");  // a Sunday
  struct Case {
    Time got;
    std::string want;
  };
  // Counts start at year 1, whose first day was a Monday. 10:15:30.5 lies 0.1 s past a multiple of
  // 0.4 s, so it rounds to 30.4. A Sunday at 10:15 is nearer the next Monday, so the week rounds
  // forward. A zero or negative duration changes nothing. Times before 1970 round to the nearer
  // second and truncate downward, unlike UnixMilli.
  const std::vector<Case> cases = {
      {t.Truncate(seconds(1)), "2024-08-04T10:15:30Z"},
      {t.Round(seconds(1)), "2024-08-04T10:15:31Z"},  // halves go up
      {t.Round(milliseconds(400)), "2024-08-04T10:15:30.4Z"},
      {t.Truncate(minutes(1)), "2024-08-04T10:15:00Z"},
      {t.Round(hours(1)), "2024-08-04T10:00:00Z"},
      {t.Truncate(hours(24)), "2024-08-04T00:00:00Z"},
      {t.Round(hours(24)), "2024-08-04T00:00:00Z"},
      {t.Truncate(hours(24 * 7)), "2024-07-29T00:00:00Z"},  // weeks start on Mondays, as year 1 did
      {t.Round(hours(24 * 7)), "2024-08-05T00:00:00Z"},
      {t.Truncate(nanoseconds(0)), "2024-08-04T10:15:30.5Z"},
      {t.Round(nanoseconds(-5)), "2024-08-04T10:15:30.5Z"},
      {At("1969-12-31T23:59:59.75Z").Round(seconds(1)), "1970-01-01T00:00:00Z"},
      {At("1969-12-31T23:59:59.25Z").Truncate(seconds(1)), "1969-12-31T23:59:59Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got.Format(kNano), c.want);
  EXPECT_EQ(At("2024-08-04T10:15:30+02:00").Truncate(hours(1)).Zone(), TimeZone::Fixed(7200));
}

TEST(Time, StartOfDayTakesTheDateInTheOwnZone) {
  // 01:30 at +02:00 is still 3 August in UTC, but the date is taken in the time's own zone, 4
  // August, and the result is midnight of that date in UTC.
  EXPECT_EQ(At("2024-08-04T01:30:00+02:00").StartOfDay().RFC3339(), "2024-08-04T00:00:00Z");
  EXPECT_EQ(At("2024-08-03T23:30:00Z").StartOfDay().RFC3339(), "2024-08-03T00:00:00Z");
  EXPECT_EQ(At("2024-08-03T23:30:00-05:00").StartOfDay().RFC3339(), "2024-08-03T00:00:00Z");
  EXPECT_EQ(At("2024-08-03T23:30:00-05:00").StartOfDay().Zone(), TimeZone::UTC());
}

TEST(Time, CalendarFieldsAreThoseOfTheOwnZone) {
  const CivilTime c = At("2024-08-04T01:30:15.25+02:00").Civil();
  EXPECT_EQ(c.year, 2024);
  EXPECT_EQ(c.month, 8);
  EXPECT_EQ(c.day, 4);
  EXPECT_EQ(c.hour, 1);
  EXPECT_EQ(c.minute, 30);
  EXPECT_EQ(c.second, 15);
  EXPECT_EQ(c.nanosecond, 250'000'000);
  // Weekday 0 is Sunday. Day 217 is the 213 days of January to July in a leap year plus 4, and the
  // offset is in seconds.
  EXPECT_EQ(c.weekday, 0);
  EXPECT_EQ(c.yearDay, 217);
  EXPECT_EQ(c.offset, 7200);
}

TEST(Time, ComparisonIgnoresZones) {
  const Time a = At("2024-08-04T10:15:30+02:00");
  const Time b = At("2024-08-04T08:15:30Z");
  EXPECT_TRUE(a.Equal(b));
  EXPECT_FALSE(a.Before(b));
  EXPECT_TRUE(a.Before(b.Add(nanoseconds(1))));
  EXPECT_TRUE(b.Add(seconds(1)).After(a));
  // Equality still holds after the time is moved into another zone.
  EXPECT_EQ(a.In(TimeZone::Local()), a);
}

TEST(Time, TextForms) {
  const Time t = At("2024-08-04T10:15:30.75+02:00");
  // String writes UTC in RFC 3339 form and drops the .75 fraction.
  EXPECT_EQ(t.String(), "2024-08-04T08:15:30Z");
  EXPECT_EQ(Sprintf("%v|%s|%T", t, t, t), "2024-08-04T08:15:30Z|2024-08-04T08:15:30Z|types.Time");
  EXPECT_EQ(Time::FromCivil(12, 3, 4, 5, 6, 7, 0).RFC3339(), "0012-03-04T05:06:07Z");
}

using Traits = ValueTraits<Time>;
static_assert(ValueType<Time>);

TEST(TimeForms, Written) {
  const Time t = At("2024-08-04");
  std::string json;
  Traits::AppendJSON(json, t);
  EXPECT_EQ(json, "1722729600000");
  EXPECT_EQ(Traits::YAML(t), "2024-08-04T00:00:00Z");
  EXPECT_EQ(Traits::XML(t), "2024-08-04T00:00:00Z");
  EXPECT_EQ(Traits::Text(t), "2024-08-04T00:00:00Z");
  // The zero time has empty YAML text, but JSON still writes its millisecond count.
  EXPECT_EQ(Traits::YAML(Time()), "");
  json.clear();
  Traits::AppendJSON(json, Time());
  EXPECT_EQ(json, "-62135596800000");
}

TEST(TimeForms, ZeroTimeRoundTripsThroughJSON) {
  std::string json;
  Traits::AppendJSON(json, Time());
  Time back = At("2024-08-04");
  // Reading that count back must give exactly the zero time.
  ASSERT_TRUE(Traits::ReadJSON(back, JsonNumber(json)));
  EXPECT_TRUE(back.IsZero());
}

// The outcome of a reader: the instant in UTC (with fraction), or the error text.
struct ReadCase {
  std::string name;
  // Runs one reader on the given time and returns its status; the time is changed in place.
  std::function<Status(Time&)> read;
  std::string want;
  bool local = false;  // the value is held in the local zone
};

// Errors show their text, the zero time shows as zero, and any other time is written in the kNano
// layout.
std::string Outcome(const Status& status, const Time& t) {
  if (!status) return "error: " + status.error().Text();
  return t.IsZero() ? "zero" : t.Format(kNano);
}

TEST(TimeForms, ReadersFollowTheirNullAndEmptyRules) {
  const nlohmann::json object = nlohmann::json::object();
  // Each case starts from this instant, so a result equal to it shows that the reader left the
  // value alone.
  const std::string unchanged = "2000-01-01T00:00:00Z";
  const std::string notString = "error: %s where a point in time was expected";
  // JSON null sets the epoch, unlike YAML null and every empty text, which leave the value alone.
  // Digit strings count milliseconds, so 1000 is one second past the epoch. Numbers with a
  // fraction or exponent are refused, and XML blanks give the zero time.
  const std::vector<ReadCase> cases = {
      {"json null", [](Time& t) { return Traits::ReadJSON(t, JsonNull()); }, "1970-01-01T00:00:00Z", true},
      {"json integer", [](Time& t) { return Traits::ReadJSON(t, JsonNumber("1722729600000")); }, "2024-08-04T00:00:00Z",
       true},
      {"json negative", [](Time& t) { return Traits::ReadJSON(t, JsonNumber("-1")); }, "1969-12-31T23:59:59.999Z",
       true},
      {"json fraction", [](Time& t) { return Traits::ReadJSON(t, JsonNumber("12.5")); },
       Sprintf(notString, "the number 12.5")},
      {"json exponent", [](Time& t) { return Traits::ReadJSON(t, JsonNumber("1e3")); },
       Sprintf(notString, "the number 1e3")},
      {"json bool", [](Time& t) { return Traits::ReadJSON(t, JsonBool(true)); }, Sprintf(notString, "true or false")},
      {"json object", [&](Time& t) { return Traits::ReadJSON(t, JsonTree(object)); }, Sprintf(notString, "an object")},
      {"json empty string", [](Time& t) { return Traits::ReadJSON(t, JsonString("")); }, unchanged},
      {"json string", [](Time& t) { return Traits::ReadJSON(t, JsonString("04.08.2024")); }, "2024-08-04T00:00:00Z"},
      {"json digits string", [](Time& t) { return Traits::ReadJSON(t, JsonString("1000")); }, "1970-01-01T00:00:01Z"},
      {"json bad string", [](Time& t) { return Traits::ReadJSON(t, JsonString("soon")); },
       "error: cannot parse time string: \"soon\""},
      {"yaml integer", [](Time& t) { return Traits::ReadYAML(t, YamlPlain("1722729600000")); }, "2024-08-04T00:00:00Z",
       true},
      {"yaml quoted digits", [](Time& t) { return Traits::ReadYAML(t, YamlQuoted("1000")); }, "1970-01-01T00:00:01Z"},
      {"yaml empty", [](Time& t) { return Traits::ReadYAML(t, YamlPlain("")); }, unchanged},
      {"yaml null", [](Time& t) { return Traits::ReadYAML(t, YamlNull()); }, unchanged},
      {"yaml text", [](Time& t) { return Traits::ReadYAML(t, YamlPlain("2024-08-04T10:15:30+02:00")); },
       "2024-08-04T08:15:30Z"},
      {"yaml bad", [](Time& t) { return Traits::ReadYAML(t, YamlPlain("soon")); },
       "error: cannot parse time string: \"soon\""},
      {"yaml mapping", [&](Time& t) { return Traits::ReadYAML(t, YamlTree(object)); },
       "error: a mapping where a point in time was expected"},
      {"xml empty", [](Time& t) { return Traits::ReadXML(t, ""); }, unchanged},
      {"xml padded integer", [](Time& t) { return Traits::ReadXML(t, " 1722729600000\n"); }, "2024-08-04T00:00:00Z",
       true},
      {"xml text", [](Time& t) { return Traits::ReadXML(t, "2024-08-04T00:00:00Z"); }, "2024-08-04T00:00:00Z"},
      {"xml blank", [](Time& t) { return Traits::ReadXML(t, "  "); }, "zero"},
      {"xml bad", [](Time& t) { return Traits::ReadXML(t, "soon"); }, "error: cannot parse time string: \"soon\""},
      {"text integer", [](Time& t) { return Traits::ReadText(t, "1722729600000"); }, "2024-08-04T00:00:00Z", true},
      {"text padded integer", [](Time& t) { return Traits::ReadText(t, " 1722729600000"); }, "2024-08-04T00:00:00Z"},
      {"text empty", [](Time& t) { return Traits::ReadText(t, ""); }, unchanged},
      {"text bad", [](Time& t) { return Traits::ReadText(t, "soon"); }, "error: cannot parse time string: \"soon\""},
  };
  for (const auto& c : cases) {
    Time t = At(unchanged);
    const Status status = c.read(t);
    EXPECT_EQ(Outcome(status, t), c.want) << c.name;
    if (status && c.local) {
      EXPECT_EQ(t.Zone(), TimeZone::Local()) << c.name;
    }
    // A failed read must leave the value exactly as it was.
    if (!status) {
      EXPECT_EQ(t.RFC3339(), unchanged) << c.name << ": a failed read changed the value";
    }
  }
}

TEST(TimeForms, XMLRoundTripKeepsWholeSeconds) {
  const Time t = At("2024-08-04T10:15:30.987+02:00");
  Time back;
  // XML text carries whole seconds only, so the round trip loses the .987 and comes back as the
  // truncated time.
  ASSERT_TRUE(Traits::ReadXML(back, Traits::XML(t)));
  EXPECT_EQ(back, t.Truncate(seconds(1)));
  Time zero;
  // The zero time writes empty XML, and reading empty XML leaves the value alone, so it stays
  // zero.
  ASSERT_TRUE(Traits::ReadXML(zero, Traits::XML(Time())));
  EXPECT_TRUE(zero.IsZero());
}

}  // namespace
}  // namespace dz::core
