/*
 * Holds a JSON value that is always an object and converts it to and from text and tokens. The
 * constructor keeps only object values. FromJSON parses text, treats null as the empty map and
 * rejects other kinds with a mismatch error. The token readers copy the token's tree, and an empty
 * text read through ReadText or ReadXML gives the empty map.
 */
#include "core/types/json_object.h"

#include "core/fmt.h"
#include "core/types/json_text.h"
#include "core/types/mismatch_text.h"

namespace dz::core {

namespace {

// The reader's message without the library's bracketed prefix.
std::string ParseMessage(const nlohmann::json::exception& e) {
  std::string_view text = e.what();
  // Only a message that starts with '[' and contains "] " is cut. For example, "[x] bad" becomes
  // "bad", and any other message is kept whole.
  if (const auto end = text.find("] "); !text.empty() && text.front() == '[' && end != std::string_view::npos)
    text.remove_prefix(end + 2);
  return std::string(text);
}

}  // namespace

JsonObject::JsonObject(nlohmann::json value) {
  // A non-object leaves value_ at its default empty object, which keeps the object invariant.
  if (value.is_object()) value_ = std::move(value);
}

std::string JsonObject::ToJSON() const {
  std::string out;
  AppendJSONValue(out, value_);
  return out;
}

Status JsonObject::FromJSON(std::string_view text) {
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // Parse errors keep the map unchanged and carry the "json: " prefix.
    return Fail(Errorf("json: %s", ParseMessage(e)));
  }
  // The text "null" clears the map instead of failing.
  if (parsed.is_null()) {
    value_ = nlohmann::json::object();
    return {};
  }
  if (!parsed.is_object()) {
    // The text "[1]" gives "a list where an object was expected".
    return Fail(MismatchError(FoundJson(parsed), WithArticle(ValueTraits<JsonObject>::Noun.one)));
  }
  value_ = std::move(parsed);
  return {};
}

void ValueTraits<JsonObject>::AppendJSON(std::string& out, const JsonObject& v) { AppendJSONValue(out, v.Value()); }

Status ValueTraits<JsonObject>::ReadJSON(JsonObject& v, const JsonToken& token) {
  switch (token.kind) {
    case JsonToken::Kind::Null:
      v = JsonObject();
      return {};
    case JsonToken::Kind::Object:
      // An object token without a tree falls through to the type error.
      if (token.tree != nullptr) {
        v = JsonObject(*token.tree);
        return {};
      }
      break;
    default:
      break;
  }
  return Fail(JsonTypeError(token, Noun.one));
}

Status ValueTraits<JsonObject>::ReadYAML(JsonObject& v, const YamlToken& token) {
  switch (token.kind) {
    case YamlToken::Kind::Null:
      v = JsonObject();
      return {};
    case YamlToken::Kind::Mapping:
      if (token.tree != nullptr) {
        v = JsonObject(*token.tree);
        return {};
      }
      break;
    default:
      break;
  }
  return Fail(YamlTypeError(token, Noun.one));
}

Status ValueTraits<JsonObject>::ReadText(JsonObject& v, std::string_view text) {
  // Empty text means the empty map, where FromJSON would report a parse error.
  if (text.empty()) {
    v = JsonObject();
    return {};
  }
  return v.FromJSON(text);
}

}  // namespace dz::core
