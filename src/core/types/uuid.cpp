/*
 * Converts UUIDs to and from text and creates random ones. String and ParseUUID share
 * kByteOffsets, so writing and reading agree on where each byte's digits sit. ParseUUID first
 * trims the braced and URN forms to 36 characters, so they reach the same hyphen check and digit
 * loop as the canonical form. Every ValueTraits reader ends in ReadText, except that JSON null, an
 * empty JSON string and YAML null reset the value to the nil UUID.
 */
#include "core/types/uuid.h"

#include <cstdio>

#include "core/crypto.h"
#include "core/fmt.h"
#include "core/hex.h"
#include "core/process_exit.h"
#include "core/unicode.h"

namespace dz::core {

namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";
// Where the two hexadecimal digits of each byte start in the canonical text.
constexpr std::array<std::size_t, 16> kByteOffsets = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};

// The byte of two hexadecimal digits; absent when either is no digit.
std::optional<std::uint8_t> HexByte(char high, char low) {
  const int h = HexDigitValue(high);
  const int l = HexDigitValue(low);
  if (h < 0 || l < 0) return std::nullopt;
  // The high digit goes to the upper nibble: digit values 10 and 11 give 10 << 4 | 11 = 0xAB.
  return static_cast<std::uint8_t>(h << 4 | l);
}

Error InvalidFormat() { return NewError("invalid UUID format"); }

}  // namespace

std::string UUID::String() const {
  // The text starts as all hyphens, so only the 32 digit slots are written and the four separators
  // are already in place.
  std::string text(36, '-');
  for (std::size_t i = 0; i < 16; ++i) {
    text[kByteOffsets[i]] = kHexDigits[bytes_[i] >> 4];
    text[kByteOffsets[i] + 1] = kHexDigits[bytes_[i] & 15];
  }
  return text;
}

bool UUID::IsEmpty() const { return *this == UUID(); }

void UUID::Ensure() {
  if (IsEmpty()) *this = NewUUID();
}

UUID NewUUID() {
  std::array<std::uint8_t, 16> bytes{};
  RandomBytes(bytes);
  // Keeps the low nibble and sets the version nibble to 4: 0xF3 becomes 0x43.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  // Keeps the six low bits and forces the top two to binary 10: 0xFF becomes 0xBF, and 0x00
  // becomes 0x80.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return UUID(bytes);
}

// The ten characters are the first eight digits, the first hyphen and one more digit.
std::string NewID() { return NewUUID().String().substr(0, 10); }

Result<UUID> ParseUUID(std::string_view text) {
  std::array<std::uint8_t, 16> bytes{};
  // The length alone picks the form: 32 bare digits, 36 canonical, 38 braced, or 45 with the
  // nine-character prefix. The last two are trimmed to 36 and fall through to the canonical check.
  switch (text.size()) {
    case 32:
      for (std::size_t i = 0; i < 16; ++i) {
        const auto b = HexByte(text[2 * i], text[2 * i + 1]);
        if (!b) return Fail(InvalidFormat());
        bytes[i] = *b;
      }
      return UUID(bytes);
    case 36:
      break;
    case 38:
      if (text.front() != '{' || text.back() != '}') return Fail(InvalidFormat());
      text = text.substr(1, 36);
      break;
    case 45:
      if (!EqualFoldAscii(text.substr(0, 9), "urn:uuid:"))
        return Fail(Errorf("invalid urn prefix: %q", text.substr(0, 9)));
      text.remove_prefix(9);
      break;
    default:
      return Fail(Errorf("invalid UUID length: %d", text.size()));
  }
  // The digit loop skips the hyphen positions, so without this check any character there would be
  // accepted.
  if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return Fail(InvalidFormat());
  for (std::size_t i = 0; i < 16; ++i) {
    const auto b = HexByte(text[kByteOffsets[i]], text[kByteOffsets[i] + 1]);
    if (!b) return Fail(InvalidFormat());
    bytes[i] = *b;
  }
  return UUID(bytes);
}

UUID MustParseUUID(std::string_view text) {
  auto id = ParseUUID(text);
  if (id) return *id;
  const std::string line = Sprintf("MustParseUUID(%q): %v\n", text, id.error());
  std::fwrite(line.data(), 1, line.size(), stderr);
  Exit(1);
}

std::optional<UUID> ParseUUIDOrNil(const std::optional<std::string>& text) {
  // An empty text counts as absent rather than as a failure, and parse errors are dropped instead
  // of reported.
  if (!text || text->empty()) return std::nullopt;
  auto id = ParseUUID(*text);
  if (!id) return std::nullopt;
  return *id;
}

// Two absent values compare unequal.
bool CompareUUIDs(const std::optional<UUID>& a, const std::optional<UUID>& b) { return a && b && a->Equal(*b); }

std::optional<std::string> StringPtr(const std::optional<UUID>& id) {
  if (!id) return std::nullopt;
  return id->String();
}

void ValueTraits<UUID>::AppendJSON(std::string& out, const UUID& v) {
  out.push_back('"');
  out += v.String();
  out.push_back('"');
}

Status ValueTraits<UUID>::ReadJSON(UUID& v, const JsonToken& token) {
  switch (token.kind) {
    case JsonToken::Kind::Null:
      v = UUID();
      return {};
    case JsonToken::Kind::String:
      // An empty JSON string reads as the nil UUID, while an empty YAML scalar reaches ParseUUID
      // and fails on its length.
      if (token.text.empty()) {
        v = UUID();
        return {};
      }
      return ReadText(v, token.text);
    default:
      return Fail(JsonTypeError(token, Noun.one));
  }
}

Status ValueTraits<UUID>::ReadYAML(UUID& v, const YamlToken& token) {
  switch (token.kind) {
    case YamlToken::Kind::Null:
      v = UUID();
      return {};
    case YamlToken::Kind::Scalar:
      return ReadText(v, token.text);
    default:
      return Fail(YamlTypeError(token, Noun.one));
  }
}

Status ValueTraits<UUID>::ReadText(UUID& v, std::string_view text) {
  auto id = ParseUUID(text);
  if (!id) return Fail(id.error());
  v = *id;
  return {};
}

}  // namespace dz::core
