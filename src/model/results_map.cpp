/*
 * Keeps a result set as a JSON object and reads it from text, JSON and YAML tokens, XML trees and
 * database values. Text, JSON strings and database values go through FromText, which unwraps
 * string layers and then calls FromJSONObject, turning every integer into a 64-bit float. A YAML
 * mapping goes through the constructor without that conversion, and XML values come back as
 * strings.
 */
#include "model/results_map.h"

#include <vector>

#include "core/fmt.h"
#include "core/types/json_text.h"
#include "core/types/mismatch_text.h"
#include "core/unicode.h"
#include "recordio/field_paths.h"
#include "recordio/json_reader.h"

namespace dz::model {
namespace {

// Turns every number inside `value` into a 64-bit float, as a generic map holds JSON numbers.
void NumbersAsFloats(nlohmann::json& value) {
  // An explicit stack stands in for recursion, so deep nesting does not deepen the call stack;
  // pointers stay valid because only leaf values are rewritten. For example, {"a":[1,2.5]} becomes
  // {"a":[1.0,2.5]}.
  std::vector<nlohmann::json*> pending = {&value};
  while (!pending.empty()) {
    nlohmann::json* v = pending.back();
    pending.pop_back();
    if (v->is_number_integer()) {
      *v = v->get<double>();
    } else if (v->is_structured()) {
      for (auto& item : *v) pending.push_back(&item);
    }
  }
}

// The text of one child element in an XML tree (a list of repeated elements takes its first).
std::string ChildText(const nlohmann::json& element, std::string_view name) {
  const auto it = element.find(name);
  if (it == element.end()) return {};
  // An empty list is kept as the list itself and so yields empty text, as any non-string child
  // does.
  const nlohmann::json& child = it->is_array() ? (it->empty() ? *it : it->front()) : *it;
  return child.is_string() ? child.get<std::string>() : std::string();
}

}  // namespace

ResultsMap::ResultsMap(nlohmann::json object) {
  if (object.is_object()) entries_ = std::move(object);
}

ResultsMap ResultsMap::FromJSONObject(nlohmann::json object) {
  NumbersAsFloats(object);
  return ResultsMap(std::move(object));
}

const nlohmann::json* ResultsMap::Find(std::string_view key) const {
  const auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &*it;
}

std::string ResultsMap::String() const {
  std::string out;
  core::AppendJSONValue(out, entries_);
  return out;
}

core::Status ResultsMap::FromText(std::string_view text) {
  // Each pass trims again. For example, the JSON string "{\"a\":1}" parses to the text {"a":1},
  // which the next pass reads as {"a":1.0}.
  std::string current(core::TrimSpace(text));
  while (true) {
    if (current.empty() || current == "null") {
      entries_ = nlohmann::json::object();
      return {};
    }
    nlohmann::json parsed;
    // Every failure returns before entries_ is assigned, which leaves the map unchanged on error.
    if (auto st = recordio::ReadJSONInto(recordio::MutableView(parsed), current); !st) return st;
    if (parsed.is_string()) {
      // A map sent as JSON text inside a string: read the inner text the same way.
      current = std::string(core::TrimSpace(parsed.get_ref<const std::string&>()));
      continue;
    }
    if (parsed.is_null()) {
      entries_ = nlohmann::json::object();
      return {};
    }
    // Arrays, numbers and booleans fail with a mismatch error that names what was found.
    if (!parsed.is_object()) {
      return core::Fail(
          core::MismatchError(core::FoundJson(parsed), core::WithArticle(core::ValueTraits<ResultsMap>::Noun.one)));
    }
    *this = FromJSONObject(std::move(parsed));
    return {};
  }
}

nlohmann::json ResultsMap::XMLTree() const {
  nlohmann::json fields = nlohmann::json::array();
  // items() walks the object in key order, so Field elements come out sorted by name.
  for (const auto& [key, value] : entries_.items()) {
    fields.push_back({{"Name", key}, {"Value", recordio::defaultForm(recordio::View(value))}});
  }
  nlohmann::json tree = nlohmann::json::object();
  // An empty map gives an object with no Field key rather than an empty Field list.
  if (!fields.empty()) tree["Field"] = std::move(fields);
  return tree;
}

void ResultsMap::FromXMLTree(const nlohmann::json& tree) {
  nlohmann::json entries = nlohmann::json::object();
  // A single Field arrives as an object and several arrive as an array, and both forms are read. A
  // later Field with the same Name replaces an earlier one, and a tree without Fields clears the
  // map.
  if (const auto fields = tree.find("Field"); tree.is_object() && fields != tree.end()) {
    const auto add = [&](const nlohmann::json& field) {
      if (!field.is_object()) return;
      const std::string name = ChildText(field, "Name");
      if (!name.empty()) entries[name] = ChildText(field, "Value");
    };
    if (fields->is_array()) {
      for (const auto& field : *fields) add(field);
    } else {
      add(*fields);
    }
  }
  entries_ = std::move(entries);
}

core::Status ResultsMap::Scan(const DatabaseValue& value) {
  if (std::holds_alternative<std::monostate>(value)) {
    entries_ = nlohmann::json::object();
    return {};
  }
  if (const auto* text = std::get_if<std::string>(&value)) return FromText(*text);
  // Bytes are viewed as characters of the same length and parsed like text.
  if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&value)) {
    return FromText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  }
  return core::Fail(core::Errorf("cannot scan type %s into ResultsMap", DatabaseValueTypeName(value)));
}

}  // namespace dz::model

void dz::core::ValueTraits<dz::model::ResultsMap>::AppendJSON(std::string& out, const T& v) {
  AppendJSONValue(out, v.Entries());
}

dz::core::Status dz::core::ValueTraits<dz::model::ResultsMap>::ReadJSON(T& v, const JsonToken& token) {
  // A JSON string goes through FromText, so a map stored as text inside JSON is accepted; an
  // object token without a parsed tree falls through to the type error.
  switch (token.kind) {
    case JsonToken::Kind::Null:
      v = T();
      return {};
    case JsonToken::Kind::String:
      return v.FromText(token.text);
    case JsonToken::Kind::Object:
      if (token.tree != nullptr) {
        v = T::FromJSONObject(*token.tree);
        return {};
      }
      break;
    default:
      break;
  }
  return Fail(JsonTypeError(token, Noun.one));
}

dz::core::Status dz::core::ValueTraits<dz::model::ResultsMap>::ReadYAML(T& v, const YamlToken& token) {
  switch (token.kind) {
    case YamlToken::Kind::Mapping:
      // A mapping keeps its numbers as parsed, without the float conversion; sequences and other
      // kinds clear the map without an error.
      v = T(token.tree != nullptr ? *token.tree : nlohmann::json::object());
      return {};
    case YamlToken::Kind::Scalar:
      return v.FromText(token.text);
    default:
      v = T();
      return {};
  }
}
