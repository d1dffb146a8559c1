#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.h"

namespace dz::recordio {

// Appends the decimal digits of an integer.
template <std::integral N>
void AppendInteger(std::string& out, N v) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

// The decimal digits of an integer.
template <std::integral N>
std::string IntegerText(N v) {
  std::string out;
  AppendInteger(out, v);
  return out;
}

// Reads a decimal integer with an optional sign that fits `bits` bits; fails with `"x" does not read
// as a whole number` for another form, `"128" is out of range for a whole number from -128 to 127`
// beyond the bits.
core::Result<std::int64_t> ParseIntText(std::string_view text, int bits);

// Reads an unsigned decimal integer that fits `bits` bits; fails like ParseIntText, naming the range
// for a sign too: `"-1" does not read as a whole number from 0 to 255`.
core::Result<std::uint64_t> ParseUintText(std::string_view text, int bits);

// Reads a floating-point literal (as core::ParseFloat64 takes it) of width 32 or 64; fails like
// ParseIntText, out of range for finite literals beyond the width's range.
core::Result<double> ParseFloatText(std::string_view text, int bits);

// Reads 1, t, T, TRUE, true, True, 0, f, F, FALSE, false or False; fails with `"x" does not read as
// true or false`.
core::Result<bool> ParseBoolText(std::string_view text);

// Whether `s` is one or more ASCII decimal digits and nothing else.
bool AllDigits(std::string_view s);

}  // namespace dz::recordio
