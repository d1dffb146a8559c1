#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/types/value_traits.h"

namespace dz::core {

// A span of time in nanoseconds.
using Duration = std::chrono::nanoseconds;

// The zone a Time is held in: UTC, the machine's local zone, or a fixed offset from UTC.
class TimeZone {
 public:
  // The kinds of zone.
  enum class Kind : std::uint8_t { UTC, Local, Fixed };

  // Coordinated Universal Time.
  static TimeZone UTC() { return TimeZone(Kind::UTC, 0); }
  // The machine's local zone, with its daylight-saving rules.
  static TimeZone Local() { return TimeZone(Kind::Local, 0); }
  // A fixed offset of `secondsEast` seconds east of UTC.
  static TimeZone Fixed(int secondsEast) { return TimeZone(Kind::Fixed, secondsEast); }

  // Which kind of zone this is.
  Kind kind() const { return kind_; }
  // Seconds east of UTC in effect at the given Unix second.
  int OffsetAt(std::int64_t unixSeconds) const;

  // Zones are equal when they are of one kind with one fixed offset.
  friend bool operator==(const TimeZone&, const TimeZone&) = default;

 private:
  TimeZone(Kind kind, int offset) : kind_(kind), offset_(offset) {}
  Kind kind_ = Kind::UTC;
  int offset_ = 0;
};

// The calendar fields of a Time as seen in its zone.
struct CivilTime {
  std::int64_t year = 1;
  int month = 1;       // 1..12
  int day = 1;         // 1..31
  int hour = 0;        // 0..23
  int minute = 0;      // 0..59
  int second = 0;      // 0..59
  int nanosecond = 0;  // 0..999,999,999
  int weekday = 1;     // 0 Sunday .. 6 Saturday
  int yearDay = 1;     // 1..366
  int offset = 0;      // seconds east of UTC
};

// A point in time with nanosecond resolution, held together with a zone. The default value is
// the zero Time, 0001-01-01T00:00:00Z, which stands for "never set" and is not the Unix epoch.
class Time {
 public:
  // The type name printed by %T.
  static constexpr std::string_view TypeName = "types.Time";

  // The zero Time.
  Time() = default;
  // The instant `seconds` plus `nanoseconds` after the Unix epoch, held in `zone`.
  static Time Unix(std::int64_t seconds, std::int64_t nanoseconds, TimeZone zone = TimeZone::UTC());
  // The instant whose calendar fields in `zone` are the given ones (fields out of range roll over).
  static Time FromCivil(std::int64_t year, int month, int day, int hour, int minute, int second, int nanosecond,
                        TimeZone zone = TimeZone::UTC());

  // The same instant held in another zone.
  Time In(TimeZone zone) const;
  // The same instant held in UTC.
  Time UTC() const { return In(TimeZone::UTC()); }
  // The zone the time is held in.
  TimeZone Zone() const { return zone_; }
  // The calendar fields in the time's own zone.
  CivilTime Civil() const;

  // Whole seconds since the Unix epoch (rounded down).
  std::int64_t Unix() const { return sec_; }
  // Nanoseconds within the second, 0..999,999,999.
  int Nanosecond() const { return nsec_; }
  // Milliseconds since the Unix epoch, truncated toward zero, exact over the whole range.
  std::int64_t UnixMilli() const;
  // UnixMilli as decimal text.
  std::string UnixMilliString() const;

  // The time plus `d`.
  Time Add(Duration d) const;
  // The span from `other` to this time (saturating at the limits of Duration).
  Duration Sub(const Time& other) const;
  // The time rounded down to a multiple of `d` counted from the zero Time; unchanged when d <= 0.
  Time Truncate(Duration d) const;
  // The time rounded to the nearest multiple of `d` counted from the zero Time, halves upward;
  // unchanged when d <= 0.
  Time Round(Duration d) const;
  // 00:00:00 UTC of the calendar date the time has in its own zone.
  Time StartOfDay() const;

  // Whether this instant lies before `other`.
  bool Before(const Time& other) const { return *this < other; }
  // Whether this instant lies after `other`.
  bool After(const Time& other) const { return *this > other; }
  // Whether both are the same instant, whatever their zones.
  bool Equal(const Time& other) const { return *this == other; }

  // Whether this is the zero Time.
  bool IsZero() const;
  // Whether this is the zero Time or less than one millisecond from the Unix epoch.
  bool IsEmpty() const;

  // The empty text for the zero Time, else RFC 3339 in UTC with whole seconds: 2024-08-04T08:15:30Z.
  std::string RFC3339() const;
  // Same as RFC3339.
  std::string String() const { return RFC3339(); }
  // The time converted to UTC and written by a reference-date layout (see time_layout.h).
  std::string Format(std::string_view layout) const;

  // Instants compare by their position on the time line; the zone plays no part.
  friend bool operator==(const Time& a, const Time& b) { return a.sec_ == b.sec_ && a.nsec_ == b.nsec_; }
  // Orders instants on the time line.
  friend std::strong_ordering operator<=>(const Time& a, const Time& b) {
    if (a.sec_ != b.sec_) return a.sec_ <=> b.sec_;
    return a.nsec_ <=> b.nsec_;
  }

 private:
  static constexpr std::int64_t kZeroUnixSeconds = -62135596800;  // 0001-01-01T00:00:00Z
  std::int64_t sec_ = kZeroUnixSeconds;
  std::int32_t nsec_ = 0;
  TimeZone zone_ = TimeZone::UTC();
};

// The instant `unixMilli` milliseconds after the Unix epoch (before it when negative), in UTC.
Time NewTime(std::int64_t unixMilli);
// The current time in UTC.
Time Now();
// The time `days` whole days (86,400 seconds each) after `t`; absent when `days` is below 1.
std::optional<Time> NewTimeFromDaysOffset(const Time& t, std::int64_t days);
// UnixMilliString of a present time; absent stays absent.
std::optional<std::string> UnixMilliStringPtr(const std::optional<Time>& t);

// Time in every record format: Unix milliseconds in JSON, RFC 3339 text elsewhere.
template <>
struct ValueTraits<Time> {
  static constexpr std::string_view Name = Time::TypeName;
  static constexpr ValueNoun Noun{"point in time", "points in time"};
  static std::string Text(const Time& v) { return v.RFC3339(); }
  static void AppendJSON(std::string& out, const Time& v);
  static nlohmann::json YAML(const Time& v) { return v.RFC3339(); }
  static std::string XML(const Time& v) { return v.RFC3339(); }
  static Status ReadJSON(Time& v, const JsonToken& token);
  static Status ReadYAML(Time& v, const YamlToken& token);
  static Status ReadXML(Time& v, std::string_view text);
  static Status ReadText(Time& v, std::string_view text);
  static bool IsEmpty(const Time& v) { return v.IsEmpty(); }
};

}  // namespace dz::core
