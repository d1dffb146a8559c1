#include "recordio/json_scan.h"

#include <cstring>
#include <limits>

namespace dz::recordio {
namespace {

// One past the quote that closes the string whose opening quote is at `open`, or npos.
std::size_t StringEnd(std::string_view s, std::size_t open) {
  std::size_t at = open + 1;
  while (at < s.size()) {
    const void* found = std::memchr(s.data() + at, '"', s.size() - at);
    if (found == nullptr) return std::string_view::npos;
    const std::size_t quote = static_cast<const char*>(found) - s.data();
    std::size_t backslashes = 0;
    while (quote - backslashes > open + 1 && s[quote - backslashes - 1] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return quote + 1;
    at = quote + 1;
  }
  return std::string_view::npos;
}

std::size_t SkipSpace(std::string_view s, std::size_t at) {
  while (at < s.size() && IsJSONSpace(s[at])) ++at;
  return at;
}

}  // namespace

std::size_t JSONValueEnd(std::string_view s, std::size_t start) {
  std::size_t depth = 0;
  std::size_t at = start;
  while (at < s.size()) {
    const char c = s[at];
    switch (c) {
      case '"':
        at = StringEnd(s, at);
        if (at == std::string_view::npos || depth == 0) return at;
        continue;
      case '{':
      case '[':
        ++depth;
        break;
      case '}':
      case ']':
        if (depth == 0) return at;
        if (--depth == 0) return at + 1;
        break;
      default:
        if (depth == 0 && (IsJSONSpace(c) || c == ',' || c == ':')) return at;
    }
    ++at;
  }
  return std::string_view::npos;
}

std::string_view FirstJSONValue(std::string_view s) {
  const std::size_t start = SkipSpace(s, 0);
  const std::size_t end = JSONValueEnd(s, start);
  return end == std::string_view::npos ? s.substr(start) : s.substr(start, end - start);
}

std::optional<std::vector<std::uint32_t>> JSONArraySeparators(std::string_view s) {
  if (s.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  std::size_t at = SkipSpace(s, 0);
  if (at == s.size() || s[at] != '[') return std::nullopt;
  std::vector<std::uint32_t> separators{static_cast<std::uint32_t>(at)};
  at = SkipSpace(s, at + 1);
  if (at < s.size() && s[at] == ']') return separators;
  while (at < s.size()) {
    const std::size_t end = JSONValueEnd(s, at);
    if (end == std::string_view::npos || end == at) return std::nullopt;
    at = SkipSpace(s, end);
    if (at == s.size() || (s[at] != ',' && s[at] != ']')) return std::nullopt;
    separators.push_back(static_cast<std::uint32_t>(at));
    if (s[at] == ']') return separators;
    at = SkipSpace(s, at + 1);
  }
  return std::nullopt;
}

}  // namespace dz::recordio
