/*
 * Describes the transfer form of a client for the record formats. The key, reference and notes
 * parts are marked inline, and each field is given its JSON, YAML and CSV keys. These keys are the
 * client's outward names, so renaming one changes the data that is written and the keys that
 * reading expects.
 */
#include "model/dto/client.h"

DZ_DESCRIBE_RECORD(dz::model::dto, Client) {
  using R = dz::model::dto::Client;
  // The CSV keys follow no single pattern. From DeliveryEmail on they are capitalised, and
  // BankName's CSV key is Bankname, while the JSON and YAML keys stay lower camel case throughout.
  // Only Email, Phone, CompanyName, Name, Street, City and Zip have a human label; the contact
  // names, birth date, mail routes, bank and tax fields have none.
  b.part<&R::key>(R"(json:",inline" yaml:",inline")")
      .part<&R::ref>(R"(json:",inline" yaml:",inline")")
      .part<&R::notes>(R"(json:",inline" yaml:",inline")")
      .field<&R::GeneralManager>(R"(json:"generalManager" yaml:"generalManager" csv:"generalManager")")
      .field<&R::Email>(R"(json:"email" yaml:"email" csv:"email" human:"Email")")
      .field<&R::Phone>(R"(json:"phone" yaml:"phone" csv:"phone" human:"Phone")")
      .field<&R::Fax>(R"(json:"fax" yaml:"fax" csv:"fax")")
      .field<&R::CompanyName>(R"(json:"companyName" yaml:"companyName" csv:"companyName" human:"Company Name")")
      .field<&R::Name>(R"(json:"name" yaml:"name" csv:"name" human:"Name")")
      .field<&R::Salutation>(R"(json:"salutation" yaml:"salutation" csv:"salutation")")
      .field<&R::FirstName>(R"(json:"firstName" yaml:"firstName" csv:"firstName")")
      .field<&R::MiddleName>(R"(json:"middleName" yaml:"middleName" csv:"middleName")")
      .field<&R::LastName>(R"(json:"lastName" yaml:"lastName" csv:"lastName")")
      .field<&R::AdditionalName>(R"(json:"additionalName" yaml:"additionalName" csv:"additionalName")")
      .field<&R::MaidenName>(R"(json:"maidenName" yaml:"maidenName" csv:"maidenName")")
      .field<&R::BirthDate>(R"(json:"birthDate" yaml:"birthDate" csv:"birthDate")")
      .field<&R::InvoiceEmail>(R"(json:"invoiceEmail" yaml:"invoiceEmail" csv:"invoiceEmail")")
      .field<&R::StatementEmail>(R"(json:"statementEmail" yaml:"statementEmail" csv:"statementEmail")")
      .field<&R::StatusEmail>(R"(json:"statusEmail" yaml:"statusEmail" csv:"statusEmail")")
      .field<&R::DeliveryEmail>(R"(json:"deliveryEmail" yaml:"deliveryEmail" csv:"DeliveryEmail")")
      .field<&R::Street>(R"(json:"street" yaml:"street" csv:"Street" human:"Street")")
      .field<&R::City>(R"(json:"city" yaml:"city" csv:"City" human:"City")")
      .field<&R::Zip>(R"(json:"zip" yaml:"zip" csv:"Zip" human:"Zip")")
      .field<&R::Country>(R"(json:"country" yaml:"country" csv:"Country")")
      .field<&R::BankName>(R"(json:"bankName" yaml:"bankName" csv:"Bankname")")
      .field<&R::Holder>(R"(json:"holder" yaml:"holder" csv:"Holder")")
      .field<&R::BIC>(R"(json:"bic" yaml:"bic" csv:"BIC")")
      .field<&R::IBAN>(R"(json:"iban" yaml:"iban" csv:"IBAN")")
      .field<&R::TaxID>(R"(json:"taxId" yaml:"taxId" csv:"TaxID")");
}
