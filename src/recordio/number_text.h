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

// Reads a decimal integer with an optional sign that fits `bits` bits; fails with
// `strconv.ParseInt: parsing "x": invalid syntax` for another form, "... value out of range" beyond the bits.
core::Result<std::int64_t> ParseIntText(std::string_view text, int bits);

// Reads an unsigned decimal integer that fits `bits` bits; fails like ParseIntText, naming ParseUint.
core::Result<std::uint64_t> ParseUintText(std::string_view text, int bits);

// Reads a floating-point literal (as core::ParseFloat64 takes it) of width 32 or 64; fails like
// ParseIntText, naming ParseFloat, with "value out of range" for finite literals beyond the width's range.
core::Result<double> ParseFloatText(std::string_view text, int bits);

// Reads 1, t, T, TRUE, true, True, 0, f, F, FALSE, false or False; fails like ParseIntText, naming ParseBool.
core::Result<bool> ParseBoolText(std::string_view text);

// Whether `s` is one or more ASCII decimal digits and nothing else.
bool AllDigits(std::string_view s);

}  // namespace dz::recordio
