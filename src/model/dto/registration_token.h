#pragma once

#include <optional>
#include <string>

#include "core/types/time.h"
#include "core/types/uuid.h"
#include "model/parts.h"
#include "recordio/type_info.h"

namespace dz::model::dto {

// A registration token of an account as the server's API hands it out.
struct RegistrationToken {
  // The text key (the token itself).
  model::BaseModelID key;
  // Free notes.
  model::Notes notes;
  // The account the token registers a device for.
  core::UUID AccountID;
  // The account's full name.
  std::optional<std::string> AccountFullName;
  // When the token expires.
  std::optional<core::Time> ExpiresAt;
  // When the token was made.
  core::Time CreatedAt;
  // When the token was used.
  std::optional<core::Time> UsedAt;
  // The registration the token was used for.
  std::optional<core::UUID> UsedFor;
  // Whether the token may be used more than once.
  bool MultiUse = false;

  // The text key, unchanged.
  std::string GetID() const { return key.GetID(); }
};

}  // namespace dz::model::dto

DZ_DECLARE_RECORD(dz::model::dto, RegistrationToken);
