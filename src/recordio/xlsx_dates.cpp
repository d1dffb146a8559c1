/*
 * Turns workbook date serials into UTC times and renders them through spreadsheet number format
 * codes. Tokenize splits the first section of a code into literal runs and date or time parts, and
 * relabels an "m" or "mm" that sits beside hours or seconds as minutes. IsDateFormatCode and
 * FormatDateCell both build on Tokenize. FormatDateCell takes the time from TimeFromSerial for
 * calendar fields and the raw serial for elapsed counts such as [h].
 */
#include "recordio/xlsx_dates.h"

#include <array>
#include <chrono>
#include <cmath>
#include <vector>

#include "core/fmt.h"
#include "core/types/calendar.h"

namespace dz::recordio {
namespace {

constexpr std::int64_t kMillisPerDay = 86'400'000;
// The serial of 9999-12-31, the last day a workbook can show.
constexpr double kLastSerial = 2958465;

// The parts of a date format code.
enum class Part {
  Literal,
  Year,
  Month,
  Day,
  Hour,
  Minute,
  Second,
  Fraction,
  AmPm,
  ElapsedHours,
  ElapsedMinutes,
  ElapsedSeconds
};

struct Token {
  Part part = Part::Literal;
  // How many letters the part has (digits of a fraction, 1 for "A/P" and 5 for "AM/PM").
  std::size_t width = 0;
  // Literal: the text; AmPm: the code's own spelling.
  std::string text;
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithFolded(std::string_view s, std::string_view word) {
  if (s.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (Lower(s[i]) != word[i]) return false;
  return true;
}

// Fractions and AM/PM markers alone show nothing of a date, so a code such as "AM/PM" without
// hours is not a date code.
bool IsDatePart(Part p) { return p != Part::Literal && p != Part::Fraction && p != Part::AmPm; }

// The part of a bracketed code such as "h", "mm" or "ss" (elapsed time), or Literal for colours,
// locales and conditions.
Part ElapsedPart(std::string_view inner) {
  if (inner.empty()) return Part::Literal;
  const char first = Lower(inner.front());
  // Every letter must repeat the first one, so "[hh]" is elapsed hours, while "[Red]" or "[$-409]"
  // stay Literal and Tokenize drops them.
  for (const char c : inner)
    if (Lower(c) != first) return Part::Literal;
  switch (first) {
    case 'h':
      return Part::ElapsedHours;
    case 'm':
      return Part::ElapsedMinutes;
    case 's':
      return Part::ElapsedSeconds;
    default:
      return Part::Literal;
  }
}

// The nearest date part before token `i` (Literal when there is none).
Part PartBefore(const std::vector<Token>& tokens, std::size_t i) {
  while (i-- > 0)
    if (IsDatePart(tokens[i].part)) return tokens[i].part;
  return Part::Literal;
}

// The nearest date part after token `i` (Literal when there is none).
Part PartAfter(const std::vector<Token>& tokens, std::size_t i) {
  for (++i; i < tokens.size(); ++i)
    if (IsDatePart(tokens[i].part)) return tokens[i].part;
  return Part::Literal;
}

// The tokens of the first section of a format code; "m" and "mm" next to hours or seconds are minutes.
std::vector<Token> Tokenize(std::string_view code) {
  std::vector<Token> tokens;
  // Appends to the last token when it is already a literal, so "d-m" yields Day, Literal "-",
  // Month rather than one token per character.
  const auto literal = [&](std::string_view text) {
    if (tokens.empty() || tokens.back().part != Part::Literal) tokens.push_back(Token{});
    tokens.back().text += text;
  };
  for (std::size_t i = 0; i < code.size();) {
    const char c = code[i];
    const char lower = Lower(c);
    // Only the first section counts; a ';' inside quotes never reaches this check because the
    // quote branch skips the quoted text whole.
    if (c == ';') break;
    if (c == '"') {
      const std::size_t end = code.find('"', i + 1);
      literal(code.substr(i + 1, end == std::string_view::npos ? end : end - i - 1));
      i = end == std::string_view::npos ? code.size() : end + 1;
    } else if (c == '\\' && i + 1 < code.size()) {
      literal(code.substr(i + 1, 1));
      i += 2;
    } else if (c == '_' || c == '*') {
      // "_x" leaves the room of x blank, "*x" fills the cell with x: neither shows in the text.
      if (c == '_') literal(" ");
      i += 2;
    } else if (c == '[') {
      // Only elapsed-time brackets become tokens; colours, locales and conditions vanish from the
      // output, and an unclosed '[' drops the rest of the code.
      const std::size_t end = code.find(']', i);
      const std::string_view inner = code.substr(i + 1, end == std::string_view::npos ? end : end - i - 1);
      if (const Part part = ElapsedPart(inner); part != Part::Literal) tokens.push_back(Token{part, inner.size(), {}});
      i = end == std::string_view::npos ? code.size() : end + 1;
    } else if (StartsWithFolded(code.substr(i), "am/pm")) {
      tokens.push_back(Token{Part::AmPm, 5, std::string(code.substr(i, 5))});
      i += 5;
    } else if (StartsWithFolded(code.substr(i), "a/p")) {
      // Keeps the code's three characters so the marker prints in its own case, "a"/"p" or
      // "A"/"P".
      tokens.push_back(Token{Part::AmPm, 1, std::string(code.substr(i, 3))});
      i += 3;
    } else if (lower == 'y' || lower == 'm' || lower == 'd' || lower == 'h' || lower == 's') {
      // A run of one letter in any case is one part whose width is the run length: "yyyy" is Year
      // 4 and "MMM" is Month 3.
      std::size_t n = 1;
      while (i + n < code.size() && Lower(code[i + n]) == lower) ++n;
      static constexpr std::array<std::pair<char, Part>, 5> kParts{
          {{'y', Part::Year}, {'m', Part::Month}, {'d', Part::Day}, {'h', Part::Hour}, {'s', Part::Second}}};
      for (const auto& [letter, part] : kParts)
        if (letter == lower) tokens.push_back(Token{part, n, {}});
      i += n;
    } else if (c == '.' && i + 1 < code.size() && code[i + 1] == '0' && !tokens.empty() &&
               (tokens.back().part == Part::Second || tokens.back().part == Part::ElapsedSeconds)) {
      // ".0" is a fraction only directly after a seconds token: "ss.00" gives Fraction 2, but "ss
      // .0" or "0.00" keep the dot literal.
      std::size_t n = 0;
      while (i + 1 + n < code.size() && code[i + 1 + n] == '0') ++n;
      tokens.push_back(Token{Part::Fraction, n, {}});
      i += 1 + n;
    } else {
      literal(code.substr(i, 1));
      ++i;
    }
  }
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // Names ("mmm" and wider) are always months; only the numeric m and mm can become minutes.
    if (tokens[i].part != Part::Month || tokens[i].width > 2) continue;
    const Part before = PartBefore(tokens, i);
    const Part after = PartAfter(tokens, i);
    // "h:mm" and "mm:ss" give minutes, while "yyyy-mm-dd" keeps a month because Year comes before
    // it and Day after it.
    if (before == Part::Hour || before == Part::ElapsedHours || after == Part::Second ||
        after == Part::ElapsedSeconds) {
      tokens[i].part = Part::Minute;
    }
  }
  return tokens;
}

// Appends `value` (not negative) with at least `width` digits.
void AppendNumber(std::string& out, std::int64_t value, std::size_t width) {
  const std::string digits = std::to_string(value);
  if (digits.size() < width) out.append(width - digits.size(), '0');
  out += digits;
}

constexpr std::array<std::string_view, 12> kMonths{"January",   "February", "March",    "April",
                                                   "May",       "June",     "July",     "August",
                                                   "September", "October",  "November", "December"};
constexpr std::array<std::string_view, 7> kWeekdays{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                    "Thursday", "Friday", "Saturday"};

}  // namespace

bool IsDateFormatCode(std::string_view code) {
  for (const Token& token : Tokenize(code))
    if (IsDatePart(token.part)) return true;
  return false;
}

std::string_view BuiltInDateFormat(int id) {
  switch (id) {
    case 14:
      return "yyyy-mm-dd";
    case 15:
      return "d-mmm-yy";
    case 16:
      return "d-mmm";
    case 17:
      return "mmm-yy";
    case 18:
      return "h:mm AM/PM";
    case 19:
      return "h:mm:ss AM/PM";
    case 20:
      return "h:mm";
    case 21:
      return "h:mm:ss";
    case 22:
      return "yyyy-mm-dd h:mm";
    case 45:
      return "mm:ss";
    case 46:
      return "[h]:mm:ss";
    case 47:
      return "mmss.0";
    default:
      return {};
  }
}

core::Result<core::Time> TimeFromSerial(double serial, bool date1904) {
  // The negated test also rejects NaN; accepted serials run from 0 up to, but not including,
  // 2958466, so the whole last day is included.
  if (!(serial >= 0 && serial < kLastSerial + 1))
    return core::Fail(core::Errorf("date serial %v is out of range", serial));
  // Rounds to the nearest millisecond before splitting: serial 1.5 gives 129,600,000 ms, that is
  // day 1 plus 43,200,000 ms (noon); a fraction within half a millisecond of midnight carries into
  // the next day.
  const auto millis = static_cast<std::int64_t>(std::llround(serial * static_cast<double>(kMillisPerDay)));
  const std::int64_t days = millis / kMillisPerDay;
  const std::int64_t ofDay = millis % kMillisPerDay;
  // The 1900 system counts a 29 February 1900 that never was: serials from 61 on are one day ahead.
  const core::CivilDate base = date1904    ? core::CivilDate{1904, 1, 1}
                               : days < 60 ? core::CivilDate{1899, 12, 31}
                                           : core::CivilDate{1899, 12, 30};
  // From base 1899-12-31, serial 1 lands on 1900-01-01 and 59 on 1900-02-28; from 60 on, the base
  // is 1899-12-30, so 60 also gives 1900-02-28 and 61 gives 1900-03-01. Whole seconds of the day
  // are added to the day count, and the leftover milliseconds become nanoseconds.
  const std::int64_t seconds = (core::DaysFromCivil(base) + days) * 86'400 + ofDay / 1000;
  return core::Time::Unix(seconds, (ofDay % 1000) * 1'000'000);
}

std::string FormatDateCell(const core::Time& when, double serial, std::string_view code) {
  const std::vector<Token> tokens = Tokenize(code);
  bool twelveHours = false;
  std::size_t fractionDigits = 0;
  for (const Token& token : tokens) {
    twelveHours = twelveHours || token.part == Part::AmPm;
    if (token.part == Part::Fraction) fractionDigits = std::max(fractionDigits, token.width);
  }
  // The time is shown rounded to the last digit the format shows.
  std::int64_t unit = 1000;
  // unit is the rounding step in milliseconds: no fraction gives 1000, "ss.0" gives 100, "ss.00"
  // gives 10, and three or more digits give 1.
  for (std::size_t d = 0; d < fractionDigits && unit > 1; ++d) unit /= 10;
  // Fields are taken after the whole time is rounded to `unit`, so a carry reaches minutes, hours
  // and the date instead of showing 60 seconds.
  const core::CivilTime t = when.Round(std::chrono::milliseconds(unit)).UTC().Civil();
  // Elapsed counts come from the raw serial, not from `when`, whose date base differs; negative
  // serials count as 0. Serial 1.5 with "[h]:mm" gives 129,600,000 ms, which is 36 hours.
  const auto elapsedMillis =
      static_cast<std::int64_t>(std::llround(std::max(serial, 0.0) * kMillisPerDay / unit) * unit);
  std::string out;
  for (const Token& token : tokens) {
    switch (token.part) {
      case Part::Literal:
        out += token.text;
        break;
      case Part::Year:
        token.width <= 2 ? AppendNumber(out, t.year % 100, 2) : AppendNumber(out, t.year, 4);
        break;
      case Part::Month:
        if (token.width <= 2) {
          AppendNumber(out, t.month, token.width);
        } else {
          const std::string_view name = kMonths[static_cast<std::size_t>(t.month - 1)];
          // "mmm" gives "Mar", "mmmm" gives "March", and five or more letters give the initial
          // "M".
          out += token.width == 3 ? name.substr(0, 3) : token.width == 4 ? name : name.substr(0, 1);
        }
        break;
      case Part::Day:
        if (token.width <= 2) {
          AppendNumber(out, t.day, token.width);
        } else {
          const std::string_view name = kWeekdays[static_cast<std::size_t>(t.weekday)];
          out += token.width == 3 ? name.substr(0, 3) : name;
        }
        break;
      case Part::Hour:
        AppendNumber(out, twelveHours ? (t.hour % 12 == 0 ? 12 : t.hour % 12) : t.hour,
                     std::min<std::size_t>(token.width, 2));
        break;
      case Part::Minute:
        AppendNumber(out, t.minute, std::min<std::size_t>(token.width, 2));
        break;
      case Part::Second:
        AppendNumber(out, t.second, std::min<std::size_t>(token.width, 2));
        break;
      case Part::Fraction: {
        out += '.';
        // The clock's milliseconds, already rounded to `unit`, are written as three digits and
        // then cut or zero-padded: 250 ms gives ".25" at width 2 and ".2500" at width 4.
        const std::int64_t millis = t.nanosecond / 1'000'000;
        std::string digits;
        AppendNumber(digits, millis, 3);
        digits.resize(token.width, '0');
        out += digits;
        break;
      }
      case Part::AmPm: {
        const bool pm = t.hour >= 12;
        if (token.width == 5) {
          out += pm ? "PM" : "AM";
        } else {
          // Indices 0 and 2 of "a/p" are the two markers, kept in the code's own case; "AM/PM"
          // always prints in capitals.
          out += token.text[pm ? 2 : 0];
        }
        break;
      }
      case Part::ElapsedHours:
        // Elapsed parts count the whole span without wrapping at a day; the bracket width sets the
        // zero padding, so "[hh]" shows 5 hours as "05".
        AppendNumber(out, elapsedMillis / 3'600'000, token.width);
        break;
      case Part::ElapsedMinutes:
        AppendNumber(out, elapsedMillis / 60'000, token.width);
        break;
      case Part::ElapsedSeconds:
        AppendNumber(out, elapsedMillis / 1000, token.width);
        break;
    }
  }
  return out;
}

}  // namespace dz::recordio
