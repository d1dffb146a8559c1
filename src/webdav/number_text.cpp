#include "webdav/number_text.h"

#include <cstdint>
#include <optional>
#include <string>

namespace dz::webdav {

namespace {

// The significant digits a number is compared by, as a spreadsheet keeps them.
constexpr std::size_t kSignificantDigits = 15;
// Exponents beyond this many digits are no number a spreadsheet writes.
constexpr std::size_t kMaxExponentDigits = 6;

// A decimal number as 0.<digits> times ten to <exponent>: digits without leading or trailing
// zeros (none for zero), rounded to kSignificantDigits.
struct Decimal {
  bool negative = false;
  std::string digits;
  std::int64_t exponent = 0;

  bool operator==(const Decimal&) const = default;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Rounds `number` half up to kSignificantDigits and drops the trailing zeros that leaves.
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

// The number `text` reads as, or nothing when it is no number.
std::optional<Decimal> ReadDecimal(std::string_view text) {
  Decimal number;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number.negative = text[i++] == '-';
  std::int64_t beforePoint = 0;
  bool point = false;
  bool anyDigit = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (IsDigit(c)) {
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
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      if (i - first >= kMaxExponentDigits) return std::nullopt;
      exponent = exponent * 10 + (text[i] - '0');
    }
    if (i == first) return std::nullopt;
    if (negativeExponent) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;
  number.exponent = beforePoint + exponent;
  Round(number);
  if (number.digits.empty()) return Decimal{};
  return number;
}

}  // namespace

bool SameNumberText(std::string_view a, std::string_view b) {
  const std::optional<Decimal> first = ReadDecimal(a);
  if (!first) return false;
  const std::optional<Decimal> second = ReadDecimal(b);
  return second && *first == *second;
}

}  // namespace dz::webdav
