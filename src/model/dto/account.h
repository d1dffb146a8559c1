#pragma once

#include <optional>
#include <string>

#include "core/types/time.h"
#include "core/types/uuid.h"
#include "model/dto/base_model_ref.h"
#include "model/parts.h"
#include "recordio/list.h"
#include "recordio/type_info.h"

namespace dz::model::dto {

// An account as the server's API hands it out.
struct Account {
  // The UUID key.
  model::BaseModelUUID key;
  // The external reference.
  BaseModelRef ref;
  // The account type's name as the server sends it.
  std::string TypeName;
  // The login name.
  std::string Name;
  // The full name.
  std::string FullName;
  // The account's registration tokens as the server sends them.
  recordio::List<std::string> RegistrationTokens;
  // The account's roles as the server sends them.
  recordio::List<std::string> Roles;
  // The client the account belongs to.
  std::optional<core::UUID> ClientID;
  // The partner the account belongs to.
  std::optional<core::UUID> PartnerID;
  // Whether the account may sign in.
  bool Enabled = false;
  // Whether the account is removed.
  bool Deleted = false;
  // The time of the last sign-in.
  std::optional<core::Time> LastLogin;

  // The canonical text of the key (also for the nil UUID).
  std::string GetID() const { return key.GetID(); }
  // Accounts can always be enabled and disabled.
  bool Enableable() const { return true; }
};

}  // namespace dz::model::dto

DZ_DECLARE_RECORD(dz::model::dto, Account);
