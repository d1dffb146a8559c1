/*
 * Converts text to and from the "_xHHHH_" escapes of workbook strings. Both directions share
 * EscapeAt, so the writer guards exactly the underscores that the reader would decode.
 */
#include "recordio/xlsx_escapes.h"

#include "core/hex.h"
#include "core/unicode.h"

namespace dz::recordio {

namespace {

// The code of the escape starting at `i`, or -1 when there is none.
int EscapeAt(std::string_view text, std::size_t i) {
  // An escape is seven bytes, "_x", four hex digits and "_", so index i + 6 must exist.
  if (i + 6 >= text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_') return -1;
  int code = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const int d = core::HexDigitValue(text[k]);
    if (d < 0) return -1;
    code = code * 16 + d;
  }
  return code;
}

}  // namespace

std::string DecodeXLSXEscapes(std::string text) {
  if (text.find("_x") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (const int code = EscapeAt(text, i); code >= 0) {
      core::AppendRune(out, static_cast<char32_t>(code));
      i += 7;
      continue;
    }
    out.push_back(text[i++]);
  }
  return out;
}

void AppendXLSXEscaped(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // "_x0041_" is written as "_x005F_x0041_": decoding turns the first escape into "_" and leaves
    // "x0041_" as written.
    if (c == '_' && EscapeAt(text, i) >= 0) {
      out += "_x005F_";  // the underscore itself, escaped; the rest follows as written
    } else if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "_x00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      out += '_';
    } else {
      out.push_back(text[i]);
    }
  }
}

}  // namespace dz::recordio
