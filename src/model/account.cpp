/*
 * Describes the Account and Role records for serialization and answers rights questions from an
 * account's loaded roles. Every right text is split into a base and relations. HasRight and
 * GetRightIDs expand bases into atomic rights through GetAtomicRights, while the relational checks
 * and GetRelationRights expand bases through BaseExpansions and also require a matching relation.
 * GetRelations supplies the relation names an account has to a record, for HasRelationRight.
 * GetInfo gathers the name, IDs, type and both rights lists into one JSON object.
 */
#include "model/account.h"

#include <algorithm>
#include <map>

#include "core/log.h"

// BaseModelUUID and Meta are inlined into the account's JSON and YAML; only Name and FullName
// carry list tags.
DZ_DESCRIBE_RECORD(dz::model, Account) {
  using R = dz::model::Account;
  b.part<&R::BaseModelUUID>(R"(json:",inline" yaml:",inline")")
      .part<&R::Meta>(R"(json:",inline" yaml:",inline")")
      .field<&R::Name>(R"(list:"name")")
      .field<&R::FullName>(R"(list:"fullName")")
      .field<&R::SystemAdmin>("")
      .field<&R::Registrations>("")
      .field<&R::RegistrationCount>("")
      .field<&R::RegistrationTokens>("")
      .field<&R::Roles>("")
      .field<&R::LastLogin>("")
      .field<&R::Enabled>("");
}

DZ_DESCRIBE_RECORD(dz::model, Role) {
  using R = dz::model::Role;
  b.part<&R::BaseModelID>(R"(json:",inline" yaml:",inline")")
      .field<&R::Name>(R"(human:"Name" csv:"name" xlsx:"name")")
      .field<&R::Description>(R"(human:"Description" csv:"description" xlsx:"description")")
      .field<&R::Rights>(R"(wide:"Rights" csv:"rights" xlsx:"rights")")
      .field<&R::Accounts>(R"(json:"-" yaml:"-" csv:"-" xml:"-")");
}

namespace dz::model {
namespace {

namespace log = core::log;

// Appends `text` unless the list holds it already.
void AppendOnce(std::vector<std::string>& list, std::string text) {
  // A linear search that keeps the first-seen order and drops later duplicates.
  if (std::ranges::find(list, text) == list.end()) list.push_back(std::move(text));
}

// The identifiers of the concrete rights `rights` grant.
std::vector<std::string> AtomicIDs(const std::vector<std::string>& rights) {
  std::vector<std::string> ids;
  for (const Right& right : *GetAtomicRights(rights)) ids.push_back(right.ID);
  return ids;
}

// The expansions of relational right bases within one check: the identifiers a base grants, or
// the base itself when it grants none.
class BaseExpansions {
 public:
  // Fills each base's entry once per instance; try_emplace first inserts an empty list, which is
  // then filled. A base that grants nothing maps to itself, e.g. a base "x" with no atomic rights
  // gives {"x"}. The returned reference stays valid while this object lives, because std::map
  // never moves its entries.
  const std::vector<std::string>& Of(const std::string& base) {
    auto [at, added] = expansions_.try_emplace(base);
    if (added) {
      at->second = AtomicIDs({base});
      if (at->second.empty()) at->second.push_back(base);
    }
    return at->second;
  }

 private:
  // std::less<> allows lookups without building a key.
  std::map<std::string, std::vector<std::string>, std::less<>> expansions_;
};

// Calls `fn(role)` for each loaded role; a null entry of the list is no role and is skipped.
template <class F>
void ForEachRole(const Roles& roles, F&& fn) {
  for (const auto& role : roles) {
    if (role) fn(*role);
  }
}

// Calls `fn(text, split)` for each relational right (non-empty base, at least one relation).
template <class F>
void ForEachRelationalRight(const Roles& roles, F&& fn) {
  // Rights with an empty base or no relations are skipped, so only relational rights reach `fn`.
  ForEachRole(roles, [&](const Role& role) {
    for (const std::string& text : role.Rights) {
      const RightAndRelations split = splitRightAndRelations(text);
      if (!split.Base.empty() && !split.Relations.empty()) fn(split);
    }
  });
}

bool Contains(const std::vector<std::string>& list, std::string_view text) {
  return std::ranges::find(list, text) != list.end();
}

}  // namespace

std::string_view String(AccountType type) {
  switch (type) {
    case AccountType::SystemAdmin:
      return "System Admin";
    case AccountType::Staff:
      return "Staff";
    case AccountType::Client:
      return "Client";
    case AccountType::Partner:
      return "Partner";
  }
  // Reached only by a value outside the four enumerators.
  return "Unknown Type";
}

// Checked in order, so a system admin counts as SystemAdmin whatever its IDs are, and an account
// with both a client and a partner ID counts as Client.
AccountType Account::GetAccountType() const {
  if (SystemAdmin) return AccountType::SystemAdmin;
  if (Meta.ClientID) return AccountType::Client;
  if (Meta.PartnerID) return AccountType::Partner;
  return AccountType::Staff;
}

bool Account::IsValid() const { return !Meta.IsArchived() && !Meta.IsRemoved(); }

// Null roles are skipped; a list holding only nulls gives false without the warning.
bool Account::HasRole(std::string_view name) const {
  if (Roles.empty()) {
    log::Warn("HasRole: Account hat keine Rollen geladen");
    return false;
  }
  bool found = false;
  ForEachRole(Roles, [&](const Role& role) { found = found || role.Name == name; });
  return found;
}

// Every role's rights count by their base alone: the relations of a relational right are dropped,
// which is logged at debug level, and the stripped base still grants. All bases are expanded in
// one call and the asked ID is searched among the results.
bool Account::HasRight(std::string_view right) const {
  if (Roles.empty()) {
    log::Warn("HasRight: Account hat keine Rollen geladen");
    return false;
  }
  std::vector<std::string> bases;
  ForEachRole(Roles, [&](const Role& role) {
    if (role.Rights.empty()) {
      log::Warnf("HasRight: Rolle %s hat keine Rechte geladen", role.GetID());
      return;
    }
    for (const std::string& text : role.Rights) {
      RightAndRelations split = splitRightAndRelations(text);
      if (!split.Relations.empty() || split.Base.empty()) {
        log::Debugf("HasRight: Relational Right %s stripped down to %s, without %s", text, split.Base,
                    JoinTexts(split.Relations, ","));
      }
      bases.push_back(std::move(split.Base));
    }
  });
  for (const Right& granted : *GetAtomicRights(bases)) {
    if (granted.ID == right) return true;
  }
  // An unknown right is logged as an error; a known right that is not granted is not.
  if (!IsSelectableRight(right)) log::Errorf("HasRight: Abgefragtes Recht '%s' ist unbekannt", right);
  return false;
}

// A role's right counts only when it is relational, shares at least one relation with the
// normalized `relations`, and its base expands to `right`. For example, with asked
// {"owner","creator"}, a right split into base B and relations {"owner"} grants `right` if the
// expansion of B contains it. Empty asked relations give false.
bool Account::HasRelationRight(std::string_view right, const std::vector<std::string>& relations) const {
  if (Roles.empty()) {
    log::Warn("HasRelationRight: Account hat keine Rollen geladen");
    return false;
  }
  const std::vector<std::string> asked = normalizeRelations(relations);
  if (asked.empty()) return false;
  // Shared by all roles, so a base that appears in several roles is expanded only once.
  BaseExpansions expansions;
  for (const auto& role : Roles) {
    if (!role) continue;
    if (role->Rights.empty()) {
      log::Warnf("HasRelationRight: Rolle %s hat keine Rechte geladen", role->GetID());
      continue;
    }
    for (const std::string& text : role->Rights) {
      const RightAndRelations split = splitRightAndRelations(text);
      if (split.Base.empty() || split.Relations.empty()) continue;
      const bool related =
          std::ranges::any_of(asked, [&](const std::string& r) { return Contains(split.Relations, r); });
      if (related && Contains(expansions.Of(split.Base), right)) return true;
    }
  }
  if (!IsSelectableRight(right)) log::Errorf("HasRelationRight: Abgefragtes Recht '%s' ist unbekannt", right);
  return false;
}

// Owner, creator and assignee are compared with the account's own ID; client and partner are
// compared with the account's Meta IDs. A null record has no relations.
std::vector<std::string> Account::GetRelations(const model::Meta* record) const {
  std::vector<std::string> relations;
  if (record == nullptr) return relations;
  const std::optional<core::UUID> id = BaseModelUUID.ID;
  if (core::CompareUUIDs(record->OwnerID, id)) relations.push_back("owner");
  if (core::CompareUUIDs(record->CreatorID, id)) relations.push_back("creator");
  if (core::CompareUUIDs(record->AssigneeID, id)) relations.push_back("assignee");
  if (core::CompareUUIDs(record->ClientID, Meta.ClientID)) relations.push_back("client");
  if (core::CompareUUIDs(record->PartnerID, Meta.PartnerID)) relations.push_back("partner");
  return relations;
}

// Only rights without relations count; the atomic IDs are deduplicated and keep their first-seen
// order.
std::vector<std::string> Account::GetRightIDs() const {
  std::vector<std::string> bases;
  ForEachRole(Roles, [&](const Role& role) {
    for (const std::string& text : role.Rights) {
      RightAndRelations split = splitRightAndRelations(text);
      if (!split.Base.empty() && split.Relations.empty()) bases.push_back(std::move(split.Base));
    }
  });
  std::vector<std::string> ids;
  for (std::string& id : AtomicIDs(bases)) AppendOnce(ids, std::move(id));
  return ids;
}

// Each expanded ID is paired with its comma-joined relations. For example, a base expanding to
// {"a","b"} with relations {"owner","client"} yields "a:owner,client" and "b:owner,client";
// repeats across roles are dropped.
std::vector<std::string> Account::GetRelationRights() const {
  std::vector<std::string> rights;
  BaseExpansions expansions;
  ForEachRelationalRight(Roles, [&](const RightAndRelations& split) {
    const std::string relations = JoinTexts(split.Relations, ",");
    for (const std::string& id : expansions.Of(split.Base)) AppendOnce(rights, id + ":" + relations);
  });
  return rights;
}

std::vector<std::string> Account::GetRoleIDs() const {
  std::vector<std::string> ids;
  ForEachRole(Roles, [&](const Role& role) { ids.push_back(role.GetID()); });
  return ids;
}

std::vector<std::string> Account::GetTokenIDs() const {
  std::vector<std::string> ids;
  // Null tokens are skipped.
  for (const auto& token : RegistrationTokens) {
    if (token) ids.push_back(token->GetID());
  }
  return ids;
}

std::string Account::GetRoleString() const {
  std::vector<std::string> names;
  ForEachRole(Roles, [&](const Role& role) { names.push_back(role.Name); });
  return JoinTexts(names, ", ");
}

// Name stands in when FullName is empty.
std::string Account::GetFullName() const { return FullName.empty() ? Name : FullName; }

// Falls back in order: a non-empty DisplayName, then the full name (or the name), then a non-empty
// REF, then the ID's text.
std::string Account::GetDisplayName() const {
  if (Meta.DisplayName && !Meta.DisplayName->empty()) return *Meta.DisplayName;
  if (std::string full = GetFullName(); !full.empty()) return full;
  if (Meta.REF && !Meta.REF->empty()) return *Meta.REF;
  return BaseModelUUID.ID.String();
}

// A missing client or partner ID becomes JSON null; the type is sent as the enum's integer value.
core::JsonObject Account::GetInfo() const {
  const auto optionalID = [](const std::optional<core::UUID>& id) {
    return id ? nlohmann::json(id->String()) : nlohmann::json(nullptr);
  };
  return core::JsonObject(nlohmann::json{
      {"fullname", GetFullName()},
      {"name", Name},
      {"id", BaseModelUUID.ID.String()},
      {"clientId", optionalID(Meta.ClientID)},
      {"partnerId", optionalID(Meta.PartnerID)},
      {"role", GetRoleString()},
      {"roles", GetRoleIDs()},
      {"rights", GetRightIDs()},
      {"type", static_cast<int>(GetAccountType())},
      {"relationRights", GetRelationRights()},
  });
}

std::string Account::GetInfoString() const {
  std::string info = GetDisplayName();
  if (Meta.ClientID) info += " as Client " + Meta.ClientID->String();
  if (Meta.PartnerID) info += " as Partner " + Meta.PartnerID->String();
  return info;
}

// The same three associations appear in GetOmits.
std::vector<std::string> Account::GetAssociations() { return {"Roles", "Registrations", "RegistrationTokens"}; }

std::vector<std::string> Account::GetOmits() { return {"Roles", "Registrations", "RegistrationTokens"}; }

}  // namespace dz::model
