/*
 * Works on slash-separated paths. CleanPath gives the canonical form that ParentPath, BaseName,
 * JoinPath and IsWithin expect. DecodeUrlPath and EncodeUrlPath convert between URL escapes and
 * raw names.
 */
#include "webdav/dav_path.h"

#include <vector>

#include "core/fmt.h"
#include "core/hex.h"

namespace dz::webdav {

std::string CleanPath(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  // Using <= lets the loop visit the text after the last slash, or an empty name. For example,
  // "/a/./b/../c/" becomes "/a/c" and "../x" becomes "/x".
  while (at <= name.size()) {
    std::size_t slash = name.find('/', at);
    if (slash == std::string_view::npos) slash = name.size();
    const std::string_view part = name.substr(at, slash - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  if (parts.empty()) return "/";
  std::string out;
  for (std::string_view part : parts) {
    out += '/';
    out += part;
  }
  return out;
}

bool NamesFolder(std::string_view urlPath) {
  // With no slash, rfind gives npos and adding one wraps to 0, so the whole text is the last
  // element.
  const std::string_view last = urlPath.substr(urlPath.rfind('/') + 1);
  return last.empty() || last == "." || last == "..";
}

std::string ParentPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  // "/a" has its slash at 0 and yields "/", while "/a/b" yields "/a".
  if (slash == std::string_view::npos || slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string joined(dir);
  joined += '/';
  joined += name;
  // Cleaning lets `name` be "..": JoinPath("/a", "..") gives "/".
  return CleanPath(joined);
}

bool IsWithin(std::string_view path, std::string_view root) {
  if (root == "/") return true;
  // The slash test keeps "/ab" from counting as inside "/a".
  return path.starts_with(root) && (path.size() == root.size() || path[root.size()] == '/');
}

core::Result<std::string> DecodeUrlPath(std::string_view encoded) {
  std::string out;
  out.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      out += encoded[i];
      continue;
    }
    // Two hex digits must follow the percent sign. An escaped "%2F" decodes to a plain slash.
    if (i + 2 >= encoded.size() || !core::IsHexDigit(encoded[i + 1]) || !core::IsHexDigit(encoded[i + 2])) {
      return core::Fail(core::Errorf("invalid URL escape in %q", encoded));
    }
    const char c = static_cast<char>(core::HexDigitValue(encoded[i + 1]) * 16 + core::HexDigitValue(encoded[i + 2]));
    if (c == '\0') return core::Fail(core::Errorf("encoded NUL in %q", encoded));
    out += c;
    i += 2;
  }
  return out;
}

std::string EncodeUrlPath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    const auto u = static_cast<unsigned char>(c);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += c;
    } else {
      out += '%';
      // The high nibble is written before the low one: a space (0x20) becomes "%20". Each byte of
      // a multibyte UTF-8 character is escaped on its own.
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

}  // namespace dz::webdav
