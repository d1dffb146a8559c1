#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "core/types/uuid.h"
#include "model/dto/registration_token.h"

namespace dz::client {

// POST /admin/account/<account>/token: a new registration token for the account.
core::Result<model::dto::RegistrationToken> AccountToken(const core::UUID& account);
// POST /admin/session/<session>/prolong; 204 only.
core::Status SessionProlong(const core::UUID& session);
// POST /admin/session/<session>/expire; 204 only.
core::Status SessionExpire(const core::UUID& session);

// POST /api/sync with the bytes as one JSON text of their Base64; gives the decoded answer (200 only).
core::Result<nlohmann::json> GlobalSync(std::string_view bytes);
// GET /api/updates, with "?since=<sinceMillis>" unless it is empty; gives the decoded answer
// (200 only). A transport failure is the translated "HTTP GET /api/updates" error.
core::Result<nlohmann::json> GlobalUpdates(std::string_view sinceMillis);

}  // namespace dz::client
