/*
 * Helpers for building request URLs and messages: QueryEscape percent-encodes one value,
 * AppendUrlParam uses it to add one query parameter, and CapitalizeFirst upper-cases the first
 * UTF-8 character.
 */
#include "recordio/util.h"

#include "core/types/is_empty.h"
#include "core/unicode.h"

namespace dz::recordio {

std::string QueryEscape(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '_' ||
        b == '.' || b == '~') {
      out += c;
    } else if (b == ' ') {
      out += '+';
    } else {
      out += '%';
      // The high nibble comes first, then the low one; for example '/' (0x2F) becomes "%2F".
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

std::string AppendUrlParam(std::string_view url, std::string_view name, const std::optional<std::string>& value) {
  std::string out(url);
  if (core::IsEmpty(value)) return out;
  out += url.find('?') == std::string_view::npos ? '?' : '&';
  out += name;
  out += '=';
  out += QueryEscape(*value);
  return out;
}

std::string CapitalizeFirst(std::string_view text) {
  if (text.empty()) return {};
  std::size_t size = 0;
  // DecodeRune sets size to the byte length of the first character, so the rest is copied
  // unchanged after the upper-cased one.
  const char32_t first = core::DecodeRune(text, size);
  std::string out;
  core::AppendRune(out, core::ToUpperRune(first));
  out += text.substr(size);
  return out;
}

}  // namespace dz::recordio
