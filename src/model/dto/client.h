#pragma once

#include <optional>
#include <string>

#include "core/types/iban.h"
#include "core/types/time.h"
#include "model/dto/base_model_ref.h"
#include "model/parts.h"
#include "recordio/type_info.h"

namespace dz::model::dto {

// A client (the submitter of assignments) as the server's API hands it out.
struct Client {
  // The UUID key.
  model::BaseModelUUID key;
  // The external reference.
  BaseModelRef ref;
  // Free notes.
  model::Notes notes;
  // The general manager.
  std::optional<std::string> GeneralManager;
  // The e-mail address.
  std::optional<std::string> Email;
  // The phone number.
  std::optional<std::string> Phone;
  // The fax number.
  std::optional<std::string> Fax;
  // The company name.
  std::optional<std::string> CompanyName;
  // The name.
  std::optional<std::string> Name;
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
  // The contact's maiden name.
  std::optional<std::string> MaidenName;
  // The contact's date of birth.
  std::optional<core::Time> BirthDate;
  // Where invoices go.
  std::optional<std::string> InvoiceEmail;
  // Where statements go.
  std::optional<std::string> StatementEmail;
  // Where status reports go.
  std::optional<std::string> StatusEmail;
  // Where deliveries go.
  std::optional<std::string> DeliveryEmail;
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
  // The tax identifier.
  std::optional<std::string> TaxID;

  // The canonical text of the key (also for the nil UUID).
  std::string GetID() const { return key.GetID(); }
  // The database table name.
  static std::string TableName() { return "clients"; }
};

}  // namespace dz::model::dto

DZ_DECLARE_RECORD(dz::model::dto, Client);
