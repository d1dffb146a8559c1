#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/types/value_traits.h"

namespace dz::core {

// A 16-byte identifier (RFC 4122) with the canonical lower-case text
// xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx. The nil UUID (all bytes zero) counts as empty.
class UUID {
 public:
  // The type name printed by %T.
  static constexpr std::string_view TypeName = "types.UUID";

  // The nil UUID.
  constexpr UUID() = default;
  // The UUID of these 16 bytes.
  explicit constexpr UUID(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

  // The canonical text: 36 characters, lower-case hexadecimal digits in groups 8-4-4-4-12.
  std::string String() const;
  // The canonical text with the prefix "urn:uuid:".
  std::string URN() const { return "urn:uuid:" + String(); }
  // A copy of the 16 bytes.
  std::array<std::uint8_t, 16> Bytes() const { return bytes_; }
  // The version number (4 for random UUIDs).
  int Version() const { return bytes_[6] >> 4; }
  // The variant bits of byte 8 as the top three bits (0b100 or 0b101 for RFC 4122 UUIDs).
  int Variant() const { return bytes_[8] >> 5; }
  // Whether both hold the same 16 bytes.
  bool Equal(const UUID& other) const { return bytes_ == other.bytes_; }
  // Whether all 16 bytes are zero.
  bool IsEmpty() const;
  // Stores a new random UUID when this one is empty.
  void Ensure();

  // UUIDs compare and order by their bytes.
  friend auto operator<=>(const UUID&, const UUID&) = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

// A new random UUID (version 4) from the cryptographic random source.
UUID NewUUID();
// The first ten characters of the canonical text of a new random UUID ("1a2b3c4d-5").
std::string NewID();
// The nil UUID.
constexpr UUID NilUUID() { return UUID(); }
// Reads a UUID in canonical form (any case), in braces, with the prefix "urn:uuid:", or as
// 32 hexadecimal digits. Fails with "invalid UUID length: %d", "invalid urn prefix: %q" or
// "invalid UUID format".
Result<UUID> ParseUUID(std::string_view text);
// ParseUUID of a text the caller knows to be an identifier; any other text ends the program.
UUID MustParseUUID(std::string_view text);
// The UUID of a present, parsable text; absent for an absent, empty or unparsable text.
std::optional<UUID> ParseUUIDOrNil(const std::optional<std::string>& text);
// Whether both are present and equal.
bool CompareUUIDs(const std::optional<UUID>& a, const std::optional<UUID>& b);
// The canonical text of a present UUID; absent stays absent.
std::optional<std::string> StringPtr(const std::optional<UUID>& id);

// UUID in every record format: its canonical text.
template <>
struct ValueTraits<UUID> {
  static constexpr std::string_view Name = UUID::TypeName;
  static constexpr ValueNoun Noun{"identifier", "identifiers"};
  static std::string Text(const UUID& v) { return v.String(); }
  static void AppendJSON(std::string& out, const UUID& v);
  static nlohmann::json YAML(const UUID& v) { return v.String(); }
  static std::string XML(const UUID& v) { return v.String(); }
  static Status ReadJSON(UUID& v, const JsonToken& token);
  static Status ReadYAML(UUID& v, const YamlToken& token);
  static Status ReadXML(UUID& v, std::string_view text) { return ReadText(v, text); }
  static Status ReadText(UUID& v, std::string_view text);
  static bool IsEmpty(const UUID& v) { return v.IsEmpty(); }
};

}  // namespace dz::core
