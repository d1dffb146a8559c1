#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "core/types/mismatch_text.h"
#include "core/types/value_traits.h"

namespace dz::client {

// Parses one JSON value (white space around it allowed, nothing else); fails with the parser's
// complaint.
core::Result<nlohmann::json> ParseJsonValue(std::string_view text);

// The member of an object named `key`: the exact name first, else the first name that is equal
// without regard to ASCII case; null when there is none.
const nlohmann::json* FindMember(const nlohmann::json& object, std::string_view key);

// The member `key` of a record named `record` in words ("health reply"), as the place of a value
// being decoded.
class MemberPlace final : public core::ValuePlace {
 public:
  // The place of member `key` of a `record`; both texts must outlive the place.
  MemberPlace(std::string_view key, std::string_view record) : key_(key), record_(record) {}
  // "the <kind> member <key> of a <record>".
  std::string Expected(std::string_view kind) const override;

 private:
  std::string_view key_;
  std::string_view record_;
};

// Fails unless `value` is an object, naming what it is and the expected `record` in words: "a list
// where a health reply was expected".
core::Status RequireObject(const nlohmann::json& value, std::string_view record);

// Reads the text member `key` of `object`, a `record` in words, into `out`: an absent member or
// null leaves `out` as it was; a value of another kind fails with "a number where the text member
// version of a health reply was expected".
core::Status ReadTextMember(const nlohmann::json& object, std::string_view record, std::string_view key,
                            std::string& out);

// Reads the member `key` of `object`, a `record` in words, into a value type through its JSON
// reader, whose errors name the member; an absent member leaves `v` as it was.
template <core::ValueType T>
core::Status ReadValueMember(const nlohmann::json& object, std::string_view record, std::string_view key, T& v);

// The token a value type's JSON reader takes; `storage` keeps the text of a number alive.
core::JsonToken TokenOf(const nlohmann::json& value, std::string& storage);

template <core::ValueType T>
core::Status ReadValueMember(const nlohmann::json& object, std::string_view record, std::string_view key, T& v) {
  const nlohmann::json* member = FindMember(object, key);
  if (!member) return {};
  std::string storage;
  const MemberPlace place(key, record);
  core::JsonToken token = TokenOf(*member, storage);
  token.place = &place;
  return core::ValueTraits<T>::ReadJSON(v, token);
}

}  // namespace dz::client
