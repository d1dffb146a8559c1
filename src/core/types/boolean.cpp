/*
 * Parses booleans from free text, JSON and YAML for Bool10 and BoolJN through one pair of word
 * lists. Text is lowered and trimmed, then matched exactly; nulls read as false, real booleans are
 * taken as they are, and other token kinds are type errors. The two types differ only for YAML
 * scalars, where the word lists and YAML's own reading are tried in opposite order.
 */
#include "core/types/boolean.h"

#include <array>

#include "core/fmt.h"
#include "core/types/yaml_scalar.h"
#include "core/unicode.h"

namespace dz::core {

namespace {

constexpr std::array<std::string_view, 10> kTrueWords = {"1",  "t",   "j",    "y",      "x",
                                                         "ja", "yes", "true", "jawoll", "natürlich"};
// The empty word is false, so blank or all-space text reads false instead of failing.
constexpr std::array<std::string_view, 9> kFalseWords = {"", "0", "f", "n", "no", "nö", "nein", "false", "never"};

template <class T>
Status StoreParsed(T& v, std::string_view text) {
  // On a parse error v is left unchanged.
  auto parsed = ParseBool(text);
  if (!parsed) return Fail(parsed.error());
  v.FromBool(*parsed);
  return {};
}

}  // namespace

Result<bool> ParseBool(std::string_view text) {
  const std::string lowered = ToLower(text);
  // " Yes " becomes "yes" and reads true; "maybe" fails, and the error quotes the lowered, trimmed
  // word.
  const std::string_view word = TrimSpace(lowered);
  for (const auto candidate : kTrueWords)
    if (word == candidate) return true;
  for (const auto candidate : kFalseWords)
    if (word == candidate) return false;
  return Fail(Errorf("invalid Bool value %q", word));
}

std::optional<Bool10> ToBool10Ptr(const std::optional<bool>& value) {
  if (!value) return std::nullopt;
  return Bool10(*value);
}

Status ValueTraits<Bool10>::ReadJSON(Bool10& v, const JsonToken& token) {
  switch (token.kind) {
    case JsonToken::Kind::Null:
      v.FromBool(false);
      return {};
    case JsonToken::Kind::Bool:
      v.FromBool(token.boolean);
      return {};
    case JsonToken::Kind::String:
      return StoreParsed(v, token.text);
    default:
      // A JSON number such as 1 is a type error here, though the string "1" reads true.
      return Fail(JsonTypeError(token, Noun.one));
  }
}

Status ValueTraits<Bool10>::ReadYAML(Bool10& v, const YamlToken& token) {
  switch (token.kind) {
    case YamlToken::Kind::Null:
      v.FromBool(false);
      return {};
    case YamlToken::Kind::Scalar:
      // YAML's own reading decides first; only a scalar it does not read as a boolean goes to the
      // word lists.
      if (const auto value = YamlBool(token)) {
        v.FromBool(*value);
        return {};
      }
      return StoreParsed(v, token.text);
    default:
      return Fail(YamlTypeError(token, Noun.one));
  }
}

Status ValueTraits<Bool10>::ReadText(Bool10& v, std::string_view text) { return StoreParsed(v, text); }

Status ValueTraits<BoolJN>::ReadJSON(BoolJN& v, const JsonToken& token) {
  switch (token.kind) {
    case JsonToken::Kind::Null:
      v.FromBool(false);
      return {};
    case JsonToken::Kind::String:
      return StoreParsed(v, token.text);
    case JsonToken::Kind::Bool:
      v.FromBool(token.boolean);
      return {};
    default:
      return Fail(JsonTypeError(token, Noun.one));
  }
}

Status ValueTraits<BoolJN>::ReadYAML(BoolJN& v, const YamlToken& token) {
  switch (token.kind) {
    case YamlToken::Kind::Null:
      v.FromBool(false);
      return {};
    case YamlToken::Kind::Scalar: {
      auto parsed = ParseBool(token.text);
      if (parsed) {
        v.FromBool(*parsed);
        return {};
      }
      if (const auto value = YamlBool(token)) {
        v.FromBool(*value);
        return {};
      }
      // Here the word lists decide first; when neither reads the scalar, the word-list error is
      // reported.
      return Fail(parsed.error());
    }
    default:
      return Fail(YamlTypeError(token, Noun.one));
  }
}

Status ValueTraits<BoolJN>::ReadText(BoolJN& v, std::string_view text) { return StoreParsed(v, text); }

}  // namespace dz::core
