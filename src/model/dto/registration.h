#pragma once

#include <optional>
#include <string>

#include "core/types/time.h"
#include "core/types/uuid.h"
#include "model/parts.h"
#include "recordio/type_info.h"

namespace dz::model::dto {

// A device registration of an account as the server's API hands it out.
struct Registration {
  // The UUID key.
  model::BaseModelUUID key;
  // The registered account.
  core::UUID AccountID;
  // The account's full name.
  std::string AccountFullName;
  // The registration's API token.
  std::optional<std::string> APIToken;
  // When the device was registered.
  core::Time CreatedAt;
  // The time of the last sign-in.
  std::optional<core::Time> LastLogin;
  // The registration's sessions as one text, as the server writes it.
  std::string Sessions;

  // The canonical text of the key (also for the nil UUID).
  std::string GetID() const { return key.GetID(); }
};

}  // namespace dz::model::dto

DZ_DECLARE_RECORD(dz::model::dto, Registration);
