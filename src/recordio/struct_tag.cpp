/*
 * Parses struct-tag text once, in the constructor, into an ordered list of key/value pairs that
 * Lookup, Get and Keys then search or list. Each key runs up to its colon, and the value's closing
 * quote is found by stepping over escaped characters. The quoted body then goes to Unquote, which
 * decodes the escapes and uses ReadHex for the hex and Unicode forms. SplitTagValue and
 * TagValue::HasOption then work on a single value.
 */
#include "recordio/struct_tag.h"

#include <cstdint>

#include "core/hex.h"
#include "core/unicode.h"

namespace dz::recordio {
namespace {

// Reads `count` hex digits at `pos`; false when they are not all hex digits.
bool ReadHex(std::string_view s, std::size_t& pos, int count, std::uint32_t& value) {
  // Room is checked first, so a short tail such as "\x4" fails instead of reading past the end;
  // `pos` moves past each digit read, even when a later one fails.
  if (pos + static_cast<std::size_t>(count) > s.size()) return false;
  value = 0;
  for (int i = 0; i < count; ++i) {
    const int d = core::HexDigitValue(s[pos++]);
    if (d < 0) return false;
    value = value * 16 + static_cast<std::uint32_t>(d);
  }
  return true;
}

// Decodes the body of a double-quoted text with the escapes of the tag syntax.
std::optional<std::string> Unquote(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size();) {
    const char c = body[i++];
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (i >= body.size()) return std::nullopt;
    const char e = body[i++];
    std::uint32_t v = 0;
    switch (e) {
      case 'a':
        out.push_back('\a');
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'v':
        out.push_back('\v');
        break;
      case '\\':
        out.push_back('\\');
        break;
      case '"':
        out.push_back('"');
        break;
      case 'x':
        if (!ReadHex(body, i, 2, v)) return std::nullopt;
        out.push_back(static_cast<char>(v));
        break;
      case 'u':
      case 'U':
        if (!ReadHex(body, i, e == 'u' ? 4 : 8, v) || v > 0x10FFFF || (v >= 0xD800 && v < 0xE000)) return std::nullopt;
        core::AppendRune(out, static_cast<char32_t>(v));
        break;
      default:
        // Any other escape must be exactly three octal digits: "\101" gives 1*64 + 0*8 + 1 = 65,
        // while "\400" gives 256 and fails the byte check below.
        if (e < '0' || e > '7' || i + 2 > body.size()) return std::nullopt;
        v = static_cast<std::uint32_t>(e - '0');
        for (int k = 0; k < 2; ++k) {
          const char o = body[i++];
          if (o < '0' || o > '7') return std::nullopt;
          v = v * 8 + static_cast<std::uint32_t>(o - '0');
        }
        if (v > 255) return std::nullopt;
        out.push_back(static_cast<char>(v));
    }
  }
  return out;
}

}  // namespace

StructTag::StructTag(std::string_view text) : text_(text) {
  std::string_view rest = text_;
  const auto malformed = [&](std::string_view what) {
    problem_ = "malformed tag at \"" + std::string(rest.substr(0, 24)) + "\": " + std::string(what);
  };
  // Each pass drops leading spaces and takes one key:"value" pair; only the space character
  // separates pairs, so a tab before a key ends the parse as malformed.
  while (!rest.empty()) {
    std::size_t i = 0;
    while (i < rest.size() && rest[i] == ' ') ++i;
    rest.remove_prefix(i);
    if (rest.empty()) break;
    i = 0;
    while (i < rest.size() && static_cast<unsigned char>(rest[i]) > ' ' && rest[i] != ':' && rest[i] != '"' &&
           rest[i] != 0x7f) {
      ++i;
    }
    if (i == 0 || i + 1 >= rest.size() || rest[i] != ':' || rest[i + 1] != '"') {
      malformed("expected key:\"value\"");
      break;
    }
    const std::string_view key = rest.substr(0, i);
    rest.remove_prefix(i + 1);
    // After the key and colon are dropped, rest starts at the opening quote, so the search for the
    // closing one begins at 1; a backslash skips the next character, which lets \" sit inside a
    // value.
    i = 1;
    while (i < rest.size() && rest[i] != '"') {
      if (rest[i] == '\\') ++i;
      ++i;
    }
    if (i >= rest.size()) {
      malformed("unterminated value");
      break;
    }
    auto value = Unquote(rest.substr(1, i - 1));
    if (!value) {
      malformed("bad escape in value");
      break;
    }
    // Repeated keys are all kept; Lookup returns the first of them.
    pairs_.emplace_back(std::string(key), std::move(*value));
    rest.remove_prefix(i + 1);
  }
}

std::optional<std::string_view> StructTag::Lookup(std::string_view key) const {
  for (const auto& [k, v] : pairs_) {
    if (k == key) return std::string_view(v);
  }
  return std::nullopt;
}

std::vector<std::string_view> StructTag::Keys() const {
  std::vector<std::string_view> keys;
  for (const auto& [k, v] : pairs_) keys.push_back(k);
  return keys;
}

// An absent key and a key with an empty value both give the empty text here; only Lookup tells
// them apart.
std::string_view StructTag::Get(std::string_view key) const { return Lookup(key).value_or(std::string_view{}); }

bool TagValue::HasOption(std::string_view option) const {
  // Without this, an empty `option` would match the empty options text.
  if (options.empty()) return false;
  std::string_view rest = options;
  for (;;) {
    const std::size_t comma = rest.find(',');
    if (core::TrimSpace(rest.substr(0, comma)) == option) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

// Splits at the first comma only: "id,omitempty,string" gives name "id" and options
// "omitempty,string", and "id" gives empty options.
TagValue SplitTagValue(std::string_view value) {
  const std::size_t comma = value.find(',');
  if (comma == std::string_view::npos) return {value, {}};
  return {value.substr(0, comma), value.substr(comma + 1)};
}

}  // namespace dz::recordio
