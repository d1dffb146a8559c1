#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace dz::webdav {

// One condition of an If header list: a state token or an entity tag, possibly negated.
struct IfCondition {
  // Whether the condition is "Not ...".
  bool Not = false;
  // The state token (the text inside "<...>"), empty for an entity-tag condition.
  std::string Token;
  // The entity tag as written inside "[...]" (with quotes and any "W/"), empty for a token condition.
  std::string ETag;
};

// One parenthesised list: every condition must hold for the list to hold.
struct IfList {
  // The resource the list applies to (the text of the tag); absent for the request's own resource.
  std::optional<std::string> Resource;
  // The conditions of the list, in order.
  std::vector<IfCondition> Conditions;
};

// Parses an If header: either lists without tags or lists each after a resource tag (a tag applies
// to the lists that follow it). Fails on anything else.
core::Result<std::vector<IfList>> ParseIfHeader(std::string_view text);

// The state tokens the lists name without "Not": the lock tokens the request submits.
std::vector<std::string> SubmittedTokens(const std::vector<IfList>& lists);

}  // namespace dz::webdav
