/*
 * Implements the key helpers, the coordinate lookup and the full-name joining of the shared record
 * parts, and describes each part's fields with per-format tag text for the record I/O layer. The
 * key helpers never store a generated identifier, so a caller that needs one persisted must set it
 * itself. Address coordinates are filled only through a lookup function passed in by the caller.
 */
#include "model/parts.h"

namespace dz::model {

// An empty text key counts as absent; any non-empty text, even blanks, is returned as it is.
std::string BaseModelID::GetIDOrNew() const { return ID.empty() ? core::NewID() : ID; }

// Goes through GetUUIDOrNew, so a nil key yields the text of a freshly made UUID; since nothing is
// stored, each call on a nil key asks for a new one.
std::string BaseModelUUID::GetIDOrNew() const { return GetUUIDOrNew().String(); }

core::UUID BaseModelUUID::GetUUIDOrNew() const { return ID.IsEmpty() ? core::NewUUID() : ID; }

core::Status BaseModelUUID::SetID(std::string_view id) {
  // The parse result is false on failure and carries the error; only after that check is it
  // dereferenced to get the UUID.
  auto parsed = core::ParseUUID(id);
  if (!parsed) return core::Fail(parsed.error());
  ID = *parsed;
  return {};
}

std::vector<std::uint8_t> BaseModelUUID::GetByteID() const {
  // The range constructor copies the key's bytes, so the returned vector does not refer back to
  // the record.
  const auto bytes = ID.Bytes();
  return {bytes.begin(), bytes.end()};
}

void Address::ResolveCoordinates(const CoordinatesLookup& lookup) {
  // Returns early when street, zip or city is missing, or when coordinates already exist; to look
  // up again after an address change, call InvalidateAddress first.
  if (!Street || !Zip || !City || GeoPoint) return;
  // Country is not part of the query. For example, street "Main 1", zip "12345" and city "Town"
  // give "Main 1 12345 Town".
  auto point = lookup(*Street + " " + *Zip + " " + *City);
  // The lookup's error is dropped; only a found point is stored, in a new reference.
  if (point) GeoPoint = recordio::Ref<recordio::GeoPoint>(*point);
}

std::string Contact::GetFullName() const {
  std::string name;
  bool first = true;
  // Salutation and maiden name are left out. For example, first "F" and last "L" with middle and
  // additional unset give "F L"; with none set the result is empty.
  for (const auto* part : {&FirstName, &MiddleName, &LastName, &AdditionalName}) {
    if (!*part) continue;
    // The blank goes before every part except the first one taken, so unset parts leave no stray
    // blanks; a part set to empty text still counts and takes its blank.
    if (!first) name += ' ';
    name += **part;
    first = false;
  }
  return name;
}

}  // namespace dz::model

// Each field call binds a member to a raw tag string whose key:"value" pairs give its name in each
// format.
DZ_DESCRIBE_RECORD(dz::model, BaseModelID) {
  using R = dz::model::BaseModelID;
  b.field<&R::ID>(R"(json:"id" yaml:"id" csv:"id" human:"ID" list:"id" quiet:"true")");
}

DZ_DESCRIBE_RECORD(dz::model, BaseModelUUID) {
  using R = dz::model::BaseModelUUID;
  b.field<&R::ID>(R"(json:"id" yaml:"id" csv:"id" human:"ID,shorten" wide:"ID" list:"id" quiet:"true")");
}

DZ_DESCRIBE_RECORD(dz::model, Notes) {
  using R = dz::model::Notes;
  b.field<&R::Notes>(R"(json:"notes" yaml:"notes" csv:"notes")");
}

DZ_DESCRIBE_RECORD(dz::model, Tax) {
  using R = dz::model::Tax;
  b.field<&R::TaxID>(R"(json:"taxId" yaml:"taxId" csv:"taxId" human:"Tax ID")");
}

DZ_DESCRIBE_RECORD(dz::model, Legal) {
  using R = dz::model::Legal;
  b.field<&R::CommercialRegister>(
       R"(json:"commercialRegister" yaml:"commercialRegister" csv:"CommercialRegister" human:"CommercialRegister")")
      .field<&R::DistrictCourt>(
          R"(json:"districtCourt" yaml:"districtCourt" csv:"DistrictCourt" human:"DistrictCourt")")
      .field<&R::GeneralManager>(
          R"(json:"generalManager" yaml:"generalManager" csv:"GeneralManager" human:"GeneralManager")");
}

// GeoPoint carries only json and yaml tags, so it gets no csv, human or wide name here.
DZ_DESCRIBE_RECORD(dz::model, Address) {
  using R = dz::model::Address;
  b.field<&R::Street>(R"(json:"street" yaml:"street" csv:"street" wide:"Street")")
      .field<&R::City>(R"(json:"city" yaml:"city" csv:"city" human:"City")")
      .field<&R::Zip>(R"(json:"zip" yaml:"zip" csv:"zip" wide:"Zip")")
      .field<&R::Country>(R"(json:"country" yaml:"country" csv:"Country")")
      .field<&R::GeoPoint>(R"(json:"geoPoint" yaml:"geoPoint")");
}

DZ_DESCRIBE_RECORD(dz::model, Bank) {
  using R = dz::model::Bank;
  b.field<&R::BankName>(R"(json:"bankName" yaml:"bankName" csv:"bankName")")
      .field<&R::Holder>(R"(json:"holder" yaml:"holder" csv:"holder")")
      .field<&R::BIC>(R"(json:"bic" yaml:"bic" csv:"bic")")
      .field<&R::IBAN>(R"(json:"iban" yaml:"iban" csv:"iban")")
      .field<&R::AccountNumber>(R"(json:"accountNumber" yaml:"accountNumber" csv:"accountNumber")")
      .field<&R::BankIdentifier>(R"(json:"bankIdentifier" yaml:"bankIdentifier" csv:"bankIdentifier")");
}

DZ_DESCRIBE_RECORD(dz::model, Contact) {
  using R = dz::model::Contact;
  b.field<&R::CompanyName>(
       R"(json:"companyName" yaml:"companyName" csv:"companyName" human:"Company Name" list:"companyName")")
      .field<&R::Salutation>(R"(json:"salutation" yaml:"salutation" csv:"salutation")")
      .field<&R::FirstName>(R"(json:"firstName" yaml:"firstName" csv:"firstName" human:"First Name")")
      .field<&R::MiddleName>(R"(json:"middleName" yaml:"middleName" csv:"middleName" wide:"Middle Name")")
      .field<&R::LastName>(R"(json:"lastName" yaml:"lastName" csv:"lastName" human:"Last Name")")
      .field<&R::AdditionalName>(R"(json:"additionalName" yaml:"additionalName" csv:"additionalName")")
      .field<&R::MaidenName>(R"(json:"maidenName" yaml:"maidenName" csv:"maidenName")")
      .field<&R::Email>(R"(json:"email" yaml:"email" csv:"email" human:"E-Mail")")
      .field<&R::Phone>(R"(json:"phone" yaml:"phone" csv:"phone" human:"Phone")")
      .field<&R::Mobile>(R"(json:"mobile" yaml:"mobile" csv:"mobile" human:"Mobile")")
      .field<&R::Fax>(R"(json:"fax" yaml:"fax" csv:"fax")")
      .field<&R::Website>(R"(json:"website" yaml:"website" csv:"website")")
      .field<&R::BirthDate>(R"(json:"birthDate" yaml:"birthDate" csv:"birthDate")");
}
