#include "recordio/number_text.h"

#include <charconv>
#include <cmath>
#include <string>

#include "core/fmt.h"
#include "core/types/number_parse.h"

namespace dz::recordio {
namespace {

core::Error SyntaxError(std::string_view function, std::string_view text) {
  return core::Errorf("strconv.%s: parsing %q: invalid syntax", function, text);
}

core::Error RangeError(std::string_view function, std::string_view text) {
  return core::Errorf("strconv.%s: parsing %q: value out of range", function, text);
}

// Whether a plain decimal literal is well formed but too large for a double.
bool OverflowsDouble(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc::result_out_of_range && ptr == text.data() + text.size();
}

}  // namespace

core::Result<std::int64_t> ParseIntText(std::string_view text, int bits) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (!AllDigits(digits)) return core::Fail(SyntaxError("ParseInt", text));
  const std::optional<std::int64_t> value = core::ParseInt64(text);
  if (!value) return core::Fail(RangeError("ParseInt", text));
  if (bits < 64) {
    const std::int64_t limit = std::int64_t{1} << (bits - 1);
    if (*value < -limit || *value >= limit) return core::Fail(RangeError("ParseInt", text));
  }
  return *value;
}

core::Result<std::uint64_t> ParseUintText(std::string_view text, int bits) {
  if (!AllDigits(text)) return core::Fail(SyntaxError("ParseUint", text));
  std::uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || (bits < 64 && value >= (std::uint64_t{1} << bits))) {
    return core::Fail(RangeError("ParseUint", text));
  }
  return value;
}

core::Result<double> ParseFloatText(std::string_view text, int bits) {
  const std::optional<double> value = core::ParseFloat64(text);
  if (!value) {
    if (OverflowsDouble(text)) return core::Fail(RangeError("ParseFloat", text));
    return core::Fail(SyntaxError("ParseFloat", text));
  }
  if (bits == 32) {
    const float narrow = static_cast<float>(*value);
    if (std::isinf(narrow) && !std::isinf(*value)) return core::Fail(RangeError("ParseFloat", text));
    return static_cast<double>(narrow);
  }
  return *value;
}

core::Result<bool> ParseBoolText(std::string_view text) {
  if (const auto value = core::ParseBoolWord(text)) return *value;
  return core::Fail(SyntaxError("ParseBool", text));
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace dz::recordio
