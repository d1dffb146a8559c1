/*
 * Registers Registration's members with the record layer, giving each its JSON, YAML and CSV names
 * and, for most, a table heading under "human" or "wide". The key part is inlined, so its members
 * appear at the top level beside the registration's own. APIToken carries no heading at all.
 */
#include "model/dto/registration.h"

DZ_DESCRIBE_RECORD(dz::model::dto, Registration) {
  using R = dz::model::dto::Registration;
  b.part<&R::key>(R"(json:",inline" yaml:",inline")")
      .field<&R::AccountID>(R"(json:"accountId" yaml:"accountId" csv:"AccountID" wide:"Account ID")")
      .field<&R::AccountFullName>(
          R"(json:"accountFullName" yaml:"accountFullName" csv:"AccountFullName" human:"Account Full Name")")
      .field<&R::APIToken>(R"(json:"apiToken" yaml:"apiToken" csv:"APIToken")")
      .field<&R::CreatedAt>(R"(json:"createdAt" yaml:"createdAt" csv:"CreatedAt" wide:"Created At")")
      .field<&R::LastLogin>(R"(json:"lastLogin" yaml:"lastLogin" csv:"LastLogin" wide:"Last Login")")
      .field<&R::Sessions>(R"(json:"sessions" yaml:"sessions" csv:"Sessions" human:"Sessions")");
}
