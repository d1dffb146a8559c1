/*
 * Registers RegistrationToken's members with the record layer in this order, each with JSON, YAML
 * and CSV names and a heading under "human" or "wide".
 */
#include "model/dto/registration_token.h"

DZ_DESCRIBE_RECORD(dz::model::dto, RegistrationToken) {
  using R = dz::model::dto::RegistrationToken;
  // Both the key and the notes parts are inlined, so their members appear beside the token's own
  // in JSON and YAML rather than under a nested key.
  b.part<&R::key>(R"(json:",inline" yaml:",inline")")
      .part<&R::notes>(R"(json:",inline" yaml:",inline")")
      .field<&R::AccountID>(R"(json:"accountId" yaml:"accountId" csv:"AccountID" wide:"Account ID")")
      .field<&R::AccountFullName>(
          R"(json:"accountFullName" yaml:"accountFullName" csv:"AccountFullName" human:"Account")")
      .field<&R::ExpiresAt>(R"(json:"expiresAt" yaml:"expiresAt" csv:"ExpiresAt" human:"Expires At")")
      .field<&R::CreatedAt>(R"(json:"createdAt" yaml:"createdAt" csv:"CreatedAt" wide:"Created At")")
      .field<&R::UsedAt>(R"(json:"usedAt" yaml:"usedAt" csv:"UsedAt" human:"Used At")")
      .field<&R::UsedFor>(R"(json:"usedFor" yaml:"usedFor" csv:"UsedFor" wide:"Used For")")
      .field<&R::MultiUse>(R"(json:"multiUse" yaml:"multiUse" csv:"MultiUse" human:"Multi Use")");
}
