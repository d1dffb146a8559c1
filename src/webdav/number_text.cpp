#include "webdav/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include "core/unicode.h"

namespace dz::webdav {

namespace {

// The significant digits a number is compared by, as a spreadsheet keeps them.
constexpr std::size_t kSignificantDigits = 15;
// The significant digits a spreadsheet writes at most: plain, and in exponent form.
constexpr std::size_t kPlainDigits = 15;
constexpr std::size_t kExponentFormDigits = 17;
// Exponents beyond this many digits are no number a spreadsheet writes.
constexpr std::size_t kMaxExponentDigits = 6;
// The significant digits a scientific format of two decimals ("0.00E+00") shows.
constexpr std::size_t kScientificFormatDigits = 3;
// A spreadsheet writes whole numbers up to this one (2^53 - 1, the largest up to which every whole
// number is a double) with all their digits.
constexpr std::uint64_t kLargestWholeInFull = (std::uint64_t{1} << 53) - 1;
constexpr std::size_t kWholeInFullDigits = 16;

// A decimal number as 0.<digits> times ten to <exponent>: digits without leading zeros (none for
// zero).
struct Decimal {
  bool negative = false;
  std::string digits;
  std::int64_t exponent = 0;
};

bool IsDecimalMark(char c) { return c == '.' || c == ','; }

// Rounds `number` half up to kSignificantDigits and drops the trailing zeros.
void Round(Decimal& number) {
  if (number.digits.size() > kSignificantDigits) {
    const bool up = number.digits[kSignificantDigits] >= '5';
    number.digits.resize(kSignificantDigits);
    if (up) {
      std::size_t i = number.digits.size();
      while (i > 0 && number.digits[i - 1] == '9') number.digits[--i] = '0';
      if (i == 0) {
        number.digits.insert(number.digits.begin(), '1');
        ++number.exponent;
      } else {
        ++number.digits[i - 1];
      }
    }
  }
  while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
}

// The number `text` writes, exactly, or nothing when it is no number.
std::optional<Decimal> ReadDecimal(std::string_view text) {
  Decimal number;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number.negative = text[i++] == '-';
  std::int64_t beforePoint = 0;
  bool point = false;
  bool anyDigit = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDecimalMark(c) && !point) {
      point = true;
    } else if (core::IsAsciiDigit(c)) {
      anyDigit = true;
      if (c == '0' && number.digits.empty()) {
        // A leading zero: before the point it is nothing, after it it moves the digits right.
        if (point) --beforePoint;
        continue;
      }
      number.digits.push_back(c);
      if (!point) ++beforePoint;
    } else {
      break;
    }
  }
  if (!anyDigit) return std::nullopt;
  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    const std::size_t first = i;
    for (; i < text.size() && core::IsAsciiDigit(text[i]); ++i) {
      if (i - first >= kMaxExponentDigits) return std::nullopt;
      exponent = exponent * 10 + (text[i] - '0');
    }
    if (i == first) return std::nullopt;
    if (negativeExponent) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;
  number.exponent = beforePoint + exponent;
  if (number.digits.empty()) return Decimal{};
  return number;
}

// The double nearest to `number`, or nothing when it lies beyond a double's range.
std::optional<double> NearestDouble(const Decimal& number) {
  const std::string text = (number.negative ? "-0." : "0.") + number.digits + "e" + std::to_string(number.exponent);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The number a spreadsheet keeps of the text that `number` was read from: the nearest double,
// written with the fewest digits that read back as it, rounded half up to kSignificantDigits (as
// a spreadsheet writes it: 9876543210987654321 is 9876543210987655168 as a double, written
// 9.87654321098766E+018). Nothing when the number lies beyond a double's range.
std::optional<Decimal> SpreadsheetValue(const Decimal& number) {
  if (number.digits.empty()) return number;
  const std::optional<double> value = NearestDouble(number);
  if (!value) return std::nullopt;
  char text[32];
  const auto written = std::to_chars(std::begin(text), std::end(text), *value, std::chars_format::scientific);
  std::optional<Decimal> shortest = ReadDecimal(std::string_view(text, written.ptr));
  if (shortest) Round(*shortest);
  return shortest;
}

// The digits from the first that is not zero to the last that is not zero.
std::size_t SignificantDigits(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of("0.,");
  if (first == std::string_view::npos) return 0;
  std::size_t count = 0;
  for (std::size_t i = first; i <= digits.find_last_not_of("0.,"); ++i) count += core::IsAsciiDigit(digits[i]) ? 1 : 0;
  return count;
}

// Whether `digits` is one digit at least and nothing else.
bool AllDigits(std::string_view digits) {
  return !digits.empty() && std::ranges::all_of(digits, [](char c) { return core::IsAsciiDigit(c); });
}

// Whether `fraction` (the digits after a decimal mark) is written as a spreadsheet writes it:
// one digit at least, the last not a zero.
bool SpreadsheetFraction(std::string_view fraction) { return AllDigits(fraction) && fraction.back() != '0'; }

// Whether `digits` (a whole number without sign or leading zeros) is one that a spreadsheet writes
// with all its digits.
bool IsWholeInFull(std::string_view digits) {
  if (digits.size() > kWholeInFullDigits) return false;
  std::uint64_t value = 0;
  for (const char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  return value <= kLargestWholeInFull;
}

// Whether `mantissa` (without sign) is a plain number as a spreadsheet writes it.
bool SpreadsheetPlain(std::string_view mantissa) {
  const std::size_t mark = mantissa.find_first_of(".,");
  const std::string_view whole = mantissa.substr(0, mark);
  if (whole.empty() || (whole.size() > 1 && whole.front() == '0')) return false;
  for (const char c : whole) {
    if (!core::IsAsciiDigit(c)) return false;
  }
  if (mark != std::string_view::npos && !SpreadsheetFraction(mantissa.substr(mark + 1))) return false;
  return SignificantDigits(mantissa) <= kPlainDigits || (mark == std::string_view::npos && IsWholeInFull(whole));
}

// Whether `mantissa` and `exponent` (without sign and "E") form a number in exponent form as a
// spreadsheet writes it: one digit from 1 to 9 (a 0 for zero: "0.00E+00"), a fraction when there
// is one (with trailing zeros too, as a scientific format with a fixed number of decimals writes
// it: "1.20E+04"), and exponent digits.
bool SpreadsheetExponentForm(std::string_view mantissa, std::string_view exponent) {
  if (mantissa.empty() || !core::IsAsciiDigit(mantissa.front())) return false;
  if (mantissa.front() == '0' && SignificantDigits(mantissa) > 0) return false;
  if (mantissa.size() > 1 && (!IsDecimalMark(mantissa[1]) || !AllDigits(mantissa.substr(2)))) return false;
  if (mantissa.size() - (mantissa.size() > 1 ? 1 : 0) > kExponentFormDigits) return false;
  if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) exponent.remove_prefix(1);
  return exponent.size() <= kMaxExponentDigits && AllDigits(exponent);
}

}  // namespace

std::optional<std::string> NumberKey(std::string_view text) {
  const std::optional<Decimal> read = ReadDecimal(text);
  if (!read) return std::nullopt;
  const std::optional<Decimal> number = SpreadsheetValue(*read);
  if (!number) return std::nullopt;
  if (number->digits.empty()) return std::string("0");
  return (number->negative ? "-0." : "0.") + number->digits + "e" + std::to_string(number->exponent);
}

bool IsSpreadsheetNumber(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  const std::size_t e = text.find_first_of("eE");
  if (e == std::string_view::npos) return SpreadsheetPlain(text);
  return SpreadsheetExponentForm(text.substr(0, e), text.substr(e + 1));
}

bool ScientificFormRounds(std::string_view text) {
  if (text.find_first_of("eE") == std::string_view::npos) return false;
  std::optional<Decimal> number = ReadDecimal(text);
  if (!number) return false;
  while (!number->digits.empty() && number->digits.back() == '0') number->digits.pop_back();
  return number->digits.size() > kScientificFormatDigits;
}

bool SpreadsheetWroteNumber(std::string_view saved, std::string_view base) {
  if (!IsSpreadsheetNumber(saved)) return false;
  const std::optional<std::string> savedNumber = NumberKey(saved);
  return savedNumber && savedNumber == NumberKey(base);
}

}  // namespace dz::webdav
