/*
 * Encodes and decodes Base64 for the Base64, ByteArray and Challenge types, and reads and writes
 * them as JSON, YAML, XML and text. A Base64 value keeps its text unchecked and decodes only when
 * asked. Byte lists hold raw bytes and become Base64 only when written. Their readers decode at
 * once, so bad Base64 fails while reading. ByteListTraits is instantiated here for ByteArray and
 * Challenge, matching the extern declarations in the header.
 */
#include "core/types/byte_text.h"

#include "core/base64.h"
#include "core/fmt.h"
#include "core/types/is_empty.h"
#include "core/types/json_text.h"

namespace dz::core {

Result<std::string> Base64::DecodeToString() const {
  auto bytes = Base64Decode(text_);
  // The decoder's error gains a "base64: " prefix here, whereas NewByteArrayFromBase64 passes it
  // on unwrapped.
  if (!bytes) return Fail(Errorf("base64: %w", bytes.error()));
  return std::move(*bytes);
}

Result<ByteArray> Base64::DecodeToByteArray() const {
  auto bytes = DecodeToString();
  if (!bytes) return Fail(bytes.error());
  // The result is built from decoded bytes, so it is always a set list (IsNull false), even when
  // it holds no bytes.
  return ByteArray(std::move(*bytes));
}

Base64 ByteArray::ToBase64() const { return Base64(Base64Encode(bytes_)); }

Base64 NewBase64FromByteArray(const ByteArray& bytes) { return bytes.ToBase64(); }

Result<ByteArray> NewByteArrayFromBase64(std::string_view text) {
  auto bytes = Base64Decode(text);
  if (!bytes) return Fail(bytes.error());
  return ByteArray(std::move(*bytes));
}

void ValueTraits<Base64>::AppendJSON(std::string& out, const Base64& v) { AppendJSONString(out, v.String()); }

Status ValueTraits<Base64>::ReadJSON(Base64& v, const JsonToken& token) {
  switch (token.kind) {
    case JsonToken::Kind::Null:
      // JSON null leaves a Base64 as it was, while byte lists below reset to never-set on null.
      return {};
    case JsonToken::Kind::String:
      return ReadText(v, token.text);
    default:
      return Fail(JsonTypeError(token, Noun.one));
  }
}

Status ValueTraits<Base64>::ReadYAML(Base64& v, const YamlToken& token) {
  switch (token.kind) {
    case YamlToken::Kind::Null:
      return {};
    case YamlToken::Kind::Scalar:
      return ReadText(v, token.text);
    default:
      return Fail(YamlTypeError(token, Noun.one));
  }
}

Status ValueTraits<Base64>::ReadText(Base64& v, std::string_view text) {
  // The text is stored without any check that it is Base64; a bad text fails only later, in
  // DecodeToString.
  v = Base64(std::string(text));
  return {};
}

bool ValueTraits<Base64>::IsEmpty(const Base64& v) { return IsEmptyText(v.String()); }

template <class T>
void ByteListTraits<T>::AppendJSON(std::string& out, const T& v) {
  // A never-set list writes null, so ReadJSON turns it back into a never-set list. A set list,
  // even one with no bytes, is written as its Base64 text.
  if (v.IsNull()) {
    out += "null";
    return;
  }
  AppendJSONString(out, v.ToBase64().String());
}

template <class T>
Status ByteListTraits<T>::ReadJSON(T& v, const JsonToken& token) {
  switch (token.kind) {
    case JsonToken::Kind::Null:
      // Null resets to a default T, so a never-set list stays apart from one read from a string.
      v = T();
      return {};
    case JsonToken::Kind::String:
      return ReadText(v, token.text);
    default:
      return Fail(JsonTypeError(token, Noun.one));
  }
}

template <class T>
Status ByteListTraits<T>::ReadYAML(T& v, const YamlToken& token) {
  switch (token.kind) {
    case YamlToken::Kind::Null:
      v = T();
      return {};
    case YamlToken::Kind::Scalar:
      return ReadText(v, token.text);
    default:
      return Fail(YamlTypeError(token, Noun.one));
  }
}

template <class T>
Status ByteListTraits<T>::ReadText(T& v, std::string_view text) {
  // v is assigned only after decoding succeeds, so bad Base64 leaves the old bytes in place.
  auto bytes = Base64Decode(text);
  if (!bytes) return Fail(bytes.error());
  v = T(std::move(*bytes));
  return {};
}

template struct ByteListTraits<ByteArray>;
template struct ByteListTraits<Challenge>;

}  // namespace dz::core
