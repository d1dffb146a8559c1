#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "recordio/list.h"
#include "recordio/ref.h"
#include "recordio/type_info.h"

namespace dz::model {

// One selectable right: its identifier ("task:read") and its German label.
struct Right {
  std::string ID;
  std::string Name;

  // The right's identifier.
  const std::string& GetID() const { return ID; }

  friend bool operator==(const Right&, const Right&) = default;
};

// A list of references to rights.
using Rights = recordio::List<recordio::Ref<Right>>;

// The concrete rights that a list of right texts grants, in the order of first discovery. The
// list is shared by every caller that asks for the same texts and is never changed once made.
using AtomicRights = std::shared_ptr<const std::vector<Right>>;

// A right text taken apart: the "resource:action" base and its valid relations.
struct RightAndRelations {
  // The first two ":"-separated parts of the trimmed text (the whole trimmed text when it has fewer).
  std::string Base;
  // The valid relation names after the base, lower-cased, each once, in input order.
  std::vector<std::string> Relations;
};

// The relation names a relational right may carry: owner, partner, client, creator, assignee.
const std::vector<std::string_view>& KnownRelations();

// A new list of the 211 selectable rights, in the fixed table order.
std::vector<Right> GetSelectableRights();

// Whether `id` is the identifier of a selectable right.
bool IsSelectableRight(std::string_view id);

// The concrete rights that `rights` grant: wildcards ("task:*", "*:*") expanded, implied
// actions added (update grants read and list, ...), unknown texts dropped, wildcard rows never
// included. Results are cached per set of texts; safe to call from any thread.
AtomicRights GetAtomicRights(const std::vector<std::string>& rights);

// Splits a right text ("task:read:owner,client") into its base and its valid relations.
RightAndRelations splitRightAndRelations(std::string_view text);

// The valid relations among `relations`: lower-cased, trimmed, known, each once, in input order.
std::vector<std::string> normalizeRelations(const std::vector<std::string>& relations);

// The cache key of a list of right texts: the same for every order of the same texts, and
// different for different lists (each text is prefixed with its length, so no text can pass
// for two).
std::string cacheKey(const std::vector<std::string>& rights);

// The texts joined with `separator` between them.
std::string JoinTexts(const std::vector<std::string>& texts, std::string_view separator);

}  // namespace dz::model

DZ_DECLARE_RECORD(dz::model, Right);
