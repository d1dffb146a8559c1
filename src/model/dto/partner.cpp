/*
 * Describes the transfer form of a partner for the record formats. The key, reference and notes
 * parts are marked inline, and each field is given its JSON, YAML and CSV keys; some also get a
 * human or wide label. These keys are the partner's outward names, so renaming one changes the
 * data that is written.
 */
#include "model/dto/partner.h"

DZ_DESCRIBE_RECORD(dz::model::dto, Partner) {
  using R = dz::model::dto::Partner;
  // Unlike the client's, the CSV keys here are all lower camel case. Most labels are German, such
  // as Farbe, Firmenname and PLZ, with GeneralManager and Capacity the English exceptions.
  // Capacity has no JSON or YAML key, only a CSV key and a wide label. Salutation, the bank fields
  // and the register entries carry no label.
  b.part<&R::key>(R"(json:",inline" yaml:",inline")")
      .part<&R::ref>(R"(json:",inline" yaml:",inline")")
      .part<&R::notes>(R"(json:",inline" yaml:",inline")")
      .field<&R::Color>(R"(json:"color" yaml:"color" csv:"color" wide:"Farbe")")
      .field<&R::AcceptMinors>(R"(json:"acceptMinors" yaml:"acceptMinors" csv:"acceptMinors" wide:"Geringaufträge")")
      .field<&R::CompanyName>(R"(json:"companyName" yaml:"companyName" csv:"companyName" human:"Firmenname")")
      .field<&R::Email>(R"(json:"email" yaml:"email" csv:"email" human:"E-Mail")")
      .field<&R::Phone>(R"(json:"phone" yaml:"phone" csv:"phone" human:"Telefon")")
      .field<&R::Salutation>(R"(json:"salutation" yaml:"salutation" csv:"salutation")")
      .field<&R::FirstName>(R"(json:"firstName" yaml:"firstName" csv:"firstName" wide:"Vorname")")
      .field<&R::MiddleName>(R"(json:"middleName" yaml:"middleName" csv:"middleName")")
      .field<&R::LastName>(R"(json:"lastName" yaml:"lastName" csv:"lastName" wide:"Nachname")")
      .field<&R::AdditionalName>(R"(json:"additionalName" yaml:"additionalName" csv:"additionalName")")
      .field<&R::Street>(R"(json:"street" yaml:"street" csv:"street" wide:"Strasse")")
      .field<&R::City>(R"(json:"city" yaml:"city" csv:"city" human:"Ort")")
      .field<&R::Zip>(R"(json:"zip" yaml:"zip" csv:"zip" human:"PLZ")")
      .field<&R::Country>(R"(json:"country" yaml:"country" csv:"country")")
      .field<&R::BankName>(R"(json:"bankName" yaml:"bankName" csv:"bankName")")
      .field<&R::Holder>(R"(json:"holder" yaml:"holder" csv:"holder")")
      .field<&R::BIC>(R"(json:"bic" yaml:"bic" csv:"bic")")
      .field<&R::IBAN>(R"(json:"iban" yaml:"iban" csv:"iban")")
      .field<&R::AccountNumber>(R"(json:"accountNumber" yaml:"accountNumber" csv:"accountNumber")")
      .field<&R::BankIdentifier>(R"(json:"bankIdentifier" yaml:"bankIdentifier" csv:"bankIdentifier")")
      .field<&R::CommercialRegister>(R"(json:"commercialRegister" yaml:"commercialRegister" csv:"commercialRegister")")
      .field<&R::DistrictCourt>(R"(json:"districtCourt" yaml:"districtCourt" csv:"districtCourt")")
      .field<&R::GeneralManager>(
          R"(json:"generalManager" yaml:"generalManager" csv:"generalManager" human:"GeneralManager")")
      .field<&R::Capacity>(R"(csv:"capacity" wide:"Capacity")");
}
