/*
 * Tests for DateDE, a date value built by ParseDateDE and written as German day.month.year text in
 * UTC. A time of day is added whenever the instant is not at midnight, and a 1 ms fraction is
 * enough. The At helper builds values from text. The tests cover String, conversion to and from
 * Time and optional pointers, and parseFromString. They also cover the JSON, YAML, XML and text
 * writers and the readers, and a reader that returns an error must leave the stored value as it
 * was.
 */
#include "core/types/date_de.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/fmt.h"
#include "core/types/parse_time.h"
#include "tokens.h"

namespace dz::core {
namespace {

using namespace test_tokens;
using Traits = ValueTraits<DateDE>;
static_assert(ValueType<DateDE>);

// Records a failure naming the text when parsing fails, then returns the zero DateDE so the test
// goes on instead of dereferencing an empty result.
DateDE At(std::string_view text) {
  auto t = ParseDateDE(text);
  EXPECT_TRUE(t) << text;
  return t ? *t : DateDE();
}

TEST(DateDE, String) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"2024-08-04T00:00:00Z", "04.08.2024"},          {"2024-08-04T00:00:00.001Z", "04.08.2024 00:00:00"},
      {"2024-08-03T22:00:00Z", "03.08.2024 22:00:00"}, {"2024-08-04T00:00:00+02:00", "03.08.2024 22:00:00"},
      {"2024-08-04T02:00:00+02:00", "04.08.2024"},
  };
  // The instant is shown in UTC, so midnight at +02:00 becomes 22:00 on the day before.
  // 02:00+02:00 is midnight UTC and prints as a bare date.
  for (const auto& [text, want] : cases) EXPECT_EQ(At(text).String(), want) << text;
  EXPECT_EQ(DateDE().String(), "");
  // Moving the value to a −1 h zone with In leaves the text unchanged, still in UTC.
  EXPECT_EQ(DateDE(At("2024-08-03T22:00:00Z").In(TimeZone::Fixed(-3600))).String(), "03.08.2024 22:00:00");
  EXPECT_EQ(Sprintf("%v %T", At("2024-08-04"), DateDE()), "04.08.2024 types.DateDE");
}

TEST(DateDE, ConversionsKeepAbsence) {
  const DateDE d = At("2024-08-04");
  // 1722729600000 ms after the epoch is 2024-08-04T00:00:00Z, the same instant the pointer
  // conversions below use; absent inputs give null pointers.
  EXPECT_EQ(d.ToTime().RFC3339(), "2024-08-04T00:00:00Z");
  EXPECT_FALSE(ToTimePtr(std::nullopt));
  EXPECT_EQ(ToTimePtr(d)->UnixMilli(), 1722729600000);
  EXPECT_FALSE(ToDateDEPtr(std::nullopt));
  EXPECT_EQ(ToDateDEPtr(NewTime(1722729600000))->String(), "04.08.2024");
  DateDE stored;
  // The epoch prints as 01.01.1970 here, unlike the default DateDE, which prints as empty text.
  stored.FromTime(NewTime(0));
  EXPECT_EQ(stored.String(), "01.01.1970");
}

TEST(DateDE, ParseFromStringTrimsAndKeepsTheValueOnError) {
  DateDE d = At("2024-08-04");
  ASSERT_TRUE(d.parseFromString(" 4.8.24 10:15:30 "));
  EXPECT_EQ(d.String(), "04.08.2024 10:15:30");
  // 31 February fails the calendar check; the error quotes the trimmed input and d keeps the time
  // of day read just before.
  const auto status = d.parseFromString("31.02.2024");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().Text(), "cannot parse time string: \"31.02.2024\"");
  EXPECT_EQ(d.String(), "04.08.2024 10:15:30");
  // Blank text is not an error: it resets the value to zero.
  ASSERT_TRUE(d.parseFromString(" \t"));
  EXPECT_TRUE(d.IsZero());
}

TEST(DateDEForms, Written) {
  std::string json;
  Traits::AppendJSON(json, At("2024-08-04"));
  Traits::AppendJSON(json, DateDE());
  // The zero value is written as an empty JSON string, so the two appends give "04.08.2024"
  // directly followed by "".
  EXPECT_EQ(json, "\"04.08.2024\"\"\"");
  EXPECT_EQ(Traits::YAML(At("2024-08-04T10:00:00Z")), "04.08.2024 10:00:00");
  EXPECT_EQ(Traits::XML(At("2024-08-04")), "04.08.2024");
  EXPECT_EQ(Traits::Text(DateDE()), "");
}

TEST(DateDEForms, Readers) {
  const nlohmann::json list = nlohmann::json::array();
  struct Case {
    std::string name;
    std::function<Status(DateDE&)> read;
    std::string want;
  };
  // JSON numbers are read as whole Unix milliseconds. Booleans, fractions, lists and unreadable
  // text fail with a mismatch or parse message, while empty text and null both give the zero date.
  const std::vector<Case> cases = {
      {"json string", [](DateDE& d) { return Traits::ReadJSON(d, JsonString("4.8.2024")); }, "04.08.2024"},
      {"json empty", [](DateDE& d) { return Traits::ReadJSON(d, JsonString("")); }, "zero"},
      {"json null", [](DateDE& d) { return Traits::ReadJSON(d, JsonNull()); }, "zero"},
      {"json number", [](DateDE& d) { return Traits::ReadJSON(d, JsonNumber("1722729600000")); }, "04.08.2024"},
      {"json bool", [](DateDE& d) { return Traits::ReadJSON(d, JsonBool(true)); },
       "error: true or false where a date was expected"},
      {"json fraction", [](DateDE& d) { return Traits::ReadJSON(d, JsonNumber("1.5")); },
       "error: the number 1.5 where a date was expected"},
      {"json bad", [](DateDE& d) { return Traits::ReadJSON(d, JsonString("later")); },
       "error: cannot parse time string: \"later\""},
      {"yaml text", [](DateDE& d) { return Traits::ReadYAML(d, YamlPlain("04.08.2024")); }, "04.08.2024"},
      {"yaml quoted digits", [](DateDE& d) { return Traits::ReadYAML(d, YamlQuoted("1722729600000")); }, "04.08.2024"},
      {"yaml empty", [](DateDE& d) { return Traits::ReadYAML(d, YamlPlain("")); }, "zero"},
      {"yaml null", [](DateDE& d) { return Traits::ReadYAML(d, YamlNull()); }, "zero"},
      {"yaml sequence", [&](DateDE& d) { return Traits::ReadYAML(d, YamlTree(list)); },
       "error: a list where a date was expected"},
      {"xml", [](DateDE& d) { return Traits::ReadXML(d, " 04.08.2024 "); }, "04.08.2024"},
      {"xml empty", [](DateDE& d) { return Traits::ReadXML(d, ""); }, "zero"},
      {"text", [](DateDE& d) { return Traits::ReadText(d, "2024-08-04"); }, "04.08.2024"},
      {"text bad", [](DateDE& d) { return Traits::ReadText(d, "x"); }, "error: cannot parse time string: \"x\""},
  };
  for (const auto& c : cases) {
    // Each case starts from a non-zero date, so "zero" shows that the reader cleared it, and the
    // check below shows that a failing reader left 01.01.2000 in place.
    DateDE d = At("2000-01-01");
    const Status status = c.read(d);
    const std::string got = !status ? "error: " + status.error().Text() : d.IsZero() ? "zero" : d.String();
    EXPECT_EQ(got, c.want) << c.name;
    if (!status) {
      EXPECT_EQ(d.String(), "01.01.2000") << c.name;
    }
  }
}

}  // namespace
}  // namespace dz::core
