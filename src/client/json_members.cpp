/*
 * Parses JSON text and reads members of the parsed tree for value readers, with errors worded for
 * people. FindMember is the lookup under ReadTextMember and the header's ReadValueMember.
 * Mismatches are reported through MemberPlace, which names the member and the record. TokenOf
 * gives a token that can point into the JSON tree, and for numbers into the caller's `storage`, so
 * both must outlive the token.
 */
#include "client/json_members.h"

#include "core/unicode.h"

namespace dz::client {
namespace {

// The parser's message without its "[json.exception.parse_error.101] " tag.
std::string ParserComplaint(const nlohmann::json::exception& e) {
  std::string_view text = e.what();
  if (text.starts_with('[')) {
    if (const auto close = text.find("] "); close != std::string_view::npos) text.remove_prefix(close + 2);
  }
  return std::string(text);
}

}  // namespace

core::Result<nlohmann::json> ParseJsonValue(std::string_view text) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return core::Fail(core::NewError(ParserComplaint(e)));
  }
}

const nlohmann::json* FindMember(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  // The exact name wins, so an object holding both "Version" and "version" gives "version" for key
  // "version". Only when that fails does the scan take the first name that matches without regard
  // to ASCII case, in the object's iteration order.
  if (const auto it = object.find(key); it != object.end()) return &*it;
  for (const auto& [name, value] : object.items())
    if (core::EqualFoldAscii(name, key)) return &value;
  return nullptr;
}

std::string MemberPlace::Expected(std::string_view kind) const {
  return core::MemberExpected(kind, key_, record_, false);
}

core::Status RequireObject(const nlohmann::json& value, std::string_view record) {
  if (value.is_object()) return {};
  return core::Fail(core::MismatchError(core::FoundJson(value), core::WithArticle(record)));
}

core::Status ReadTextMember(const nlohmann::json& object, std::string_view record, std::string_view key,
                            std::string& out) {
  const nlohmann::json* member = FindMember(object, key);
  // A JSON null counts as absent, so `out` keeps the value it had, such as a default the caller
  // set.
  if (!member || member->is_null()) return {};
  if (!member->is_string()) {
    return core::Fail(core::MismatchError(core::FoundJson(*member), MemberPlace(key, record).Expected("text")));
  }
  out = member->get<std::string>();
  return {};
}

core::JsonToken TokenOf(const nlohmann::json& value, std::string& storage) {
  using Kind = core::JsonToken::Kind;
  core::JsonToken t;
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      t.kind = Kind::Null;
      break;
    case nlohmann::json::value_t::boolean:
      t.kind = Kind::Bool;
      t.boolean = value.get<bool>();
      break;
    case nlohmann::json::value_t::string:
      t.kind = Kind::String;
      t.text = value.get_ref<const std::string&>();
      break;
    case nlohmann::json::value_t::object:
      t.kind = Kind::Object;
      t.tree = &value;
      break;
    case nlohmann::json::value_t::array:
      t.kind = Kind::Array;
      t.tree = &value;
      break;
    // Integer, unsigned and floating values come here. They are rendered by dump() into the
    // caller's `storage`, so 42 gives "42" and 1.5 gives "1.5", and the token's text refers to
    // that string.
    default:
      t.kind = Kind::Number;
      storage = value.dump();
      t.text = storage;
      break;
  }
  return t;
}

}  // namespace dz::client
