/*
 * Two standalone helpers for HTTP text: one tests whether a string is a token, the other drops CR
 * and LF bytes.
 */
#include "core/http_syntax.h"

#include "core/unicode.h"

namespace dz::core {

bool IsHttpToken(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s) {
    if (IsAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) continue;
    // Any other byte, such as a space or a non-ASCII byte, rejects the whole string.
    if (std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) return false;
  }
  return true;
}

std::string WithoutLineBreaks(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value)
    if (c != '\r' && c != '\n') out.push_back(c);
  return out;
}

}  // namespace dz::core
