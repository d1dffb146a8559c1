/*
 * Renders CivilTime fields as text through a reference-date layout such as
 * "2006-01-02T15:04:05Z07:00". FormatLayout walks the layout: NextChunk finds the earliest
 * recognised element and the literal text before it, the literal is copied, AppendElement writes
 * the field, and the rest of the layout is scanned again. Matching depends on order, with longer
 * forms tried before shorter ones ("January" before "Jan", "2006" before "2", "070000" before
 * "0700"). Numbers go through AppendPaddedInt, and the offset and fraction forms have their own
 * writers.
 */
#include "core/types/time_layout.h"

#include <array>

namespace dz::core {

namespace {

// Indexed by month - 1, so month must be 1..12.
constexpr std::array<std::string_view, 12> kMonths = {"January",   "February", "March",    "April",
                                                      "May",       "June",     "July",     "August",
                                                      "September", "October",  "November", "December"};
// Indexed by weekday, 0 being Sunday as CivilTime defines it.
constexpr std::array<std::string_view, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

// The layout elements.
enum class Element {
  // Marks that no further element was found; the whole rest is literal.
  None,
  LongMonth,
  Month,
  NumMonth,
  ZeroMonth,
  LongWeekDay,
  WeekDay,
  Day,
  UnderDay,
  ZeroDay,
  UnderYearDay,
  ZeroYearDay,
  Hour,
  Hour12,
  ZeroHour12,
  Minute,
  ZeroMinute,
  Second,
  ZeroSecond,
  LongYear,
  Year,
  PM,
  pm,
  TZ,
  ISO8601TZ,
  ISO8601SecondsTZ,
  ISO8601ShortTZ,
  ISO8601ColonTZ,
  ISO8601ColonSecondsTZ,
  NumTZ,
  NumSecondsTz,
  NumShortTZ,
  NumColonTZ,
  NumColonSecondsTZ,
  // FracSecond0 writes a fixed number of digits; FracSecond9 drops trailing zeros.
  FracSecond0,
  FracSecond9,
};

// One element found in a layout: the literal text before it, the element and its length.
struct Chunk {
  // Where the element starts, which is also the length of the literal before it; for None it is
  // the layout's size.
  std::size_t literalEnd = 0;
  Element element = Element::None;
  std::size_t length = 0;
};

bool StartsWith(std::string_view s, std::size_t i, std::string_view prefix) {
  return s.substr(i, prefix.size()) == prefix;
}
// Keeps "Jan" and "Mon" literal when a lowercase letter follows, so "Month" is copied unchanged.
bool LowerAt(std::string_view s, std::size_t i) { return i < s.size() && s[i] >= 'a' && s[i] <= 'z'; }
bool DigitAt(std::string_view s, std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// Finds the first element of `layout`.
Chunk NextChunk(std::string_view layout) {
  struct Named {
    std::string_view text;
    Element element;
  };
  for (std::size_t i = 0; i < layout.size(); ++i) {
    auto hit = [&](Element e, std::size_t length) { return Chunk{i, e, length}; };
    switch (layout[i]) {
      case 'J':
        if (StartsWith(layout, i, "January")) return hit(Element::LongMonth, 7);
        if (StartsWith(layout, i, "Jan") && !LowerAt(layout, i + 3)) return hit(Element::Month, 3);
        break;
      case 'M':
        if (StartsWith(layout, i, "Monday")) return hit(Element::LongWeekDay, 6);
        if (StartsWith(layout, i, "Mon") && !LowerAt(layout, i + 3)) return hit(Element::WeekDay, 3);
        if (StartsWith(layout, i, "MST")) return hit(Element::TZ, 3);
        break;
      case '0':
        // "01" to "06" select by their second digit: month, day, 12-hour hour, minute, second and
        // two-digit year.
        if (i + 1 < layout.size() && layout[i + 1] >= '1' && layout[i + 1] <= '6') {
          constexpr std::array<Element, 6> kZero = {Element::ZeroMonth,  Element::ZeroDay,    Element::ZeroHour12,
                                                    Element::ZeroMinute, Element::ZeroSecond, Element::Year};
          return hit(kZero[static_cast<std::size_t>(layout[i + 1] - '1')], 2);
        }
        if (StartsWith(layout, i, "002")) return hit(Element::ZeroYearDay, 3);
        break;
      case '1':
        if (StartsWith(layout, i, "15")) return hit(Element::Hour, 2);
        // A '1' not starting "15" is always the numeric month, so no bare '1' stays literal.
        return hit(Element::NumMonth, 1);
      case '2':
        if (StartsWith(layout, i, "2006")) return hit(Element::LongYear, 4);
        // Likewise every lone '2' is the day of month.
        return hit(Element::Day, 1);
      case '_':
        // In "_2006" the underscore stays literal (literalEnd is one past it) and only "2006" is
        // the year.
        if (StartsWith(layout, i, "_2006")) return Chunk{i + 1, Element::LongYear, 4};
        // "__2" must be tried before "_2", or it would read as a literal underscore and a padded
        // day.
        if (StartsWith(layout, i, "__2")) return hit(Element::UnderYearDay, 3);
        if (StartsWith(layout, i, "_2")) return hit(Element::UnderDay, 2);
        break;
      case '3':
        return hit(Element::Hour12, 1);
      case '4':
        return hit(Element::Minute, 1);
      case '5':
        return hit(Element::Second, 1);
      case 'P':
        if (StartsWith(layout, i, "PM")) return hit(Element::PM, 2);
        break;
      case 'p':
        if (StartsWith(layout, i, "pm")) return hit(Element::pm, 2);
        break;
      case '-':
      case 'Z': {
        const bool iso = layout[i] == 'Z';
        // Longer offset forms come first; "0700" is a prefix of "070000", so the reverse order
        // would leave "00" as literal. The matched length counts the leading '-' or 'Z'.
        const std::array<Named, 5> zones = {{
            {"070000", iso ? Element::ISO8601SecondsTZ : Element::NumSecondsTz},
            {"07:00:00", iso ? Element::ISO8601ColonSecondsTZ : Element::NumColonSecondsTZ},
            {"0700", iso ? Element::ISO8601TZ : Element::NumTZ},
            {"07:00", iso ? Element::ISO8601ColonTZ : Element::NumColonTZ},
            {"07", iso ? Element::ISO8601ShortTZ : Element::NumShortTZ},
        }};
        for (const auto& zone : zones)
          if (StartsWith(layout, i + 1, zone.text)) return hit(zone.element, zone.text.size() + 1);
        break;
      }
      case '.':
      case ',':
        // A run of only 0s or only 9s is a fraction when no other digit follows: ".000" gives
        // FracSecond0 of length 4, while ".0001" stays literal.
        if (i + 1 < layout.size() && (layout[i + 1] == '0' || layout[i + 1] == '9')) {
          const char digit = layout[i + 1];
          std::size_t j = i + 1;
          while (j < layout.size() && layout[j] == digit) ++j;
          if (!DigitAt(layout, j)) return hit(digit == '0' ? Element::FracSecond0 : Element::FracSecond9, j - i);
        }
        break;
      default:
        break;
    }
  }
  // No element anywhere, so the caller copies the whole layout.
  return Chunk{layout.size(), Element::None, 0};
}

// Appends the zone offset: "Z" for zero in the ISO forms, else a sign, hours and, as the form
// asks, minutes and seconds with or without colons.
void AppendOffset(std::string& out, int offset, Element element) {
  const bool iso = element == Element::ISO8601TZ || element == Element::ISO8601SecondsTZ ||
                   element == Element::ISO8601ShortTZ || element == Element::ISO8601ColonTZ ||
                   element == Element::ISO8601ColonSecondsTZ;
  // Only the ISO forms write "Z" for a zero offset; the numeric forms write "+0000" and the like.
  if (iso && offset == 0) {
    out.push_back('Z');
    return;
  }
  const bool colon = element == Element::ISO8601ColonTZ || element == Element::ISO8601ColonSecondsTZ ||
                     element == Element::NumColonTZ || element == Element::NumColonSecondsTZ;
  const bool withSeconds = element == Element::ISO8601SecondsTZ || element == Element::ISO8601ColonSecondsTZ ||
                           element == Element::NumSecondsTz || element == Element::NumColonSecondsTZ;
  const bool hoursOnly = element == Element::ISO8601ShortTZ || element == Element::NumShortTZ;
  out.push_back(offset < 0 ? '-' : '+');
  const int magnitude = offset < 0 ? -offset : offset;
  // For offset -19,800 the magnitude gives hours 5 and minutes 30, so the colon form writes
  // "-05:30".
  AppendPaddedInt(out, magnitude / 3600, 2);
  if (hoursOnly) return;
  if (colon) out.push_back(':');
  AppendPaddedInt(out, magnitude / 60 % 60, 2);
  if (!withSeconds) return;
  if (colon) out.push_back(':');
  AppendPaddedInt(out, magnitude % 60, 2);
}

// Appends a fraction of a second with `digits` digits after the separator; the trimmed form
// drops trailing zeros and writes nothing for a whole second.
void AppendFraction(std::string& out, char separator, int nanosecond, std::size_t digits, bool trim) {
  std::string text;
  // Pads to nine digits before cutting, so 250,000,000 ns with ".000" keeps "250", and ".999"
  // trims it to "25". Runs longer than nine still write nine digits.
  AppendPaddedInt(text, nanosecond, 9);
  text.resize(digits > 9 ? 9 : digits);
  if (trim) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (text.empty()) return;
  }
  out.push_back(separator);
  out += text;
}

void AppendElement(std::string& out, const CivilTime& c, Element element, std::string_view chunk) {
  // Maps hours 0 and 12 to 12, so midnight is 12 AM.
  const int hour12 = c.hour % 12 == 0 ? 12 : c.hour % 12;
  switch (element) {
    case Element::None:
      break;
    case Element::LongMonth:
      out += kMonths[static_cast<std::size_t>(c.month - 1)];
      break;
    case Element::Month:
      out += kMonths[static_cast<std::size_t>(c.month - 1)].substr(0, 3);
      break;
    case Element::NumMonth:
      AppendPaddedInt(out, c.month, 1);
      break;
    case Element::ZeroMonth:
      AppendPaddedInt(out, c.month, 2);
      break;
    case Element::LongWeekDay:
      out += kWeekdays[static_cast<std::size_t>(c.weekday)];
      break;
    case Element::WeekDay:
      out += kWeekdays[static_cast<std::size_t>(c.weekday)].substr(0, 3);
      break;
    case Element::Day:
      AppendPaddedInt(out, c.day, 1);
      break;
    case Element::UnderDay:
      if (c.day < 10) out.push_back(' ');
      AppendPaddedInt(out, c.day, 1);
      break;
    case Element::ZeroDay:
      AppendPaddedInt(out, c.day, 2);
      break;
    case Element::UnderYearDay:
      if (c.yearDay < 100) out.push_back(' ');
      if (c.yearDay < 10) out.push_back(' ');
      AppendPaddedInt(out, c.yearDay, 1);
      break;
    case Element::ZeroYearDay:
      AppendPaddedInt(out, c.yearDay, 3);
      break;
    case Element::Hour:
      AppendPaddedInt(out, c.hour, 2);
      break;
    case Element::Hour12:
      AppendPaddedInt(out, hour12, 1);
      break;
    case Element::ZeroHour12:
      AppendPaddedInt(out, hour12, 2);
      break;
    case Element::Minute:
      AppendPaddedInt(out, c.minute, 1);
      break;
    case Element::ZeroMinute:
      AppendPaddedInt(out, c.minute, 2);
      break;
    case Element::Second:
      AppendPaddedInt(out, c.second, 1);
      break;
    case Element::ZeroSecond:
      AppendPaddedInt(out, c.second, 2);
      break;
    case Element::LongYear:
      AppendPaddedInt(out, c.year, 4);
      break;
    case Element::Year:
      // Adding 100 before the second modulo keeps negative years non-negative: year -1 writes
      // "99".
      AppendPaddedInt(out, (c.year % 100 + 100) % 100, 2);
      break;
    case Element::PM:
      out += c.hour >= 12 ? "PM" : "AM";
      break;
    case Element::pm:
      out += c.hour >= 12 ? "pm" : "am";
      break;
    // No zone names are written: "UTC" for zero offset, else a numeric offset such as "+0200".
    case Element::TZ:
      if (c.offset == 0) {
        out += "UTC";
      } else {
        AppendOffset(out, c.offset, Element::NumTZ);
      }
      break;
    case Element::FracSecond0:
    case Element::FracSecond9:
      // The chunk's first character is the separator, and the rest is the digit count.
      AppendFraction(out, chunk.front(), c.nanosecond, chunk.size() - 1, element == Element::FracSecond9);
      break;
    // Every remaining element is one of the offset forms.
    default:
      AppendOffset(out, c.offset, element);
      break;
  }
}

}  // namespace

// Width counts digits only, and the sign goes before the padding zeros: -5 at width 3 gives
// "-005".
void AppendPaddedInt(std::string& out, std::int64_t value, int width) {
  std::uint64_t magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) {
    out.push_back('-');
    // Negating in unsigned arithmetic also gives the magnitude of the smallest 64-bit value, which
    // has no positive signed counterpart.
    magnitude = 0 - magnitude;
  }
  // 24 characters hold the 20 decimal digits of the largest 64-bit unsigned value.
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  for (int i = n; i < width; ++i) out.push_back('0');
  while (n > 0) out.push_back(digits[--n]);
}

std::string FormatLayout(const CivilTime& fields, std::string_view layout) {
  std::string out;
  out.reserve(layout.size() + 10);
  while (!layout.empty()) {
    const Chunk chunk = NextChunk(layout);
    out.append(layout.substr(0, chunk.literalEnd));
    // Checked after copying the literal, so trailing literal text is still written.
    if (chunk.element == Element::None) break;
    AppendElement(out, fields, chunk.element, layout.substr(chunk.literalEnd, chunk.length));
    // Drops both the literal and the element, so the next scan starts right after the element.
    layout.remove_prefix(chunk.literalEnd + chunk.length);
  }
  return out;
}

}  // namespace dz::core
