/*
 * Gives each history kind its name and reads a kind back from JSON, YAML, XML or plain text. JSON
 * and YAML accept only the number, while XML and text accept the name or the number through
 * ReadHistoryTypeText. The HistoryEntry description maps its members to JSON names and leaves
 * Account without tags.
 */
#include "model/history.h"

#include <array>

#include "core/unicode.h"
#include "recordio/number_text.h"

namespace dz::model {

std::string HistoryType::String() const {
  static constexpr std::array<std::string_view, 12> kNames = {
      "unknown", "create", "update",    "archive",          "unarchive", "remove",
      "restore", "delete", "set_owner", "service_complete", "message",   "status_change"};
  // Zero and any number outside 1 to 11 give "unknown"; e.g. 11 gives "status_change" and 12 gives
  // "unknown".
  if (value_ < 1 || value_ >= static_cast<std::int64_t>(kNames.size())) return "unknown";
  return std::string(kNames[static_cast<std::size_t>(value_)]);
}

}  // namespace dz::model

namespace dz::core {
namespace {

using model::HistoryType;

// The kind a cell or element text names: its number, or its name as String gives it.
Status ReadHistoryTypeText(HistoryType& v, std::string_view text) {
  const std::string_view trimmed = TrimSpace(text);
  // Names are tried first, from Create to StatusChange. "unknown" is not among them, so that text
  // falls to the number parse and fails.
  for (std::int64_t n = HistoryType::Create; n <= HistoryType::StatusChange; ++n) {
    if (HistoryType(n).String() == trimmed) {
      v = HistoryType(n);
      return {};
    }
  }
  auto number = recordio::ParseIntText(trimmed, 64);
  if (!number) return Fail(number.error());
  // Any 64-bit number is accepted, including one without a name, which then prints as "unknown".
  v = HistoryType(*number);
  return {};
}

}  // namespace

Status ValueTraits<HistoryType>::ReadJSON(T& v, const JsonToken& token) {
  // A JSON null leaves v as it was. A quoted "3" is a string token and is refused, as is a name
  // such as "create".
  if (token.kind == JsonToken::Kind::Null) return {};
  if (token.kind != JsonToken::Kind::Number) return Fail(JsonTypeError(token, Noun.one));
  auto number = recordio::ParseIntText(token.text, 64);
  if (!number) return Fail(JsonTypeError(token, Noun.one));
  v = HistoryType(*number);
  return {};
}

Status ValueTraits<HistoryType>::ReadYAML(T& v, const YamlToken& token) {
  // Unlike JSON, a YAML null resets the kind to 0.
  if (token.kind == YamlToken::Kind::Null) {
    v = HistoryType();
    return {};
  }
  // A quoted scalar is refused even when it holds digits, and a name fails the number parse.
  if (token.kind != YamlToken::Kind::Scalar || token.quoted) return Fail(YamlTypeError(token, Noun.one));
  auto number = recordio::ParseIntText(token.text, 64);
  if (!number) return Fail(YamlTypeError(token, Noun.one));
  v = HistoryType(*number);
  return {};
}

Status ValueTraits<HistoryType>::ReadXML(T& v, std::string_view text) { return ReadHistoryTypeText(v, text); }

Status ValueTraits<HistoryType>::ReadText(T& v, std::string_view text) { return ReadHistoryTypeText(v, text); }

}  // namespace dz::core

DZ_DESCRIBE_RECORD(dz::model, HistoryEntry) {
  using R = dz::model::HistoryEntry;
  b.field<&R::ID>(R"(json:"id")")
      .field<&R::EntityID>(R"(json:"entityId")")
      .field<&R::Timestamp>(R"(json:"timestamp")")
      .field<&R::EntityType>(R"(json:"entityType,omitempty")")
      .field<&R::AccountID>(R"(json:"accountId")")
      .field<&R::Account>("")
      .field<&R::Type>(R"(json:"type")")
      .field<&R::Value>(R"(json:"value,omitempty")");
}
