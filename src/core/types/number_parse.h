#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dz::core {

// Reads a whole text as a signed 64-bit decimal integer: an optional "+" or "-", then one or
// more ASCII digits, nothing around them. Absent when the text has another form or is out of range.
std::optional<std::int64_t> ParseInt64(std::string_view text);

// Reads unsigned `digits` in `base` (2 to 36, no sign, no prefix) as a signed 64-bit integer,
// negated when `negative`. Absent for other characters, empty digits or values out of range.
std::optional<std::int64_t> ParseInt64Digits(std::string_view digits, int base, bool negative);

// Reads a whole text as a 64-bit float written as a floating-point literal: an optional sign; decimal digits with an
// optional point and an optional exponent, or "0x" hexadecimal digits with an optional point and a mandatory "p"
// exponent; underscores only between digits; the words "inf", "infinity" and "nan" in any case. Absent for any other
// text and for finite texts whose value overflows the float range (underflow gives zero). Never locale-dependent.
std::optional<double> ParseFloat64(std::string_view text);

// Reads a truth word: 1, t, T, TRUE, true or True is true; 0, f, F, FALSE, false or False is
// false. Absent for any other text.
std::optional<bool> ParseBoolWord(std::string_view text);

}  // namespace dz::core
