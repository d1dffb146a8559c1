/*
 * Implements Time as Unix seconds plus nanoseconds within the second, widening to 128-bit
 * nanosecond counts for arithmetic and clamping back to 64-bit seconds. Civil fields come from the
 * zone's offset at the instant plus the day-number conversions of calendar.h, and FromCivil runs
 * that path backwards. Formatting always converts to UTC first and hands the civil fields to
 * FormatLayout. The record readers treat an integer as Unix milliseconds held in the local zone,
 * send other text through ParseTime, and leave the value unchanged on empty text.
 */
#include "core/types/time.h"

#include <ctime>
#include <limits>

#include "core/types/calendar.h"
#include "core/types/number_parse.h"
#include "core/types/parse_time.h"
#include "core/types/time_layout.h"
#include "core/types/yaml_scalar.h"
#include "core/unicode.h"

namespace dz::core {

namespace {

using Int128 = __int128;

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;

// Saturates instead of wrapping, so results past the 64-bit range pin to its ends.
std::int64_t ClampToInt64(Int128 v) {
  constexpr Int128 kMax = std::numeric_limits<std::int64_t>::max();
  constexpr Int128 kMin = std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v > kMax ? kMax : v < kMin ? kMin : v);
}

// Floor remainder of 128-bit values.
Int128 FloorMod128(Int128 a, Int128 b) {
  // C++ `%` truncates toward zero, so a remainder whose sign differs from `b` is shifted by `b`;
  // FloorMod128(-7, 3) gives -1 + 3 = 2, and FloorDiv128(-7, 3) gives (-7 - 2) / 3 = -3.
  const Int128 r = a % b;
  return (r != 0 && ((r < 0) != (b < 0))) ? r + b : r;
}

// Floor quotient of 128-bit values.
Int128 FloorDiv128(Int128 a, Int128 b) { return (a - FloorMod128(a, b)) / b; }

// The instant `nanos` nanoseconds after the Unix epoch (seconds clamped to the 64-bit range).
Time FromUnixNanos(Int128 nanos, TimeZone zone) {
  // Splitting with the floor remainder keeps nsec in 0..999,999,999; -1 ns becomes second -1 with
  // 999,999,999 ns.
  const Int128 nsec = FloorMod128(nanos, kNanosPerSecond);
  return Time::Unix(ClampToInt64((nanos - nsec) / kNanosPerSecond), static_cast<std::int64_t>(nsec), zone);
}

// Seconds times 10^9 overflows 64 bits for seconds beyond about ±292 years, hence the 128-bit
// product.
Int128 UnixNanos(const Time& t) { return static_cast<Int128>(t.Unix()) * kNanosPerSecond + t.Nanosecond(); }

// A time read from a number of milliseconds: held in the local zone.
Time LocalFromMilli(std::int64_t unixMilli) { return NewTime(unixMilli).In(TimeZone::Local()); }

// Stores ParseTime of `text` into `v`, leaving `v` as it was on error.
Status StoreParsed(Time& v, std::string_view text) {
  auto parsed = ParseTime(text);
  if (!parsed) return Fail(parsed.error());
  v = *parsed;
  return {};
}

}  // namespace

// Only the Local kind asks the C library; if localtime_r fails the offset is taken as 0.
int TimeZone::OffsetAt(std::int64_t unixSeconds) const {
  switch (kind_) {
    case Kind::UTC:
      return 0;
    case Kind::Fixed:
      return offset_;
    case Kind::Local:
      break;
  }
  const auto seconds = static_cast<std::time_t>(unixSeconds);
  std::tm fields{};
  if (localtime_r(&seconds, &fields) == nullptr) return 0;
  return static_cast<int>(fields.tm_gmtoff);
}

Time Time::Unix(std::int64_t seconds, std::int64_t nanoseconds, TimeZone zone) {
  // Folds whole seconds out of `nanoseconds`, so Unix(5, -1) holds 4 s and 999,999,999 ns.
  const Int128 carry = FloorDiv(nanoseconds, kNanosPerSecond);
  Time t;
  t.sec_ = ClampToInt64(static_cast<Int128>(seconds) + carry);
  t.nsec_ = static_cast<std::int32_t>(FloorMod(nanoseconds, kNanosPerSecond));
  t.zone_ = zone;
  return t;
}

Time Time::FromCivil(std::int64_t year, int month, int day, int hour, int minute, int second, int nanosecond,
                     TimeZone zone) {
  // Rolls months over into years: month 13 of 2023 gives index 12, so year 2024, month 1.
  const std::int64_t monthIndex = static_cast<std::int64_t>(month) - 1;
  year += FloorDiv(monthIndex, 12);
  const int normalisedMonth = static_cast<int>(FloorMod(monthIndex, 12)) + 1;
  // Days are added to the first of the month, so day 0 is the last day of the previous month and
  // day 32 of January is 1 February.
  const Int128 days = static_cast<Int128>(DaysFromCivil({year, normalisedMonth, 1})) + day - 1;
  const Int128 wallSeconds = days * kSecondsPerDay + static_cast<Int128>(hour) * 3600 + minute * 60 + second;
  const Int128 wallNanos = wallSeconds * kNanosPerSecond + nanosecond;
  // Take the offset in effect at the wall time, then correct it once for a zone transition.
  const std::int64_t guess = ClampToInt64(wallSeconds);
  // The first lookup treats the wall time as if it were UTC; the second asks at the instant that
  // guess implies, which picks the offset really in force near a local transition. UTC and Fixed
  // zones return the same offset both times.
  int offset = zone.OffsetAt(guess);
  const int corrected = zone.OffsetAt(guess - offset);
  if (corrected != offset) offset = corrected;
  return FromUnixNanos(wallNanos - static_cast<Int128>(offset) * kNanosPerSecond, zone);
}

Time Time::In(TimeZone zone) const {
  Time t = *this;
  t.zone_ = zone;
  return t;
}

// For second -1 in UTC: wall -1, floor day -1 and second-of-day 86,399, so 1969-12-31 23:59:59.
CivilTime Time::Civil() const {
  CivilTime c;
  c.offset = zone_.OffsetAt(sec_);
  const Int128 wall = static_cast<Int128>(sec_) + c.offset;
  const std::int64_t days = ClampToInt64(FloorDiv128(wall, kSecondsPerDay));
  const auto secondOfDay = static_cast<int>(FloorMod128(wall, kSecondsPerDay));
  const CivilDate date = CivilFromDays(days);
  c.year = date.year;
  c.month = date.month;
  c.day = date.day;
  c.hour = secondOfDay / 3600;
  c.minute = secondOfDay / 60 % 60;
  c.second = secondOfDay % 60;
  c.nanosecond = nsec_;
  // Day 0, 1970-01-01, was a Thursday, hence the shift by 4; day -1 gives 3, Wednesday.
  c.weekday = static_cast<int>(FloorMod(days + 4, 7));
  c.yearDay = static_cast<int>(days - DaysFromCivil({date.year, 1, 1}) + 1);
  return c;
}

// 128-bit division truncates toward zero, so -1 ns gives 0 ms.
std::int64_t Time::UnixMilli() const { return ClampToInt64(UnixNanos(*this) / 1'000'000); }

std::string Time::UnixMilliString() const { return std::to_string(UnixMilli()); }

Time Time::Add(Duration d) const { return FromUnixNanos(UnixNanos(*this) + d.count(), zone_); }

Duration Time::Sub(const Time& other) const { return Duration(ClampToInt64(UnixNanos(*this) - UnixNanos(other))); }

Time Time::Truncate(Duration d) const {
  if (d.count() <= 0) return *this;
  // Multiples are counted from the zero Time, not the Unix epoch; that instant is a whole number
  // of days, so day and shorter steps land alike either way.
  const Int128 sinceZero = UnixNanos(*this) - static_cast<Int128>(kZeroUnixSeconds) * kNanosPerSecond;
  const Int128 remainder = FloorMod128(sinceZero, d.count());
  return FromUnixNanos(UnixNanos(*this) - remainder, zone_);
}

Time Time::Round(Duration d) const {
  if (d.count() <= 0) return *this;
  const Int128 sinceZero = UnixNanos(*this) - static_cast<Int128>(kZeroUnixSeconds) * kNanosPerSecond;
  const Int128 remainder = FloorMod128(sinceZero, d.count());
  // With d = 10 s and remainder 5 s, 5 + 5 < 10 is false, so the step is +5 s and halves round up.
  const Int128 step = remainder + remainder < d.count() ? -remainder : d.count() - remainder;
  return FromUnixNanos(UnixNanos(*this) + step, zone_);
}

Time Time::StartOfDay() const {
  const CivilTime c = Civil();
  // Reads the date in the time's own zone but builds midnight in UTC.
  return FromCivil(c.year, c.month, c.day, 0, 0, 0, 0, TimeZone::UTC());
}

bool Time::IsZero() const { return sec_ == kZeroUnixSeconds && nsec_ == 0; }

// UnixMilli truncates toward zero, so any instant within one millisecond either side of the epoch
// also counts as empty.
bool Time::IsEmpty() const { return IsZero() || UnixMilli() == 0; }

std::string Time::RFC3339() const { return IsZero() ? std::string() : Format(kLayoutRFC3339); }

// The zone is dropped, so output always shows UTC fields with offset 0.
std::string Time::Format(std::string_view layout) const { return FormatLayout(UTC().Civil(), layout); }

Time NewTime(std::int64_t unixMilli) {
  // Floor split of milliseconds: -1 ms gives second -1 and 999,000,000 ns.
  return Time::Unix(FloorDiv(unixMilli, 1000), FloorMod(unixMilli, 1000) * 1'000'000);
}

Time Now() {
  const auto nanos =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Time::Unix carries the whole seconds out of the nanosecond count.
  return Time::Unix(0, nanos);
}

std::optional<Time> NewTimeFromDaysOffset(const Time& t, std::int64_t days) {
  if (days < 1) return std::nullopt;
  // Adds fixed 86,400-second days, so a local daylight-saving change shifts the wall time by the
  // difference.
  const Int128 seconds = static_cast<Int128>(days) * kSecondsPerDay;
  return Time::Unix(ClampToInt64(static_cast<Int128>(t.Unix()) + seconds), t.Nanosecond(), t.Zone());
}

std::optional<std::string> UnixMilliStringPtr(const std::optional<Time>& t) {
  if (!t) return std::nullopt;
  return t->UnixMilliString();
}

void ValueTraits<Time>::AppendJSON(std::string& out, const Time& v) { out += v.UnixMilliString(); }

Status ValueTraits<Time>::ReadJSON(Time& v, const JsonToken& token) {
  switch (token.kind) {
    case JsonToken::Kind::Null:
      // JSON null gives the Unix epoch in the local zone, not the zero Time.
      v = LocalFromMilli(0);
      return {};
    case JsonToken::Kind::Number:
      if (const auto ms = ParseInt64(token.text)) {
        v = LocalFromMilli(*ms);
        return {};
      }
      break;
    case JsonToken::Kind::String:
      // An empty string leaves `v` as it was.
      if (token.text.empty()) return {};
      return StoreParsed(v, token.text);
    default:
      break;
  }
  return Fail(JsonTypeError(token, Noun.one));
}

Status ValueTraits<Time>::ReadYAML(Time& v, const YamlToken& token) {
  // A null scalar has no text, and an empty text leaves the value as it was.
  if (token.kind == YamlToken::Kind::Null) return {};
  if (token.kind != YamlToken::Kind::Scalar) return Fail(YamlTypeError(token, Noun.one));
  // The integer check comes first, so a numeric scalar is milliseconds even where ParseTime would
  // read it too.
  if (const auto ms = YamlInt(token)) {
    v = LocalFromMilli(*ms);
    return {};
  }
  if (token.text.empty()) return {};
  return StoreParsed(v, token.text);
}

Status ValueTraits<Time>::ReadXML(Time& v, std::string_view text) {
  // The zero Time is written as an empty element; reading it back must not turn it into 1970.
  if (text.empty()) return {};
  // Trimming applies only to the integer check; ParseTime trims on its own.
  if (const auto ms = ParseInt64(TrimSpace(text))) {
    v = LocalFromMilli(*ms);
    return {};
  }
  return StoreParsed(v, text);
}

Status ValueTraits<Time>::ReadText(Time& v, std::string_view text) {
  // No trimming before the integer check, so padded digits go through ParseTime instead.
  if (const auto ms = ParseInt64(text)) {
    v = LocalFromMilli(*ms);
    return {};
  }
  if (text.empty()) return {};
  return StoreParsed(v, text);
}

}  // namespace dz::core
