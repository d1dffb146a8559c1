/*
 * Describes the registration, session and token records for the record I/O layer and implements
 * their helpers. Most helpers read through the Account reference and give an empty value when it
 * is not loaded, so the associations the header names must be loaded first. A session reaches its
 * account through the Registration it holds by value, which is why its load path is
 * Registration.Account.
 */
#include "model/registration.h"

#include <array>

#include "core/crypto.h"
#include "core/types/is_empty.h"

DZ_DESCRIBE_RECORD(dz::model, Registration) {
  using R = dz::model::Registration;
  // The key part is registered with part rather than field and tagged inline; unlike the Session
  // and RegistrationToken key parts, this one has no csv tag.
  b.part<&R::BaseModelUUID>(R"(json:",inline" yaml:",inline")")
      .field<&R::AccountID>(R"(json:"accountId" yaml:"accountId" csv:"accountId")")
      .field<&R::Account>(R"(json:"account,omitempty" yaml:"account,omitempty" csv:"-")")
      .field<&R::APIToken>(R"(json:"apiToken,omitempty" yaml:"apiToken,omitempty" csv:"apiToken")")
      .field<&R::RawID>(R"(json:"rawId,omitempty" yaml:"rawId,omitempty" csv:"-")")
      .field<&R::Challenge>(R"(json:"challenge,omitempty" yaml:"challenge,omitempty" csv:"-")")
      .field<&R::Sessions>(R"(json:"sessions,omitempty" yaml:"sessions,omitempty" csv:"-")")
      .field<&R::LastLogin>(R"(json:"lastLogin,omitempty" yaml:"lastLogin,omitempty" csv:"lastLogin")")
      .field<&R::PublicKey>(R"(json:"publicKey,omitempty" yaml:"publicKey,omitempty" csv:"-")")
      .field<&R::SignCount>(R"(json:"signCount,omitempty" yaml:"signCount,omitempty" csv:"signCount")")
      .field<&R::CreatedAt>(R"(json:"createdAt" yaml:"createdAt" csv:"createdAt")")
      .field<&R::CreatedBy>(R"(json:"createdBy" yaml:"createdBy" csv:"createdBy")");
}

DZ_DESCRIBE_RECORD(dz::model, Session) {
  using R = dz::model::Session;
  b.part<&R::BaseModelUUID>(R"(json:",inline" yaml:",inline" csv:",inline")")
      .field<&R::RegistrationID>(R"(json:"registrationId" yaml:"registrationId" csv:"registrationId")")
      .field<&R::Registration>(R"(json:"registration,omitempty" yaml:"registration,omitempty" csv:"-")")
      .field<&R::UserAgent>(R"(json:"userAgent" yaml:"userAgent" csv:"userAgent")")
      .field<&R::DeviceID>(R"(json:"deviceId" yaml:"deviceId" csv:"deviceId")")
      .field<&R::DeviceDisplayName>(R"(json:"deviceDisplayName" yaml:"deviceDisplayName" csv:"deviceDisplayName")")
      .field<&R::ExpiresAt>(R"(json:"expiresAt" yaml:"expiresAt" csv:"expiresAt")")
      .field<&R::CreatedAt>(R"(json:"createdAt" yaml:"createdAt" csv:"createdAt")")
      .field<&R::LastUsed>(R"(json:"lastUsed" yaml:"lastUsed" csv:"lastUsed")")
      .field<&R::Verified>(R"(json:"verified" yaml:"verified" csv:"verified")");
}

DZ_DESCRIBE_RECORD(dz::model, RegistrationToken) {
  using R = dz::model::RegistrationToken;
  b.part<&R::BaseModelID>(R"(json:",inline" yaml:",inline" csv:",inline")")
      .part<&R::Notes>(R"(json:",inline" yaml:",inline")")
      .field<&R::AccountID>(R"(json:"accountId" yaml:"accountId" csv:"accountId")")
      .field<&R::Account>(R"(json:"account,omitempty" yaml:"account,omitempty" csv:"-")")
      .field<&R::ExpiresAt>(R"(json:"expiresAt" yaml:"expiresAt" csv:"expiresAt")")
      .field<&R::UsedAt>(R"(json:"usedAt,omitempty" yaml:"usedAt,omitempty" csv:"usedAt")")
      .field<&R::UsedFor>(R"(json:"usedFor,omitempty" yaml:"usedFor,omitempty" csv:"usedFor")")
      .field<&R::CreatedAt>(R"(json:"createdAt" yaml:"createdAt" csv:"createdAt")")
      .field<&R::MultiUse>(R"(json:"multiUse" yaml:"multiUse" csv:"multiUse")");
}

namespace dz::model {

std::vector<std::string> Registration::GetSessionDevices() const {
  std::vector<std::string> devices;
  // A session with no display name adds an empty string, so the result has one entry per session.
  for (const Session& session : Sessions) devices.push_back(session.DeviceDisplayName);
  return devices;
}

bool Registration::IsValid() const { return Account && Account->IsValid(); }

void Registration::GenerateChallenge() {
  // The array is zeroed before filling, and the iterator-range string keeps every byte including
  // zeros, so the challenge is always 32 bytes.
  std::array<unsigned char, 32> bytes{};
  core::RandomBytes(bytes);
  Challenge = core::ByteArray(std::string(bytes.begin(), bytes.end()));
}

std::string Registration::GetName() const { return Account ? Account->Name : std::string(); }

std::string Registration::GetFullName() const { return Account ? Account->GetFullName() : std::string(); }

core::JsonObject Registration::GetInfo() const {
  if (!Account) return {};
  // The key is added by plain assignment, so a registrationId already in the account's information
  // is replaced by this registration's UUID text.
  core::JsonObject info = Account->GetInfo();
  info.Value()["registrationId"] = BaseModelUUID.ID.String();
  return info;
}

// An expired session on a valid account fails, and so does a live session on an archived account.
// Expiry is checked against core::Now on each call, so the result can change between calls.
bool Session::IsValid() const { return Registration.IsValid() && ExpiresAt.After(core::Now()); }

core::JsonObject Session::GetAccountInfo() const {
  // Only whether the account is loaded is checked, not Registration::IsValid, so an archived or
  // removed account still yields its information.
  return Registration.Account ? Registration.Account->GetInfo() : core::JsonObject();
}

std::string Session::GetAccountInfoString() const {
  return Registration.Account ? Registration.Account->GetInfoString() : std::string();
}

std::string Session::GetFullName() const { return Registration.GetFullName(); }

std::optional<std::string> RegistrationToken::GetFullName() const {
  if (!Account) return std::nullopt;
  std::string name = Account->GetFullName();
  // A blank name gives nullopt rather than an empty string, unlike Registration::GetFullName.
  if (core::IsEmptyText(name)) return std::nullopt;
  return name;
}

}  // namespace dz::model
