#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/types/value_traits.h"

namespace dz::core {

// A map from text to any JSON value (texts, numbers, booleans, null, lists and nested maps),
// written with its keys in ascending order.
class JsonObject {
 public:
  // The type name printed by %T.
  static constexpr std::string_view TypeName = "types.JsonObject";

  // The empty map.
  JsonObject() = default;
  // The map of a JSON object value; any other value gives the empty map.
  explicit JsonObject(nlohmann::json value);

  // The map as a JSON value (always an object).
  const nlohmann::json& Value() const { return value_; }
  // The map for changing in place.
  nlohmann::json& Value() { return value_; }
  // The compact JSON text of the map, keys ascending.
  std::string ToJSON() const;
  // The compact JSON text of the map.
  std::string String() const { return ToJSON(); }
  // Reads a JSON object (or null, the empty map) and, on success only, replaces the whole map;
  // on error the map stays as it was.
  Status FromJSON(std::string_view text);
  // Whether the map has no entries.
  bool IsEmpty() const { return value_.empty(); }
  // Maps compare by their entries.
  friend bool operator==(const JsonObject&, const JsonObject&) = default;

 private:
  nlohmann::json value_ = nlohmann::json::object();
};

// JsonObject: a JSON object in JSON, a mapping in YAML, its JSON text in XML and the text form.
template <>
struct ValueTraits<JsonObject> {
  static constexpr std::string_view Name = JsonObject::TypeName;
  static constexpr ValueNoun Noun{"object", "objects"};
  static std::string Text(const JsonObject& v) { return v.ToJSON(); }
  static void AppendJSON(std::string& out, const JsonObject& v);
  static nlohmann::json YAML(const JsonObject& v) { return v.Value(); }
  static std::string XML(const JsonObject& v) { return v.ToJSON(); }
  static Status ReadJSON(JsonObject& v, const JsonToken& token);
  static Status ReadYAML(JsonObject& v, const YamlToken& token);
  static Status ReadXML(JsonObject& v, std::string_view text) { return ReadText(v, text); }
  static Status ReadText(JsonObject& v, std::string_view text);
  static bool IsEmpty(const JsonObject& v) { return v.IsEmpty(); }
};

}  // namespace dz::core
