#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/types/value_traits.h"

namespace dz::core {

// Reads a yes/no word in English or German, after lower-casing and trimming the text.
// True: 1 t j y x ja yes true jawoll natürlich. False: the empty text, 0 f n no nö nein false never.
// Anything else fails with "invalid Bool value %q" (the lowered, trimmed text).
Result<bool> ParseBool(std::string_view text);

// A boolean written "1" or "0" in text, console and XML, and as a boolean in JSON and YAML.
class Bool10 {
 public:
  // The type name printed by %T.
  static constexpr std::string_view TypeName = "types.Bool10";
  // False.
  Bool10() = default;
  // Holds `value`.
  explicit Bool10(bool value) : value_(value) {}
  // The held boolean.
  bool ToBool() const { return value_; }
  // The held boolean, for optional members.
  std::optional<bool> ToBoolPtr() const { return value_; }
  // Stores `value`.
  void FromBool(bool value) { value_ = value; }
  // "1" for true, "0" for false.
  std::string String() const { return value_ ? "1" : "0"; }
  // Booleans compare by their value.
  friend bool operator==(const Bool10&, const Bool10&) = default;

 private:
  bool value_ = false;
};

// A boolean written "J" or "N" in every form.
class BoolJN {
 public:
  // The type name printed by %T.
  static constexpr std::string_view TypeName = "types.BoolJN";
  // False.
  BoolJN() = default;
  // Holds `value`.
  explicit BoolJN(bool value) : value_(value) {}
  // The held boolean.
  bool ToBool() const { return value_; }
  // The held boolean, for optional members.
  std::optional<bool> ToBoolPtr() const { return value_; }
  // Stores `value`.
  void FromBool(bool value) { value_ = value; }
  // "J" for true, "N" for false.
  std::string String() const { return value_ ? "J" : "N"; }
  // Booleans compare by their value.
  friend bool operator==(const BoolJN&, const BoolJN&) = default;

 private:
  bool value_ = false;
};

// A Bool10 holding a present boolean; absent stays absent.
std::optional<Bool10> ToBool10Ptr(const std::optional<bool>& value);

// Bool10: JSON and YAML booleans (boolean words also read), "1"/"0" elsewhere.
template <>
struct ValueTraits<Bool10> {
  static constexpr std::string_view Name = Bool10::TypeName;
  static constexpr ValueNoun Noun{kTrueOrFalse, "true or false values"};
  static std::string Text(const Bool10& v) { return v.String(); }
  static void AppendJSON(std::string& out, const Bool10& v) { out += v.ToBool() ? "true" : "false"; }
  static nlohmann::json YAML(const Bool10& v) { return v.ToBool(); }
  static std::string XML(const Bool10& v) { return v.String(); }
  static Status ReadJSON(Bool10& v, const JsonToken& token);
  static Status ReadYAML(Bool10& v, const YamlToken& token);
  static Status ReadXML(Bool10& v, std::string_view text) { return ReadText(v, text); }
  static Status ReadText(Bool10& v, std::string_view text);
  static bool IsEmpty(const Bool10& v) { return !v.ToBool(); }
};

// BoolJN: "J"/"N" in every form (boolean words and booleans also read).
template <>
struct ValueTraits<BoolJN> {
  static constexpr std::string_view Name = BoolJN::TypeName;
  static constexpr ValueNoun Noun{kTrueOrFalse, "true or false values"};
  static std::string Text(const BoolJN& v) { return v.String(); }
  static void AppendJSON(std::string& out, const BoolJN& v) { out += v.ToBool() ? "\"J\"" : "\"N\""; }
  static nlohmann::json YAML(const BoolJN& v) { return v.String(); }
  static std::string XML(const BoolJN& v) { return v.String(); }
  static Status ReadJSON(BoolJN& v, const JsonToken& token);
  static Status ReadYAML(BoolJN& v, const YamlToken& token);
  static Status ReadXML(BoolJN& v, std::string_view text) { return ReadText(v, text); }
  static Status ReadText(BoolJN& v, std::string_view text);
  static bool IsEmpty(const BoolJN& v) { return !v.ToBool(); }
};

}  // namespace dz::core
