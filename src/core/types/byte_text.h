#pragma once

#include <string>
#include <string_view>

#include "core/types/value_traits.h"

namespace dz::core {

class ByteArray;

// A text that holds standard Base64 (RFC 4648 alphabet, padded with "=").
class Base64 {
 public:
  // The type name printed by %T.
  static constexpr std::string_view TypeName = "types.Base64";
  // The empty text.
  Base64() = default;
  // Holds `text` as it is.
  explicit Base64(std::string text) : text_(std::move(text)) {}
  // The text itself.
  const std::string& String() const { return text_; }
  // The decoded bytes as text, or "base64: %w" wrapping the decoder's error.
  Result<std::string> DecodeToString() const;
  // The decoded bytes, or "base64: %w" wrapping the decoder's error.
  Result<ByteArray> DecodeToByteArray() const;
  // Texts compare exactly.
  friend bool operator==(const Base64&, const Base64&) = default;

 private:
  std::string text_;
};

// A list of raw bytes whose text form is standard Base64; a list that was never set is kept
// apart from an empty one (null in JSON).
class ByteArray {
 public:
  // The type name printed by %T.
  static constexpr std::string_view TypeName = "types.ByteArray";
  // A list that was never set.
  ByteArray() = default;
  // A set list holding `bytes`.
  explicit ByteArray(std::string bytes) : bytes_(std::move(bytes)), set_(true) {}
  // The bytes taken as text.
  const std::string& String() const { return bytes_; }
  // The bytes.
  const std::string& Bytes() const { return bytes_; }
  // The standard Base64 text of the bytes.
  Base64 ToBase64() const;
  // Whether the list was never set.
  bool IsNull() const { return !set_; }
  // Whether the list has no bytes.
  bool IsEmpty() const { return bytes_.empty(); }
  // Lists compare by their bytes and whether they were set.
  friend bool operator==(const ByteArray&, const ByteArray&) = default;

 private:
  std::string bytes_;
  bool set_ = false;
};

// The bytes of a login challenge, as the server sends them; Base64 in JSON.
class Challenge : public ByteArray {
 public:
  // The type name printed by %T.
  static constexpr std::string_view TypeName = "types.Challenge";
  using ByteArray::ByteArray;
  // Holds the bytes of `bytes`.
  explicit Challenge(const ByteArray& bytes) : ByteArray(bytes) {}
};

// The standard Base64 text of the bytes.
Base64 NewBase64FromByteArray(const ByteArray& bytes);
// The decoded bytes of a Base64 text, or the decoder's error.
Result<ByteArray> NewByteArrayFromBase64(std::string_view text);
// The bytes of `text`.
inline ByteArray NewByteArrayFromString(std::string_view text) { return ByteArray(std::string(text)); }

// Base64 in every record format: the text itself.
template <>
struct ValueTraits<Base64> {
  static constexpr std::string_view Name = Base64::TypeName;
  static constexpr ValueNoun Noun{"Base64 text", "Base64 texts"};
  static std::string Text(const Base64& v) { return v.String(); }
  static void AppendJSON(std::string& out, const Base64& v);
  static nlohmann::json YAML(const Base64& v) { return v.String(); }
  static std::string XML(const Base64& v) { return v.String(); }
  static Status ReadJSON(Base64& v, const JsonToken& token);
  static Status ReadYAML(Base64& v, const YamlToken& token);
  static Status ReadXML(Base64& v, std::string_view text) { return ReadText(v, text); }
  static Status ReadText(Base64& v, std::string_view text);
  static bool IsEmpty(const Base64& v);
};

// Byte lists in every record format: their standard Base64 text (null in JSON when never set).
template <class T>
struct ByteListTraits {
  static constexpr std::string_view Name = T::TypeName;
  static constexpr ValueNoun Noun{"Base64 text", "Base64 texts"};
  static std::string Text(const T& v) { return v.ToBase64().String(); }
  static void AppendJSON(std::string& out, const T& v);
  static nlohmann::json YAML(const T& v) { return v.ToBase64().String(); }
  static std::string XML(const T& v) { return v.ToBase64().String(); }
  static Status ReadJSON(T& v, const JsonToken& token);
  static Status ReadYAML(T& v, const YamlToken& token);
  static Status ReadXML(T& v, std::string_view text) { return ReadText(v, text); }
  static Status ReadText(T& v, std::string_view text);
  static bool IsEmpty(const T& v) { return v.IsEmpty(); }
};

// ByteArray: Base64 text.
template <>
struct ValueTraits<ByteArray> : ByteListTraits<ByteArray> {};
// Challenge: Base64 text.
template <>
struct ValueTraits<Challenge> : ByteListTraits<Challenge> {};

extern template struct ByteListTraits<ByteArray>;
extern template struct ByteListTraits<Challenge>;

}  // namespace dz::core
