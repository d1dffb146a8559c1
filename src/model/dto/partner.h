#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/types/iban.h"
#include "model/dto/base_model_ref.h"
#include "model/parts.h"
#include "recordio/type_info.h"

namespace dz::model::dto {

// A partner (the executor of assignments) as the server's API hands it out.
struct Partner {
  // The UUID key.
  model::BaseModelUUID key;
  // The external reference.
  BaseModelRef ref;
  // Free notes.
  model::Notes notes;
  // The colour the partner is shown in.
  std::optional<std::string> Color;
  // Whether the partner takes minor orders.
  std::optional<bool> AcceptMinors;
  // The company name.
  std::optional<std::string> CompanyName;
  // The e-mail address.
  std::optional<std::string> Email;
  // The phone number.
  std::optional<std::string> Phone;
  // The contact's salutation.
  std::optional<std::string> Salutation;
  // The contact's first name.
  std::optional<std::string> FirstName;
  // The contact's middle name.
  std::optional<std::string> MiddleName;
  // The contact's last name.
  std::optional<std::string> LastName;
  // The contact's additional name.
  std::optional<std::string> AdditionalName;
  // The street.
  std::optional<std::string> Street;
  // The city.
  std::optional<std::string> City;
  // The postcode.
  std::optional<std::string> Zip;
  // The country.
  std::optional<std::string> Country;
  // The bank's name.
  std::optional<std::string> BankName;
  // The account holder.
  std::optional<std::string> Holder;
  // The BIC.
  std::optional<std::string> BIC;
  // The IBAN.
  std::optional<core::Iban> IBAN;
  // The account number.
  std::optional<std::string> AccountNumber;
  // The bank code.
  std::optional<std::string> BankIdentifier;
  // The commercial register entry.
  std::optional<std::string> CommercialRegister;
  // The register court.
  std::optional<std::string> DistrictCourt;
  // The general manager.
  std::optional<std::string> GeneralManager;
  // How many assignments the partner can take.
  std::optional<std::int64_t> Capacity;

  // The canonical text of the key (also for the nil UUID).
  std::string GetID() const { return key.GetID(); }
  // The database table name.
  static std::string TableName() { return "partners"; }
};

}  // namespace dz::model::dto

DZ_DECLARE_RECORD(dz::model::dto, Partner);
