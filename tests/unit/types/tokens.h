#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "core/types/value_traits.h"

// Readers' tokens for the value-type tests.
namespace dz::core::test_tokens {

inline JsonToken JsonNull() { return JsonToken{JsonToken::Kind::Null, false, {}, nullptr, nullptr}; }
inline JsonToken JsonBool(bool value) { return JsonToken{JsonToken::Kind::Bool, value, {}, nullptr, nullptr}; }
inline JsonToken JsonNumber(std::string_view literal) {
  return JsonToken{JsonToken::Kind::Number, false, literal, nullptr, nullptr};
}
inline JsonToken JsonString(std::string_view text) {
  return JsonToken{JsonToken::Kind::String, false, text, nullptr, nullptr};
}
// An object or array token for a tree that outlives it.
inline JsonToken JsonTree(const nlohmann::json& tree) {
  return JsonToken{tree.is_array() ? JsonToken::Kind::Array : JsonToken::Kind::Object, false, {}, &tree, nullptr};
}

inline YamlToken YamlNull() { return YamlToken{YamlToken::Kind::Null, {}, false, nullptr, nullptr}; }
inline YamlToken YamlPlain(std::string_view text) {
  return YamlToken{YamlToken::Kind::Scalar, text, false, nullptr, nullptr};
}
inline YamlToken YamlQuoted(std::string_view text) {
  return YamlToken{YamlToken::Kind::Scalar, text, true, nullptr, nullptr};
}
// A mapping or sequence token for a tree that outlives it.
inline YamlToken YamlTree(const nlohmann::json& tree) {
  return YamlToken{tree.is_array() ? YamlToken::Kind::Sequence : YamlToken::Kind::Mapping, {}, false, &tree, nullptr};
}

}  // namespace dz::core::test_tokens
