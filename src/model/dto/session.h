#pragma once

#include <optional>
#include <string>

#include "core/types/time.h"
#include "core/types/uuid.h"
#include "model/parts.h"
#include "recordio/type_info.h"

namespace dz::model::dto {

// A signed-in session of a device as the server's API hands it out.
struct Session {
  // The UUID key.
  model::BaseModelUUID key;
  // The device registration the session belongs to.
  std::optional<core::UUID> RegistrationID;
  // The user agent that opened the session.
  std::optional<std::string> UserAgent;
  // The account's full name.
  std::optional<std::string> AccountFullName;
  // The device's identifier.
  std::optional<std::string> DeviceID;
  // The device's display name.
  std::optional<std::string> DeviceDisplayName;
  // When the session expires.
  std::optional<core::Time> ExpiresAt;
  // When the session was opened.
  std::optional<core::Time> CreatedAt;
  // When the session was last used.
  std::optional<core::Time> LastUsed;

  // The empty text for the nil key, else the key's canonical text.
  std::string GetID() const { return key.ID.IsEmpty() ? std::string() : key.GetID(); }
};

}  // namespace dz::model::dto

DZ_DECLARE_RECORD(dz::model::dto, Session);
