#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "core/types/value_traits.h"

namespace dz::client {

// Parses one JSON value (white space around it allowed, nothing else); fails with the parser's
// complaint.
core::Result<nlohmann::json> ParseJsonValue(std::string_view text);

// The member of an object named `key`: the exact name first, else the first name that is equal
// without regard to ASCII case; null when there is none.
const nlohmann::json* FindMember(const nlohmann::json& object, std::string_view key);

// Reads the text member `key` into `out`: an absent member or null leaves `out` as it was; a
// value of another kind fails with "cannot unmarshal <kind> into <key> of type string".
core::Status ReadTextMember(const nlohmann::json& object, std::string_view key, std::string& out);

// Reads the member `key` into a value type through its JSON reader; an absent member leaves `v`
// as it was.
template <core::ValueType T>
core::Status ReadValueMember(const nlohmann::json& object, std::string_view key, T& v);

// The JSON kind word of a value as decoding errors name it ("object", "array", "number", ...).
std::string_view JsonKindName(const nlohmann::json& value);

// The token a value type's JSON reader takes; `storage` keeps the text of a number alive.
core::JsonToken TokenOf(const nlohmann::json& value, std::string& storage);

template <core::ValueType T>
core::Status ReadValueMember(const nlohmann::json& object, std::string_view key, T& v) {
  const nlohmann::json* member = FindMember(object, key);
  if (!member) return {};
  std::string storage;
  return core::ValueTraits<T>::ReadJSON(v, TokenOf(*member, storage));
}

}  // namespace dz::client
