/*
 * Parses numbers and truth words from text, reporting failure as an empty optional. ParseFloat64
 * strips the sign, handles infinity and nan words, then detects a "0x" prefix. CheckShape checks
 * the literal's form and UnderscoresAllowed checks underscore placement. The underscores and
 * prefix are then removed and the text is converted with from_chars. Shape.magnitude settles range
 * errors: a large magnitude means no value, a small one means zero.
 */
#include "core/types/number_parse.h"

#include <array>
#include <charconv>
#include <limits>
#include <string>

#include "core/hex.h"
#include "core/unicode.h"

namespace dz::core {

namespace {

// Only ASCII letters are lowered.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Underscores may stand only between two digits, or between a "0x" prefix and a digit.
bool UnderscoresAllowed(std::string_view body, bool hex) {
  std::size_t i = 0;
  // The state records the last character class, so each underscore can be checked against what
  // precedes and follows it.
  char last = '^';  // '^' start, '0' digit or prefix, '_' underscore, '!' anything else
  if (hex) {
    // A hex body starts after "0x" with the prefix counted as a digit, so "0x_1p0" is allowed.
    i = 2;
    last = '0';
  }
  for (; i < body.size(); ++i) {
    const char c = body[i];
    if (hex ? IsHexDigit(c) : IsAsciiDigit(c)) {
      last = '0';
    } else if (c == '_') {
      // An underscore at the start, after another underscore or after a non-digit is rejected, as
      // in "_1", "1__0" and "1._5".
      if (last != '0') return false;
      last = '_';
    } else {
      // An underscore before a point or an exponent letter is rejected, as in "1_.5".
      if (last == '_') return false;
      last = '!';
    }
  }
  // A trailing underscore is rejected, as in "10_".
  return last != '_';
}

// The mantissa/exponent shape of a literal, checked before any conversion.
struct Shape {
  bool valid = false;
  bool hasUnderscore = false;
  // Exponent of the first significant digit (decimal, or binary for hexadecimal literals),
  // used to tell overflow from underflow when the conversion reports a range error.
  long long magnitude = 0;
  // Stays true while every mantissa digit seen is zero.
  bool allZero = true;
};

Shape CheckShape(std::string_view body, bool hex) {
  Shape shape;
  std::size_t i = hex ? 2 : 0;
  bool sawDigit = false;
  bool sawPoint = false;
  long long digitsBeforePoint = 0;
  long long leadingZerosAfterPoint = 0;
  for (; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '_') {
      shape.hasUnderscore = true;
    } else if (c == '.') {
      // A second point makes the shape invalid.
      if (sawPoint) return shape;
      sawPoint = true;
    } else if (hex ? IsHexDigit(c) : IsAsciiDigit(c)) {
      sawDigit = true;
      if (c != '0') {
        shape.allZero = false;
      } else if (shape.allZero && sawPoint) {
        ++leadingZerosAfterPoint;
      }
      // Digits before the point are counted from the first non-zero one, so "00120.5" counts 3.
      if (!sawPoint && !shape.allZero) ++digitsBeforePoint;
    } else {
      // The mantissa ends at the first other character, which must then start the exponent.
      break;
    }
  }
  if (!sawDigit) return shape;
  long long exponent = 0;
  if (i < body.size()) {
    if (Lower(body[i]) != (hex ? 'p' : 'e')) return shape;
    ++i;
    bool negative = false;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) negative = body[i++] == '-';
    bool expDigits = false;
    for (; i < body.size(); ++i) {
      if (body[i] == '_') {
        shape.hasUnderscore = true;
        continue;
      }
      if (!IsAsciiDigit(body[i])) return shape;
      expDigits = true;
      // Digits stop adding once the exponent reaches 1e8. This keeps the value well inside long
      // long while still marking it huge.
      if (exponent < 100000000) exponent = exponent * 10 + (body[i] - '0');
    }
    if (!expDigits) return shape;
    if (negative) exponent = -exponent;
  } else if (hex) {
    // "0x1.8" is rejected, while "0x1.8p1" is accepted.
    return shape;  // a hexadecimal mantissa needs a "p" exponent
  }
  shape.valid = true;
  const long long digitScale = hex ? 4 : 1;
  // Each hex digit is worth four binary places. For example, "1e400" gives 1 + 400 = 401, read as
  // overflow, and "1e-400" gives 1 - 400 = -399, read as underflow.
  shape.magnitude = (digitsBeforePoint > 0 ? digitsBeforePoint : -leadingZerosAfterPoint) * digitScale + exponent;
  return shape;
}

}  // namespace

std::optional<std::int64_t> ParseInt64Digits(std::string_view digits, int base, bool negative) {
  // The sign arrives only through negative, so any sign still in the digits fails. An example is
  // the second '-' of "--5" after ParseInt64 has taken the first.
  if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
  std::uint64_t magnitude = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (magnitude > kMax + 1) return std::nullopt;
    // 9223372036854775808 fits only when negative, and it maps straight to the minimum because
    // negating it as int64 would overflow.
    return magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > kMax) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

std::optional<std::int64_t> ParseInt64(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  return ParseInt64Digits(text, 10, negative);
}

std::optional<double> ParseFloat64(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool negative = false;
  std::string_view body = text;
  if (body.front() == '+' || body.front() == '-') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  // The words are matched without regard to ASCII case, and the sign applies: "-Inf" gives
  // negative infinity.
  if (EqualFoldAscii(body, "inf") || EqualFoldAscii(body, "infinity"))
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  // "nan" is accepted only without a sign.
  if (body.size() == text.size() && EqualFoldAscii(body, "nan")) return std::numeric_limits<double>::quiet_NaN();

  const bool hex = body.size() >= 2 && body[0] == '0' && Lower(body[1]) == 'x';
  const Shape shape = CheckShape(body, hex);
  if (!shape.valid) return std::nullopt;
  if (shape.hasUnderscore && !UnderscoresAllowed(body, hex)) return std::nullopt;

  std::string clean;
  clean.reserve(body.size());
  // The "0x" prefix is dropped because hex-format from_chars takes no prefix.
  for (std::size_t i = hex ? 2 : 0; i < body.size(); ++i)
    if (body[i] != '_') clean.push_back(body[i]);
  double value = 0;
  const char* end = clean.data() + clean.size();
  const auto [ptr, ec] =
      std::from_chars(clean.data(), end, value, hex ? std::chars_format::hex : std::chars_format::general);
  // Any text left after the number fails.
  if (ptr != end) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Decide between overflow (no value) and underflow (zero).
    if (shape.magnitude > 0) return std::nullopt;
    value = 0;
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  // The sign is applied last, so "-0" gives negative zero.
  return negative ? -value : value;
}

std::optional<bool> ParseBoolWord(std::string_view text) {
  // Only these exact spellings are accepted, so "tRue" or "yes" gives no value.
  static constexpr std::array<std::string_view, 6> kTrue{"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::array<std::string_view, 6> kFalse{"0", "f", "F", "FALSE", "false", "False"};
  for (std::string_view word : kTrue)
    if (text == word) return true;
  for (std::string_view word : kFalse)
    if (text == word) return false;
  return std::nullopt;
}

}  // namespace dz::core
