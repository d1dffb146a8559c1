#pragma once

// Device sign-in as the platform keeps it: enrolled devices (registrations), their login sessions
// and the tokens that let an account enrol a device.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/types/byte_text.h"
#include "core/types/json_object.h"
#include "core/types/time.h"
#include "core/types/uuid.h"
#include "model/account.h"
#include "model/parts.h"
#include "recordio/list.h"
#include "recordio/ref.h"
#include "recordio/type_info.h"

namespace dz::model {

struct Session;

// A device enrolled by an account, with its public key and pending login challenge.
struct Registration {
  model::BaseModelUUID BaseModelUUID;
  core::UUID AccountID;
  recordio::Ref<model::Account> Account;
  std::optional<std::string> APIToken;
  core::ByteArray RawID;
  core::ByteArray Challenge;
  recordio::List<Session> Sessions;
  std::optional<core::Time> LastLogin;
  core::ByteArray PublicKey;
  std::optional<std::uint32_t> SignCount;
  core::Time CreatedAt;
  std::string CreatedBy;

  // The registration's identifier: the canonical text of its UUID.
  std::string GetID() const { return BaseModelUUID.GetID(); }

  // The device display names of the registration's sessions, in list order.
  std::vector<std::string> GetSessionDevices() const;
  // The raw device identifier bytes (none when absent).
  const std::string& GetRawID() const { return RawID.Bytes(); }
  // Whether the account is loaded and neither archived nor removed.
  bool IsValid() const;
  // Replaces the challenge with 32 new bytes from the cryptographic random source; the program
  // stops when the source fails.
  void GenerateChallenge();
  // Drops the challenge.
  void RemoveChallenge() { Challenge = core::ByteArray(); }
  // The account's login name; empty without a loaded account.
  std::string GetName() const;
  // The account's full name; empty without a loaded account.
  std::string GetFullName() const;
  // The account's information plus "registrationId"; empty without a loaded account.
  core::JsonObject GetInfo() const;

  // The database table of registrations.
  static std::string TableName() { return "registrations"; }
  // The associations the database layer loads with a registration.
  static std::vector<std::string> GetAssociations() { return {"Account", "Sessions"}; }
  // The associations the database layer leaves out when it saves a registration.
  static std::vector<std::string> GetOmits() { return {"Account", "Sessions"}; }
  // Registrations have no validation findings of their own.
  void Validate(recordio::IValidationContext&) const {}

  friend bool operator==(const Registration&, const Registration&) = default;
};

// One login of a registered device.
struct Session {
  model::BaseModelUUID BaseModelUUID;
  core::UUID RegistrationID;
  model::Registration Registration;
  std::string UserAgent;
  std::string DeviceID;
  std::string DeviceDisplayName;
  core::Time ExpiresAt;
  core::Time CreatedAt;
  core::Time LastUsed;
  bool Verified = false;

  // The session's identifier: the canonical text of its UUID.
  std::string GetID() const { return BaseModelUUID.GetID(); }

  // Whether the registration's account is loaded and valid and the session has not expired.
  bool IsValid() const;
  // The information of the registration's account; empty without a loaded account.
  core::JsonObject GetAccountInfo() const;
  // The information text of the registration's account; empty without a loaded account.
  std::string GetAccountInfoString() const;
  // The full name of the registration's account; empty without a loaded account.
  std::string GetFullName() const;

  // The database table of sessions.
  static std::string TableName() { return "sessions"; }
  // The associations the database layer loads with a session.
  static std::vector<std::string> GetAssociations() { return {"Registration.Account"}; }
  // The associations the database layer leaves out when it saves a session.
  static std::vector<std::string> GetOmits() { return {"Registration"}; }

  friend bool operator==(const Session&, const Session&) = default;
};

// A token that lets an account enrol a device.
struct RegistrationToken {
  model::BaseModelID BaseModelID;
  model::Notes Notes;
  core::UUID AccountID;
  recordio::Ref<model::Account> Account;
  std::optional<core::Time> ExpiresAt;
  std::optional<core::Time> UsedAt;
  std::optional<core::UUID> UsedFor;
  core::Time CreatedAt;
  bool MultiUse = false;

  // The token's identifier.
  std::string GetID() const { return BaseModelID.GetID(); }

  // The account's full name; absent without a loaded account or when the name is blank.
  std::optional<std::string> GetFullName() const;

  // The database table of registration tokens.
  static std::string TableName() { return "registration_tokens"; }
  // The associations the database layer loads with a token.
  static std::vector<std::string> GetAssociations() { return {"Account"}; }
  // The associations the database layer leaves out when it saves a token: none.
  static std::vector<std::string> GetOmits() { return {}; }
  // Registration tokens have no validation findings of their own.
  void Validate(recordio::IValidationContext&) const {}

  friend bool operator==(const RegistrationToken&, const RegistrationToken&) = default;
};

}  // namespace dz::model

DZ_DECLARE_RECORD(dz::model, Registration);
DZ_DECLARE_RECORD(dz::model, Session);
DZ_DECLARE_RECORD(dz::model, RegistrationToken);
