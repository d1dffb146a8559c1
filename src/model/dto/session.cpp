/*
 * Registers Session's members with the record layer, using camelCase names for JSON, YAML and CSV
 * alike, with the key part inlined at the top level. RegistrationID and UserAgent carry no
 * heading. LastUsed is headed "Last Login", not by its own name.
 */
#include "model/dto/session.h"

DZ_DESCRIBE_RECORD(dz::model::dto, Session) {
  using R = dz::model::dto::Session;
  b.part<&R::key>(R"(json:",inline" yaml:",inline")")
      .field<&R::RegistrationID>(R"(json:"registrationId" yaml:"registrationId" csv:"registrationId")")
      .field<&R::UserAgent>(R"(json:"userAgent" yaml:"userAgent" csv:"userAgent")")
      .field<&R::AccountFullName>(
          R"(json:"accountFullName" yaml:"accountFullName" csv:"accountFullName" human:"Account Full Name")")
      .field<&R::DeviceID>(R"(json:"deviceId" yaml:"deviceId" csv:"deviceId" wide:"Device ID")")
      .field<&R::DeviceDisplayName>(
          R"(json:"deviceDisplayName" yaml:"deviceDisplayName" csv:"deviceDisplayName" human:"Device Display Name")")
      .field<&R::ExpiresAt>(R"(json:"expiresAt" yaml:"expiresAt" csv:"expiresAt" human:"Expires At")")
      .field<&R::CreatedAt>(R"(json:"createdAt" yaml:"createdAt" csv:"createdAt" wide:"Created At")")
      .field<&R::LastUsed>(R"(json:"lastUsed" yaml:"lastUsed" csv:"lastUsed" human:"Last Login")");
}
