#pragma once

// Accounts of the platform with their roles, and the checks that decide what an account may do.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/json_object.h"
#include "core/types/time.h"
#include "model/meta.h"
#include "model/parts.h"
#include "model/rights.h"
#include "recordio/list.h"
#include "recordio/ref.h"
#include "recordio/type_info.h"

namespace dz::recordio {
class IValidationContext;
}

namespace dz::model {

struct Registration;
struct RegistrationToken;
struct Role;

// The kind of an account.
enum class AccountType : int {
  SystemAdmin = 1,
  Staff = 2,
  Client = 3,
  Partner = 4,
};

// The name of an account kind ("System Admin", "Staff", "Client", "Partner"; "Unknown Type"
// for any other value).
std::string_view String(AccountType type);

// The devices an account enrolled.
using Registrations = recordio::List<recordio::Ref<Registration>>;
// The registration tokens of an account.
using RegistrationTokens = recordio::List<recordio::Ref<RegistrationToken>>;
// The roles of an account.
using Roles = recordio::List<recordio::Ref<Role>>;

// A login account of the platform.
struct Account {
  model::BaseModelUUID BaseModelUUID;
  model::Meta Meta;
  std::string Name;
  std::string FullName;
  bool SystemAdmin = false;
  model::Registrations Registrations;
  std::int64_t RegistrationCount = 0;
  model::RegistrationTokens RegistrationTokens;
  model::Roles Roles;
  std::optional<core::Time> LastLogin;
  bool Enabled = false;

  // The account's identifier: the canonical text of its UUID.
  std::string GetID() const { return BaseModelUUID.GetID(); }
  // The account's bookkeeping data.
  model::Meta& GetMeta() { return Meta; }
  // The account's bookkeeping data (read-only).
  const model::Meta& GetMeta() const { return Meta; }

  // The account's kind: system administrator, else client or partner by its owner, else staff.
  AccountType GetAccountType() const;
  // Whether the account is neither archived nor removed.
  bool IsValid() const;
  // Whether one of the account's roles has exactly this name.
  bool HasRole(std::string_view name) const;
  // Whether the account's roles grant `right`; relations of relational rights are ignored.
  bool HasRight(std::string_view right) const;
  // Whether a relational right of the account's roles grants `right` through one of `relations`.
  bool HasRelationRight(std::string_view right, const std::vector<std::string>& relations) const;
  // The relations (owner, creator, assignee, client, partner) between the account and a record
  // with this bookkeeping data; none for no data.
  std::vector<std::string> GetRelations(const model::Meta* record) const;
  // GetRelations of a record that carries bookkeeping data; none for no record.
  template <IMeta R>
  std::vector<std::string> GetRelations(const R* record) const {
    return GetRelations(record ? &record->GetMeta() : nullptr);
  }
  // The concrete rights the account's plain rights grant, each once.
  std::vector<std::string> GetRightIDs() const;
  // The concrete rights the account's relational rights grant, as "<right>:<relations>", each once.
  std::vector<std::string> GetRelationRights() const;
  // The identifiers of the account's roles, in list order.
  std::vector<std::string> GetRoleIDs() const;
  // The identifiers of the account's registration tokens, in list order.
  std::vector<std::string> GetTokenIDs() const;
  // The names of the account's roles joined by ", ".
  std::string GetRoleString() const;
  // The person's name, else the login name.
  std::string GetFullName() const;
  // The display name of the bookkeeping data, else the full name, else the reference, else the
  // identifier.
  std::string GetDisplayName() const;
  // The account's information for the server's replies (ten entries).
  core::JsonObject GetInfo() const;
  // The display name with " as Client <id>" and " as Partner <id>" for the owners it has.
  std::string GetInfoString() const;

  // The database table of accounts.
  static std::string TableName() { return "accounts"; }
  // The associations the database layer loads with an account.
  static std::vector<std::string> GetAssociations();
  // The associations the database layer leaves out when it saves an account.
  static std::vector<std::string> GetOmits();
  // Accounts have no validation findings of their own.
  void Validate(recordio::IValidationContext&) const {}

  friend bool operator==(const Account&, const Account&) = default;
};

// A named set of right texts that accounts hold.
struct Role {
  model::BaseModelID BaseModelID;
  std::string Name;
  std::string Description;
  recordio::List<std::string> Rights;
  recordio::List<Account> Accounts;

  // The role's identifier.
  std::string GetID() const { return BaseModelID.GetID(); }
  // The associations the database layer loads with a role.
  static std::vector<std::string> GetAssociations() { return {"Accounts"}; }
  // The associations the database layer leaves out when it saves a role: none.
  static std::vector<std::string> GetOmits() { return {}; }
  // Roles have no validation findings of their own.
  void Validate(recordio::IValidationContext&) const {}

  friend bool operator==(const Role&, const Role&) = default;
};

}  // namespace dz::model

DZ_DECLARE_RECORD(dz::model, Account);
DZ_DECLARE_RECORD(dz::model, Role);

// The registrations and tokens complete the types an account lists.
#include "model/registration.h"
