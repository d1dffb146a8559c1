#pragma once

// The recorded results of a service booked on an assignment.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "core/types/value_traits.h"
#include "model/database_value.h"

namespace dz::model {

// A map from a result field's identifier to its recorded value (any JSON value), keys in ascending
// order.
class ResultsMap {
 public:
  // The type name printed by %T.
  static constexpr std::string_view TypeName = "model.ResultsMap";

  // The empty map.
  ResultsMap() = default;
  // The entries of a JSON object; any other value gives the empty map.
  explicit ResultsMap(nlohmann::json object);
  // The entries of a decoded JSON object with every number as a 64-bit float; any other value
  // gives the empty map.
  static ResultsMap FromJSONObject(nlohmann::json object);

  // The entries as a JSON object.
  const nlohmann::json& Entries() const { return entries_; }
  // The entry under `key`, or nullptr.
  const nlohmann::json* Find(std::string_view key) const;
  // Sets the entry under `key`.
  void Set(const std::string& key, nlohmann::json value) { entries_[key] = std::move(value); }
  // Whether the map has no entries.
  bool IsEmpty() const { return entries_.empty(); }
  // The number of entries.
  std::size_t size() const { return entries_.size(); }

  // The text form: "{}" for the empty map, else the compact JSON of the entries.
  std::string String() const;
  // Reads the text form: trimmed, empty or "null" give the empty map; a JSON object gives its
  // entries (numbers as 64-bit floats); a JSON string holding the text form, wrapped any number of
  // times, is unwrapped. On error the map stays as it was.
  core::Status FromText(std::string_view text);
  // The XML children: one Field element with Name and Value (the value's default text) per entry.
  nlohmann::json XMLTree() const;
  // Reads the XML children: each Field with a non-empty Name adds the text of its Value.
  void FromXMLTree(const nlohmann::json& tree);

  // The database form: the text form.
  std::string Value() const { return String(); }
  // Reads the database form: none gives the empty map, a text or bytes the text form; any other
  // value fails with "cannot scan type <type> into ResultsMap".
  core::Status Scan(const DatabaseValue& value);

  // Maps are equal when their entries are.
  friend bool operator==(const ResultsMap&, const ResultsMap&) = default;

 private:
  nlohmann::json entries_ = nlohmann::json::object();
};

}  // namespace dz::model

// ResultsMap in every record format: a JSON object, a YAML mapping, Field elements in XML, the
// text form in TOML and cells.
template <>
struct dz::core::ValueTraits<dz::model::ResultsMap> {
  using T = dz::model::ResultsMap;
  static constexpr std::string_view Name = T::TypeName;
  static constexpr ValueNoun Noun{"result set", "result sets"};
  static std::string Text(const T& v) { return v.String(); }
  static void AppendJSON(std::string& out, const T& v);
  static nlohmann::json YAML(const T& v) { return v.Entries(); }
  static std::string XML(const T& v) { return v.String(); }
  static nlohmann::json XMLTree(const T& v) { return v.XMLTree(); }
  static Status ReadJSON(T& v, const JsonToken& token);
  static Status ReadYAML(T& v, const YamlToken& token);
  static Status ReadXML(T& v, std::string_view text) { return ReadText(v, text); }
  static Status ReadXMLTree(T& v, const nlohmann::json& tree) {
    v.FromXMLTree(tree);
    return {};
  }
  static Status ReadText(T& v, std::string_view text) { return v.FromText(text); }
  static bool IsEmpty(const T& v) { return v.IsEmpty(); }
};
