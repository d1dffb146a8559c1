#include "core/types/value_traits.h"

#include "core/fmt.h"
#include "core/types/yaml_scalar.h"

namespace dz::core {

namespace {

std::string_view JsonKindName(JsonToken::Kind kind) {
  switch (kind) {
    case JsonToken::Kind::Null:
      return "null";
    case JsonToken::Kind::Bool:
      return "bool";
    case JsonToken::Kind::Number:
      return "number";
    case JsonToken::Kind::String:
      return "string";
    case JsonToken::Kind::Object:
      return "object";
    case JsonToken::Kind::Array:
      return "array";
  }
  return "value";
}

}  // namespace

Error JsonTypeError(const JsonToken& token, std::string_view typeName) {
  return Errorf("json: cannot unmarshal %s into Go value of type %s", JsonKindName(token.kind), typeName);
}

Error YamlTypeError(const YamlToken& token, std::string_view typeName) {
  if (token.kind == YamlToken::Kind::Scalar)
    return Errorf("yaml: cannot unmarshal %s `%s` into %s", YamlTag(token), token.text, typeName);
  return Errorf("yaml: cannot unmarshal %s into %s", YamlTag(token), typeName);
}

}  // namespace dz::core
