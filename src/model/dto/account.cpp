/*
 * Describes how an account record is written and read. The key and reference parts are marked
 * inline. Each field is given its JSON, YAML and CSV keys, and some also get a list, human or wide
 * label.
 */
#include "model/dto/account.h"

DZ_DESCRIBE_RECORD(dz::model::dto, Account) {
  using R = dz::model::dto::Account;
  // Registration tokens have no CSV key and carry only a wide label, and Deleted has no label of
  // any kind.
  b.part<&R::key>(R"(json:",inline" yaml:",inline")")
      .part<&R::ref>(R"(json:",inline" yaml:",inline")")
      .field<&R::TypeName>(R"(json:"typeName" yaml:"typeName" csv:"typeName" human:"Type")")
      .field<&R::Name>(R"(json:"name" yaml:"name" csv:"name" list:"name" human:"Name")")
      .field<&R::FullName>(R"(json:"fullName" yaml:"fullName" csv:"fullName" list:"fullName" human:"Full Name")")
      .field<&R::RegistrationTokens>(R"(json:"registrationTokens" yaml:"registrationTokens" wide:"Token")")
      .field<&R::Roles>(R"(json:"roles" yaml:"roles" csv:"roles" human:"Roles")")
      .field<&R::ClientID>(R"(json:"clientId" yaml:"clientId" csv:"clientId" wide:"ClientID")")
      .field<&R::PartnerID>(R"(json:"partnerId" yaml:"partnerId" csv:"partnerId" wide:"PartnerID")")
      .field<&R::Enabled>(R"(json:"enabled" yaml:"enabled" csv:"enabled" human:"Enabled")")
      .field<&R::Deleted>(R"(json:"deleted" yaml:"deleted" csv:"deleted")")
      .field<&R::LastLogin>(R"(json:"lastLogin" yaml:"lastLogin" csv:"lastLogin" human:"Last Login")");
}
