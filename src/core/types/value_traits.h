#pragma once

#include <concepts>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "core/types/mismatch_text.h"

namespace dz::core {

// A JSON value as a reader hands it to a value type: scalars as text, and
// objects/arrays as a built tree (only built when the target asks for one).
struct JsonToken {
  // The JSON kinds.
  using Kind = JsonKind;
  // The token's kind.
  Kind kind = Kind::Null;
  // The value of a Bool token.
  bool boolean = false;
  // The literal of a Number token, or the decoded text of a String token.
  std::string_view text;
  // The whole value of an Object or Array token.
  const nlohmann::json* tree = nullptr;
  // Where the value was found, when the reader knows it (a member of a record).
  const ValuePlace* place = nullptr;
};

// A YAML node as a reader hands it to a value type.
struct YamlToken {
  // Null is an absent/`~`/`null` plain scalar; Scalar is any other scalar; Mapping and Sequence carry a tree.
  enum class Kind { Null, Scalar, Mapping, Sequence };
  // The node's kind.
  Kind kind = Kind::Null;
  // The scalar's text as written (unquoted).
  std::string_view text;
  // Whether the scalar was written quoted (so "true" in quotes is a text, not a boolean).
  bool quoted = false;
  // The whole value of a Mapping or Sequence, converted to JSON values.
  const nlohmann::json* tree = nullptr;
  // Where the node was found, when the reader knows it (a member of a record).
  const ValuePlace* place = nullptr;
};

// ValueTraits<T> plugs a value type (Time, Currency, UUID, ...) into every record format.
// Each value type specialises it next to its own declaration. A specialisation has:
//
//   static constexpr std::string_view Name;                 // the name %T prints, e.g. "types.Time"
//   static constexpr ValueNoun Noun;                        // the value in words, e.g. "point in time"
//   static std::string Text(const T&);                      // plain text form (TOML, query values)
//   static void AppendJSON(std::string& out, const T&);     // the JSON value, appended as bytes
//   static nlohmann::json YAML(const T&);                   // the YAML value (scalar or mapping) to emit
//   static std::string XML(const T&);                       // the character data of its XML element
//   static Status ReadJSON(T&, const JsonToken&);           // JSON reading, null rules included
//   static Status ReadYAML(T&, const YamlToken&);           // YAML reading
//   static Status ReadXML(T&, std::string_view);            // XML character data reading
//   static Status ReadText(T&, std::string_view);           // text reading (cells, CSV, query values)
//   static bool IsEmpty(const T&);                          // the emptiness test
//
// and may have:
//
//   static nlohmann::json XMLTree(const T&);                // child elements instead of character data
//   static Status ReadXMLTree(T&, const nlohmann::json&);   // reads those child elements back
//   static nlohmann::json TOML(const T&);                   // a TOML value that is no text (a number)
//
// Console forms and CSV/XLSX cells show a value type by its own String() (which differs from
// Text only for CurrencyDE: decimal comma on the console, point in the text form).
// The record writers and readers find value types through this trait only.
template <class T>
struct ValueTraits;

// Whether T is a value type with a ValueTraits specialisation.
template <class T>
concept ValueType = requires(const T& v, T& m, std::string& out) {
  { ValueTraits<T>::Name } -> std::convertible_to<std::string_view>;
  { ValueTraits<T>::Noun } -> std::convertible_to<ValueNoun>;
  { ValueTraits<T>::Text(v) } -> std::convertible_to<std::string>;
  ValueTraits<T>::AppendJSON(out, v);
  { ValueTraits<T>::YAML(v) } -> std::convertible_to<nlohmann::json>;
  { ValueTraits<T>::XML(v) } -> std::convertible_to<std::string>;
  { ValueTraits<T>::ReadJSON(m, JsonToken{}) } -> std::same_as<Status>;
  { ValueTraits<T>::ReadYAML(m, YamlToken{}) } -> std::same_as<Status>;
  { ValueTraits<T>::ReadXML(m, std::string_view{}) } -> std::same_as<Status>;
  { ValueTraits<T>::ReadText(m, std::string_view{}) } -> std::same_as<Status>;
  { ValueTraits<T>::IsEmpty(v) } -> std::same_as<bool>;
};

// The reader error for a JSON value of a kind the target cannot take, naming the target by `kind`
// (a value noun's singular) at the token's place: "the number 5 where the point in time member
// birthday of a partner was expected".
Error JsonTypeError(const JsonToken& token, std::string_view kind);

// What a YAML reader found, in words: "null", "true or false", "the number 12", "a text", "a
// mapping" or "a list" (a scalar by the tag it resolves to).
std::string FoundYaml(const YamlToken& token);

// The reader error for a YAML node of a kind the target cannot take, worded as JsonTypeError
// words it: "a mapping where a text was expected".
Error YamlTypeError(const YamlToken& token, std::string_view kind);

}  // namespace dz::core
