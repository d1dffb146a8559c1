#include "core/terminal_text.h"

#include "core/unicode.h"

namespace dz::core {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Whether a character is one of the bidirectional embeddings, overrides and isolates.
bool IsBidiControl(char32_t rune) { return (rune >= 0x202a && rune <= 0x202e) || (rune >= 0x2066 && rune <= 0x2069); }

// Which characters are written out besides the controls.
enum class Also {
  Nothing,
  // The bidirectional controls and tabs; tabs and carriage returns as "\t" and "\r".
  BidiControlsAndTabs,
  // As BidiControlsAndTabs, and line feeds as "\n".
  BidiControlsLineBreaksAndTabs,
};

// Whether the character at the start of `text` (`size` bytes) is one to write out.
bool IsEscaped(std::string_view text, std::size_t& size, Also also) {
  const auto c = static_cast<unsigned char>(text.front());
  if (c < 0x80) {
    size = 1;
    if (c == '\n') return also == Also::BidiControlsLineBreaksAndTabs;
    if (c == '\t') return also != Also::Nothing;
    return (c < 0x20 && c != '\t') || c == 0x7f;
  }
  const char32_t rune = DecodeRune(text, size);
  return (rune == kRuneError && size == 1) || (rune >= 0x80 && rune <= 0x9f) ||
         (also != Also::Nothing && IsBidiControl(rune));
}

// The escape of a line feed, carriage return or tab ("\n", "\r", "\t"); null for other characters.
const char* LayoutEscape(char c) {
  switch (c) {
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      return nullptr;
  }
}

bool NeedsEscape(std::string_view text, Also also) {
  for (std::size_t size = 0; !text.empty(); text.remove_prefix(size)) {
    if (IsEscaped(text, size, also)) return true;
  }
  return false;
}

std::string Escape(std::string_view text, Also also) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t size = 0; !text.empty(); text.remove_prefix(size)) {
    if (!IsEscaped(text, size, also)) {
      out.append(text.substr(0, size));
    } else if (const char* name = also != Also::Nothing ? LayoutEscape(text.front()) : nullptr) {
      out += name;
    } else if (size == 1) {
      out += "\\x";
      out += kHex[static_cast<unsigned char>(text.front()) >> 4];
      out += kHex[static_cast<unsigned char>(text.front()) & 15];
    } else {
      // A C1 or bidirectional control, written as its code point.
      std::size_t ignored = 0;
      const char32_t rune = DecodeRune(text, ignored);
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(rune >> shift) & 15];
    }
  }
  return out;
}

void EscapeInPlace(std::string& text, Also also) {
  if (NeedsEscape(text, also)) text = Escape(text, also);
}

}  // namespace

std::string EscapeControls(std::string_view text) { return Escape(text, Also::Nothing); }

void EscapeControlsInPlace(std::string& text) { EscapeInPlace(text, Also::Nothing); }

std::string EscapeControlsAndBidi(std::string_view text) { return Escape(text, Also::BidiControlsAndTabs); }

void EscapeDisplayedTextInPlace(std::string& text) { EscapeInPlace(text, Also::BidiControlsLineBreaksAndTabs); }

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
