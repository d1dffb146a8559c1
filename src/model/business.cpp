/*
 * Gives clients and partners one shared rule for choosing a display name, and describes to the
 * record layer how clients, partners, creditors, debtors, documents, regions and key-value entries
 * are named in each output format. Both GetDisplayName methods call the same helper on their own
 * bookkeeping data, contact and key. A change to that helper therefore changes how both kinds are
 * shown.
 */
#include "model/business.h"

namespace dz::model {
namespace {

// The display name of a client or partner: the bookkeeping display name, the company name, the
// contact's full name, the reference, and finally the key's text, the first that is not empty.
std::string CompanyDisplayName(const model::Meta& meta, const model::Contact& contact, const BaseModelUUID& key) {
  // An empty display name is skipped just like an absent one, so clearing it falls back to the
  // company name.
  if (meta.DisplayName && !meta.DisplayName->empty()) return *meta.DisplayName;
  if (contact.CompanyName && !contact.CompanyName->empty()) return *contact.CompanyName;
  // The contact's full name is computed first and used only if it is not empty. For example, with
  // no display name, no company name and an empty full name, a REF of "K-1" gives "K-1".
  if (std::string full = contact.GetFullName(); !full.empty()) return full;
  if (meta.REF && !meta.REF->empty()) return *meta.REF;
  // The key's text is the last choice and is returned without checking whether it is empty.
  return key.GetID();
}

}  // namespace

// Clients and partners go through the same helper, so they pick their display names in the same
// order.
std::string Client::GetDisplayName() const { return CompanyDisplayName(Meta, Contact, BaseModelUUID); }

std::string Partner::GetDisplayName() const { return CompanyDisplayName(Meta, Contact, BaseModelUUID); }

}  // namespace dz::model

// In this description only Meta and Notes carry inline tags. The key, legal, contact, address,
// bank and tax parts and the four contact fields are registered with empty tags.
DZ_DESCRIBE_RECORD(dz::model, Client) {
  using R = dz::model::Client;
  b.part<&R::BaseModelUUID>("")
      .part<&R::Meta>(R"(json:",inline" yaml:",inline")")
      .part<&R::Notes>(R"(json:",inline" yaml:",inline")")
      .part<&R::Legal>("")
      .part<&R::Contact>("")
      .part<&R::Address>("")
      .part<&R::Bank>("")
      .part<&R::Tax>("")
      .field<&R::ContactInvoice>("")
      .field<&R::ContactStatement>("")
      .field<&R::ContactStatus>("")
      .field<&R::ContactDelivery>("");
}

// Unlike Client, every part of Partner is inlined. Color appears as a list column and Capacity as
// a CSV and wide column.
DZ_DESCRIBE_RECORD(dz::model, Partner) {
  using R = dz::model::Partner;
  b.part<&R::BaseModelUUID>(R"(json:",inline" yaml:",inline")")
      .part<&R::Meta>(R"(json:",inline" yaml:",inline")")
      .part<&R::Notes>(R"(json:",inline" yaml:",inline")")
      .field<&R::Color>(R"(list:"color")")
      .field<&R::AcceptMinors>("")
      .part<&R::Contact>(R"(json:",inline" yaml:",inline")")
      .part<&R::Address>(R"(json:",inline" yaml:",inline")")
      .part<&R::Bank>(R"(json:",inline" yaml:",inline")")
      .part<&R::Tax>(R"(json:",inline" yaml:",inline")")
      .part<&R::Legal>(R"(json:",inline" yaml:",inline")")
      .field<&R::Capacity>(R"(csv:"Capacity" wide:"Capacity")");
}

// Assignments and Name are registered without tags, while the SEPA and original-creditor fields
// get JSON, YAML and CSV names.
DZ_DESCRIBE_RECORD(dz::model, Creditor) {
  using R = dz::model::Creditor;
  b.part<&R::BaseModelUUID>(R"(json:",inline" yaml:",inline")")
      .part<&R::Meta>(R"(json:",inline" yaml:",inline")")
      .part<&R::Notes>(R"(json:",inline" yaml:",inline")")
      .field<&R::Assignments>("")
      .field<&R::Name>("")
      .field<&R::OriginalCreditor>(R"(json:"originalCreditor" yaml:"originalCreditor" csv:"originalCreditor")")
      .field<&R::SepaMandateReference>(
          R"(json:"sepaMandateReference" yaml:"sepaMandateReference" csv:"sepaMandateReference")")
      .field<&R::SepaClientIdentificationNumber>(
          R"(json:"sepaClientIdentificationNumber" yaml:"sepaClientIdentificationNumber" csv:"sepaClientIdentificationNumber")")
      .part<&R::Contact>(R"(json:",inline" yaml:",inline")")
      .part<&R::Address>(R"(json:",inline" yaml:",inline")");
}

// Each debtor fact field has the same JSON, YAML and CSV name. Assignments has no tags.
DZ_DESCRIBE_RECORD(dz::model, Debtor) {
  using R = dz::model::Debtor;
  b.part<&R::BaseModelUUID>(R"(json:",inline" yaml:",inline")")
      .part<&R::Meta>(R"(json:",inline" yaml:",inline")")
      .part<&R::Contact>(R"(json:",inline" yaml:",inline")")
      .part<&R::Address>(R"(json:",inline" yaml:",inline")")
      .field<&R::PrevAddresses>(R"(json:"prevAddresses" yaml:"prevAddresses" csv:"prevAddresses")")
      .field<&R::MaritalStatus>(R"(json:"maritalStatus" yaml:"maritalStatus" csv:"maritalStatus")")
      .field<&R::StatementDate>(R"(json:"statementDate" yaml:"statementDate" csv:"statementDate")")
      .field<&R::ArrestWarrantDate>(R"(json:"arrestWarrantDate" yaml:"arrestWarrantDate" csv:"arrestWarrantDate")")
      .field<&R::Children>(R"(json:"children" yaml:"children" csv:"children")")
      .field<&R::Income>(R"(json:"income" yaml:"income" csv:"income")")
      .field<&R::Employer>(R"(json:"employer" yaml:"employer" csv:"employer")")
      .field<&R::LifeInsurance>(R"(json:"lifeInsurance" yaml:"lifeInsurance" csv:"lifeInsurance")")
      .field<&R::BuildingSavingsContract>(
          R"(json:"buildingSavingsContract" yaml:"buildingSavingsContract" csv:"buildingSavingsContract")")
      .field<&R::Car>(R"(json:"car" yaml:"car" csv:"car")")
      .field<&R::Landlord>(R"(json:"landlord" yaml:"landlord" csv:"landlord")")
      .field<&R::OtherSeizableAssets>(
          R"(json:"otherSeizableAssets" yaml:"otherSeizableAssets" csv:"otherSeizableAssets")")
      .part<&R::Bank>(R"(json:",inline" yaml:",inline")")
      .field<&R::Assignments>("")
      .part<&R::Notes>(R"(json:",inline" yaml:",inline")");
}

// ReferenceID, ReferenceType and Name have no tags, so they carry no explicit names in any format.
DZ_DESCRIBE_RECORD(dz::model, Document) {
  using R = dz::model::Document;
  b.part<&R::BaseModelUUID>(R"(json:",inline" yaml:",inline")")
      .part<&R::Meta>(R"(json:",inline" yaml:",inline")")
      .part<&R::Notes>(R"(json:",inline" yaml:",inline")")
      .field<&R::ReferenceID>("")
      .field<&R::ReferenceType>("")
      .field<&R::Name>("");
}

// PID is shown as "partner_id" in human output and as "PID" in lists. The loaded Partner has no
// tags.
DZ_DESCRIBE_RECORD(dz::model, Region) {
  using R = dz::model::Region;
  b.part<&R::BaseModelID>(R"(json:",inline" yaml:",inline")")
      .field<&R::PID>(R"(human:"partner_id" list:"PID")")
      .field<&R::Partner>("");
}

// The key part is inlined and named "id" in CSV and "ID" in human output. Value has no tags.
DZ_DESCRIBE_RECORD(dz::model, KVStore) {
  using R = dz::model::KVStore;
  b.part<&R::BaseModelID>(R"(json:",inline" yaml:",inline" csv:"id" human:"ID")").field<&R::Value>("");
}
