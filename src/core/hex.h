#pragma once

namespace dz::core {

// The value of one hexadecimal digit (either case), or -1 when `c` is none.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether `c` is a hexadecimal digit (either case).
constexpr bool IsHexDigit(char c) { return HexDigitValue(c) >= 0; }

}  // namespace dz::core
