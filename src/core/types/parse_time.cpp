#include "core/types/parse_time.h"

#include <array>
#include <optional>

#include "core/fmt.h"
#include "core/types/calendar.h"
#include "core/types/number_parse.h"
#include "core/unicode.h"

namespace dz::core {

namespace {

// A notation is written as a pattern of field letters and literal characters:
//   Y year, four digits          y year, two digits (69..99 → 19xx, 00..68 → 20xx)
//   M month, two digits          m month, one or two digits
//   D day, two digits            d day, one or two digits
//   h hour, one or two digits    i minute, two digits
//   s second, two digits, optionally followed by a fraction ("." or "," and digits)
//   Z zone: "Z" or a sign with hh:mm
// A blank matches one or more blanks; every other character matches itself.
constexpr std::array<std::string_view, 21> kNotations = {
    "Y-M-DTh:i:sZ",  // RFC 3339 with fraction
    "Y-M-DTh:i:sZ",  // RFC 3339
    "Y-M-D h:i:sZ", "Y-M-D h:i:s", "Y-M-D",       "M-D-Y",       "M-D-y",       "D.M.Y", "D.M.Y h:i:s",
    "d.m.y",        "D.m.y",       "d.M.y",       "d.m.Y",       "D.m.Y",       "d.M.Y", "d.m.y h:i:s",
    "D.m.y h:i:s",  "d.M.y h:i:s", "d.m.Y h:i:s", "D.m.Y h:i:s", "d.M.Y h:i:s",
};

// The fields read from a text.
struct Fields {
  std::int64_t year = 0;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int nanosecond = 0;
  std::optional<int> offset;  // seconds east of UTC; absent for "Z" and for texts without zone
};

// Reads exactly `width` digits.
std::optional<int> TakeFixed(std::string_view& s, std::size_t width) {
  if (s.size() < width) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    if (!IsAsciiDigit(s[i])) return std::nullopt;
    value = value * 10 + (s[i] - '0');
  }
  s.remove_prefix(width);
  return value;
}

// Reads two digits when two follow, else one.
std::optional<int> TakeOneOrTwo(std::string_view& s) {
  if (s.empty() || !IsAsciiDigit(s[0])) return std::nullopt;
  return TakeFixed(s, s.size() >= 2 && IsAsciiDigit(s[1]) ? 2 : 1);
}

// Reads an optional fraction of a second; digits beyond the ninth are ignored.
void TakeFraction(std::string_view& s, Fields& f) {
  if (s.size() < 2 || (s[0] != '.' && s[0] != ',') || !IsAsciiDigit(s[1])) return;
  std::size_t n = 1;
  int nanos = 0;
  int scale = 0;
  for (; n < s.size() && IsAsciiDigit(s[n]); ++n) {
    if (scale < 9) {
      nanos = nanos * 10 + (s[n] - '0');
      ++scale;
    }
  }
  for (; scale < 9; ++scale) nanos *= 10;
  f.nanosecond = nanos;
  s.remove_prefix(n);
}

// Reads "Z" or a sign with hh:mm.
bool TakeZone(std::string_view& s, Fields& f) {
  if (!s.empty() && s[0] == 'Z') {
    s.remove_prefix(1);
    return true;
  }
  if (s.size() < 6 || (s[0] != '+' && s[0] != '-') || s[3] != ':') return false;
  std::string_view hours = s.substr(1, 2);
  std::string_view minutes = s.substr(4, 2);
  const auto hh = TakeFixed(hours, 2);
  const auto mm = TakeFixed(minutes, 2);
  if (!hh || !mm || *hh > 24 || *mm > 60) return false;
  const int offset = (*hh * 60 + *mm) * 60;
  f.offset = s[0] == '-' ? -offset : offset;
  s.remove_prefix(6);
  return true;
}

// Reads `text` by one notation; absent when it does not fit or a field is out of range.
std::optional<Fields> Match(std::string_view notation, std::string_view text) {
  Fields f;
  for (const char symbol : notation) {
    std::optional<int> value;
    switch (symbol) {
      case 'Y':
        if (!(value = TakeFixed(text, 4))) return std::nullopt;
        f.year = *value;
        break;
      case 'y':
        if (!(value = TakeFixed(text, 2))) return std::nullopt;
        f.year = *value >= 69 ? 1900 + *value : 2000 + *value;
        break;
      case 'M':
      case 'm':
        if (!(value = symbol == 'M' ? TakeFixed(text, 2) : TakeOneOrTwo(text)) || *value < 1 || *value > 12)
          return std::nullopt;
        f.month = *value;
        break;
      case 'D':
      case 'd':
        if (!(value = symbol == 'D' ? TakeFixed(text, 2) : TakeOneOrTwo(text))) return std::nullopt;
        f.day = *value;
        break;
      case 'h':
        if (!(value = TakeOneOrTwo(text)) || *value > 23) return std::nullopt;
        f.hour = *value;
        break;
      case 'i':
        if (!(value = TakeFixed(text, 2)) || *value > 59) return std::nullopt;
        f.minute = *value;
        break;
      case 's':
        if (!(value = TakeFixed(text, 2)) || *value > 59) return std::nullopt;
        f.second = *value;
        TakeFraction(text, f);
        break;
      case 'Z':
        if (!TakeZone(text, f)) return std::nullopt;
        break;
      case ' ':
        if (text.empty() || text[0] != ' ') return std::nullopt;
        while (!text.empty() && text[0] == ' ') text.remove_prefix(1);
        break;
      default:
        if (text.empty() || text[0] != symbol) return std::nullopt;
        text.remove_prefix(1);
        break;
    }
  }
  if (!text.empty()) return std::nullopt;
  if (f.day < 1 || f.day > DaysInMonth(f.year, f.month)) return std::nullopt;
  return f;
}

}  // namespace

Result<Time> ParseTime(std::string_view text) {
  text = TrimSpace(text);
  if (text.empty()) return Time();
  if (const auto ms = ParseInt64(text)) return NewTime(*ms);
  for (const auto notation : kNotations) {
    const auto f = Match(notation, text);
    if (!f) continue;
    const TimeZone zone = f->offset ? TimeZone::Fixed(*f->offset) : TimeZone::UTC();
    return Time::FromCivil(f->year, f->month, f->day, f->hour, f->minute, f->second, f->nanosecond, zone);
  }
  return Fail(Errorf("cannot parse time string: %q", text));
}

}  // namespace dz::core
