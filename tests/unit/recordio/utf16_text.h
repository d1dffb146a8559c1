#pragma once

#include <string>
#include <string_view>

namespace dz::recordio::testing_utf16 {

// `text` in UTF-16 behind its byte-order mark, big or little endian.
inline std::string UTF16(std::u16string_view text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

}  // namespace dz::recordio::testing_utf16
