/*
 * Builds the reader errors for JSON and YAML values of the wrong kind, worded through FoundJson
 * and MismatchError so that both formats read alike.
 */
#include "core/types/value_traits.h"

#include "core/types/yaml_scalar.h"

namespace dz::core {

Error JsonTypeError(const JsonToken& token, std::string_view kind) {
  // Only a number's literal is passed on, so the message can quote it.
  const std::string_view literal = token.kind == JsonKind::Number ? token.text : std::string_view();
  return MismatchError(FoundJson(token.kind, literal), Expected(kind, token.place));
}

std::string FoundYaml(const YamlToken& token) {
  switch (token.kind) {
    case YamlToken::Kind::Null:
      return FoundJson(JsonKind::Null);
    case YamlToken::Kind::Mapping:
      return "a mapping";
    case YamlToken::Kind::Sequence:
      return FoundJson(JsonKind::Array);
    case YamlToken::Kind::Scalar:
      break;
  }
  // A scalar is named by its resolved tag: plain 12 reads as a number, quoted "12" as a text.
  const std::string_view tag = YamlTag(token);
  if (tag == "!!int" || tag == "!!float") return FoundJson(JsonKind::Number, token.text);
  if (tag == "!!bool") return FoundJson(JsonKind::Bool);
  if (tag == "!!null") return FoundJson(JsonKind::Null);
  return FoundJson(JsonKind::String);
}

Error YamlTypeError(const YamlToken& token, std::string_view kind) {
  return MismatchError(FoundYaml(token), Expected(kind, token.place));
}

}  // namespace dz::core
