#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "client/http.h"
#include "core/error.h"

namespace dz::client {

// Registers this device with a registration token: asks the server for a challenge, makes a new
// P-256 key pair, answers with the public key and the signature, and stores the keys, the
// registration identifier and the account names in the current context. Nothing is stored when
// any step fails, nor under dry run; a configuration that could not be stored fails before the
// token is sent.
core::Status Register(std::string_view token);

// Signs the registered device in: asks for a challenge, signs it with the stored private key and
// stores the session identifier the server hands out. Nothing is stored under dry run.
core::Status Login();

// Ends the session on the server and clears the stored session identifier (kept under dry run).
core::Status Logout();

// Sends a request with "Authorization: Bearer <session>" and the device headers. Without a
// session nothing is sent: the answer is a local 401 "Unauthorized" whose message is the
// translated "No session available", and no error. Otherwise the result of FetchWithTimeout:
// the reply, or the error alone.
core::Result<IxResponse> FetchAuthorized(std::string_view path, std::string_view method,
                                         std::optional<FetchOptions> options, std::chrono::milliseconds timeout);

}  // namespace dz::client
