/*
 * Builds the texts of decoding errors from small phrases. WithArticle adds "a" or "an", FoundJson
 * puts a found value into words and Expected asks a ValuePlace for the expected words, if one is
 * given. The error builders join these into one message with Errorf.
 */
#include "core/types/mismatch_text.h"

#include <utility>

#include "core/fmt.h"
#include "core/terminal_text.h"

namespace dz::core {

std::string WithArticle(std::string_view phrase) {
  // A truth value in words takes no article.
  if (phrase == kTrueOrFalse) return std::string(phrase);
  constexpr std::string_view kVowels = "aeiouAEIOU";
  // The article depends only on the first character: "an object", "a partner". An empty phrase
  // gives "a ".
  const bool vowel = !phrase.empty() && kVowels.find(phrase.front()) != std::string_view::npos;
  return std::string(vowel ? "an " : "a ") + std::string(phrase);
}

std::string MemberExpected(std::string_view kind, std::string_view member, std::string_view record, bool inElement) {
  // In an element, the kind gets its own article. Otherwise the kind follows "the" and only the
  // record gets an article.
  if (inElement) return Sprintf("%s in member %s of %s", WithArticle(kind), member, WithArticle(record));
  return Sprintf("the %s member %s of %s", kind, member, WithArticle(record));
}

std::string Expected(std::string_view kind, const ValuePlace* place) {
  // Without a place, the kind just gets its article: "a point in time".
  return place ? place->Expected(kind) : WithArticle(kind);
}

std::string FoundJson(JsonKind kind, std::string_view numberLiteral) {
  switch (kind) {
    case JsonKind::Null:
      return "null";
    case JsonKind::Bool:
      return std::string(kTrueOrFalse);
    case JsonKind::Number:
      // Long literals are cut to kNumberCharacters by Abbreviate.
      return numberLiteral.empty() ? "a number" : "the number " + Abbreviate(numberLiteral, kNumberCharacters);
    case JsonKind::String:
      return "a text";
    case JsonKind::Object:
      return "an object";
    case JsonKind::Array:
      return "a list";
  }
  // Every enumerator returns above, so this is reached only by a value outside the enum.
  std::unreachable();
}

std::string FoundJson(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
    // A discarded value is described as null.
    case nlohmann::json::value_t::discarded:
      return FoundJson(JsonKind::Null);
    case nlohmann::json::value_t::boolean:
      return FoundJson(JsonKind::Bool);
    case nlohmann::json::value_t::string:
      return FoundJson(JsonKind::String);
    case nlohmann::json::value_t::object:
      return FoundJson(JsonKind::Object);
    case nlohmann::json::value_t::array:
    // Binary data is described as a list.
    case nlohmann::json::value_t::binary:
      return FoundJson(JsonKind::Array);
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      // dump gives the number's literal, so 1.5 reads "the number 1.5".
      return FoundJson(JsonKind::Number, value.dump());
  }
  std::unreachable();
}

Error MismatchError(std::string_view found, std::string_view expected) {
  return Errorf("%s where %s was expected", found, expected);
}

Error UnknownMemberError(std::string_view key, std::string_view record) {
  constexpr std::size_t kKeyCharacters = 200;
  // The key is cut to 200 characters before it is quoted.
  return Errorf("%s has no member %q", WithArticle(record), Abbreviate(key, kKeyCharacters));
}

Error UnreadableTextError(std::string_view text, std::string_view kind) {
  return Errorf("%q does not read as %s", text, WithArticle(kind));
}

Error OutOfRangeError(std::string_view text, std::string_view kind, const ValuePlace* place) {
  return Errorf("%q is out of range for %s", text, Expected(kind, place));
}

}  // namespace dz::core
