#include "core/terminal_text.h"

#include "core/unicode.h"

namespace dz::core {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Whether the character at the start of `text` (`size` bytes) is one EscapeControls writes out.
bool IsEscaped(std::string_view text, std::size_t& size) {
  const auto c = static_cast<unsigned char>(text.front());
  if (c < 0x80) {
    size = 1;
    return (c < 0x20 && c != '\n' && c != '\t') || c == 0x7f;
  }
  const char32_t rune = DecodeRune(text, size);
  return (rune == kRuneError && size == 1) || (rune >= 0x80 && rune <= 0x9f);
}

bool NeedsEscape(std::string_view text) {
  for (std::size_t size = 0; !text.empty(); text.remove_prefix(size)) {
    if (IsEscaped(text, size)) return true;
  }
  return false;
}

}  // namespace

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t size = 0; !text.empty(); text.remove_prefix(size)) {
    if (!IsEscaped(text, size)) {
      out.append(text.substr(0, size));
    } else if (size == 1) {
      out += "\\x";
      out += kHex[static_cast<unsigned char>(text.front()) >> 4];
      out += kHex[static_cast<unsigned char>(text.front()) & 15];
    } else {
      // A C1 control, two bytes in UTF-8.
      std::size_t ignored = 0;
      const char32_t rune = DecodeRune(text, ignored);
      out += "\\u00";
      out += kHex[rune >> 4];
      out += kHex[rune & 15];
    }
  }
  return out;
}

void EscapeControlsInPlace(std::string& text) {
  if (NeedsEscape(text)) text = EscapeControls(text);
}

std::string Abbreviate(std::string_view text, std::size_t maxCharacters) {
  std::size_t end = 0;
  for (std::size_t count = 0; end < text.size() && count < maxCharacters; ++count) {
    std::size_t size = 0;
    DecodeRune(text.substr(end), size);
    end += size;
  }
  if (end == text.size()) return std::string(text);
  return std::string(text.substr(0, end)) + "…";
}

}  // namespace dz::core
