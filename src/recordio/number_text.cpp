/*
 * Turns text into whole numbers, floating-point numbers and truth values, checking each against a
 * bit width and failing with the core mismatch errors, which keep unreadable text apart from
 * readable text that is out of range.
 */
#include "recordio/number_text.h"

#include <charconv>
#include <cmath>
#include <string>

#include "core/types/mismatch_text.h"
#include "core/types/number_parse.h"
#include "recordio/type_words.h"

namespace dz::recordio {
namespace {

// Whether a plain decimal literal is well formed but too large for a double.
bool OverflowsDouble(std::string_view text) {
  // std::from_chars takes no leading plus sign, so it is dropped; every character must be
  // consumed, so "1e999x" stays unreadable.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc::result_out_of_range && ptr == text.data() + text.size();
}

}  // namespace

core::Result<std::int64_t> ParseIntText(std::string_view text, int bits) {
  std::string_view digits = text;
  // The sign is stripped only for the digit check; ParseInt64 still reads the whole text with its
  // sign.
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (!AllDigits(digits)) return core::Fail(core::UnreadableTextError(text, WholeNumberWords(true, 64)));
  const std::optional<std::int64_t> value = core::ParseInt64(text);
  if (!value) return core::Fail(core::OutOfRangeError(text, WholeNumberWords(true, bits)));
  if (bits < 64) {
    // For bits 8 the limit is 128, giving the range -128 to 127.
    const std::int64_t limit = std::int64_t{1} << (bits - 1);
    if (*value < -limit || *value >= limit)
      return core::Fail(core::OutOfRangeError(text, WholeNumberWords(true, bits)));
  }
  return *value;
}

core::Result<std::uint64_t> ParseUintText(std::string_view text, int bits) {
  if (!AllDigits(text)) return core::Fail(core::UnreadableTextError(text, WholeNumberWords(false, bits)));
  std::uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // No sign is accepted, so "-1" fails as unreadable; with bits 8, 256 and up is out of range, as
  // is anything from_chars cannot fit in 64 bits.
  if (ec != std::errc() || (bits < 64 && value >= (std::uint64_t{1} << bits))) {
    return core::Fail(core::OutOfRangeError(text, WholeNumberWords(false, bits)));
  }
  return value;
}

core::Result<double> ParseFloatText(std::string_view text, int bits) {
  const std::optional<double> value = core::ParseFloat64(text);
  if (!value) {
    if (OverflowsDouble(text)) return core::Fail(core::OutOfRangeError(text, NumberWords(bits)));
    return core::Fail(core::UnreadableTextError(text, NumberWords(64)));
  }
  // Narrowing decides the 32-bit range: 1e39 is finite as a double but infinite as a float, so it
  // fails, while an input already infinite passes.
  if (bits == 32) {
    const float narrow = static_cast<float>(*value);
    if (std::isinf(narrow) && !std::isinf(*value)) return core::Fail(core::OutOfRangeError(text, NumberWords(bits)));
    return static_cast<double>(narrow);
  }
  return *value;
}

core::Result<bool> ParseBoolText(std::string_view text) {
  if (const auto value = core::ParseBoolWord(text)) return *value;
  return core::Fail(core::UnreadableTextError(text, core::kTrueOrFalse));
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace dz::recordio
