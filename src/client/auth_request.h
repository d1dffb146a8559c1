#pragma once

#include <string>
#include <string_view>

#include "core/error.h"
#include "core/types/byte_text.h"
#include "core/types/uuid.h"

namespace dz::client {

// The JSON body of every request and reply of the registration and login exchanges.
struct AuthRequest {
  // "registrationId": the device's registration; always written as the canonical text.
  core::UUID RegistrationID;
  // "accountName": the account the device is registered for.
  std::string AccountName;
  // "accountFullName": that account's full name.
  std::string AccountFullName;
  // "token": the registration token (registration) or the stored token text (login).
  std::string Token;
  // "publicKey": standard Base64 of the device's PKIX public key.
  std::string PublicKey;
  // "challenge": the bytes to sign, standard Base64 in JSON, null when absent.
  core::Challenge Challenge;
  // "signature": standard Base64 of the DER signature over the challenge's SHA-256 digest.
  std::string Signature;
  // "sessionId": the session handed out by the login completion.
  std::string SessionID;
  // "deviceId": the device identifier.
  std::string DeviceID;
  // "deviceName": the device name.
  std::string DeviceName;
};

// The compact JSON of the record: all ten keys in field order, empty texts as "", an absent
// challenge as null.
std::string AuthRequestToJson(const AuthRequest& request);

// Decodes a reply into `into`: keys matched without regard to case, unknown keys ignored, absent
// keys leave their field as it was, an empty "registrationId" reads as the nil UUID.
core::Status DecodeAuthRequest(std::string_view body, AuthRequest& into);

}  // namespace dz::client
