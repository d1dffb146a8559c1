#pragma once

// The business records: clients, partners, creditors, debtors, documents, regions and key-value entries.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/meta.h"
#include "model/parts.h"
#include "recordio/list.h"
#include "recordio/ref.h"
#include "recordio/type_info.h"

namespace dz::model {

struct Assignment;

// A client who hands claims in.
struct Client {
  model::BaseModelUUID BaseModelUUID;
  model::Meta Meta;
  model::Notes Notes;
  model::Legal Legal;
  model::Contact Contact;
  model::Address Address;
  model::Bank Bank;
  model::Tax Tax;
  model::Contact ContactInvoice;
  model::Contact ContactStatement;
  model::Contact ContactStatus;
  model::Contact ContactDelivery;

  // The key's text.
  std::string GetID() const { return BaseModelUUID.GetID(); }
  // The bookkeeping data.
  model::Meta& GetMeta() { return Meta; }
  // The bookkeeping data (read-only).
  const model::Meta& GetMeta() const { return Meta; }
  // The database table, "clients".
  static std::string_view TableName() { return "clients"; }
  // The fields of loaded associations (none).
  static std::vector<std::string> GetAssociations() { return {}; }
  // The association fields left out of writes (none).
  static std::vector<std::string> GetOmits() { return {}; }
  // The display name, company name, full name or reference, else the key's text.
  std::string GetDisplayName() const;

  friend bool operator==(const Client&, const Client&) = default;
};

// A partner who works on claims.
struct Partner {
  model::BaseModelUUID BaseModelUUID;
  model::Meta Meta;
  model::Notes Notes;
  std::optional<std::string> Color;
  std::optional<bool> AcceptMinors;
  model::Contact Contact;
  model::Address Address;
  model::Bank Bank;
  model::Tax Tax;
  model::Legal Legal;
  std::optional<std::int64_t> Capacity;

  // The key's text.
  std::string GetID() const { return BaseModelUUID.GetID(); }
  // The bookkeeping data.
  model::Meta& GetMeta() { return Meta; }
  // The bookkeeping data (read-only).
  const model::Meta& GetMeta() const { return Meta; }
  // The database table, "partners".
  static std::string_view TableName() { return "partners"; }
  // The fields of loaded associations (none).
  static std::vector<std::string> GetAssociations() { return {}; }
  // The association fields left out of writes (none).
  static std::vector<std::string> GetOmits() { return {}; }
  // The display name, company name, full name or reference, else the key's text.
  std::string GetDisplayName() const;

  friend bool operator==(const Partner&, const Partner&) = default;
};

// The creditor of claims.
struct Creditor {
  model::BaseModelUUID BaseModelUUID;
  model::Meta Meta;
  model::Notes Notes;
  recordio::List<Assignment> Assignments;
  std::optional<std::string> Name;
  std::optional<std::string> OriginalCreditor;
  std::optional<std::string> SepaMandateReference;
  std::optional<std::string> SepaClientIdentificationNumber;
  model::Contact Contact;
  model::Address Address;

  // The key's text.
  std::string GetID() const { return BaseModelUUID.GetID(); }
  // The bookkeeping data.
  model::Meta& GetMeta() { return Meta; }
  // The bookkeeping data (read-only).
  const model::Meta& GetMeta() const { return Meta; }
  // The database table, "creditors".
  static std::string_view TableName() { return "creditors"; }
  // The fields of loaded associations: the assignments.
  static std::vector<std::string> GetAssociations() { return {"Assignments"}; }
  // The association fields left out of writes (none).
  static std::vector<std::string> GetOmits() { return {}; }
  // The display name of the bookkeeping data.
  std::string GetDisplayName() const { return Meta.GetDisplayName(); }

  friend bool operator==(const Creditor&, const Creditor&) = default;
};

// The debtor of claims.
struct Debtor {
  model::BaseModelUUID BaseModelUUID;
  model::Meta Meta;
  model::Contact Contact;
  model::Address Address;
  std::optional<std::string> PrevAddresses;
  std::optional<std::string> MaritalStatus;
  std::optional<core::Time> StatementDate;
  std::optional<core::Time> ArrestWarrantDate;
  std::optional<std::string> Children;
  std::optional<std::string> Income;
  std::optional<std::string> Employer;
  std::optional<std::string> LifeInsurance;
  std::optional<std::string> BuildingSavingsContract;
  std::optional<std::string> Car;
  std::optional<std::string> Landlord;
  std::optional<std::string> OtherSeizableAssets;
  model::Bank Bank;
  recordio::List<Assignment> Assignments;
  model::Notes Notes;

  // The key's text.
  std::string GetID() const { return BaseModelUUID.GetID(); }
  // The bookkeeping data.
  model::Meta& GetMeta() { return Meta; }
  // The bookkeeping data (read-only).
  const model::Meta& GetMeta() const { return Meta; }
  // The database table, "debtors".
  static std::string_view TableName() { return "debtors"; }
  // The fields of loaded associations: the assignments.
  static std::vector<std::string> GetAssociations() { return {"Assignments"}; }
  // The association fields left out of writes (none).
  static std::vector<std::string> GetOmits() { return {}; }
  // The display name of the bookkeeping data.
  std::string GetDisplayName() const { return Meta.GetDisplayName(); }

  friend bool operator==(const Debtor&, const Debtor&) = default;
};

// A document attached to another record.
struct Document {
  model::BaseModelUUID BaseModelUUID;
  model::Meta Meta;
  model::Notes Notes;
  std::optional<core::UUID> ReferenceID;
  std::optional<std::string> ReferenceType;
  std::optional<std::string> Name;

  // The key's text.
  std::string GetID() const { return BaseModelUUID.GetID(); }
  // The bookkeeping data.
  model::Meta& GetMeta() { return Meta; }
  // The bookkeeping data (read-only).
  const model::Meta& GetMeta() const { return Meta; }
  // The database table, "documents".
  static std::string_view TableName() { return "documents"; }
  // The fields of loaded associations (none).
  static std::vector<std::string> GetAssociations() { return {}; }
  // The association fields left out of writes (none).
  static std::vector<std::string> GetOmits() { return {}; }
  // The display name of the bookkeeping data.
  std::string GetDisplayName() const { return Meta.GetDisplayName(); }

  friend bool operator==(const Document&, const Document&) = default;
};

// A region with the partner responsible for it.
struct Region {
  model::BaseModelID BaseModelID;
  std::optional<core::UUID> PID;
  recordio::Ref<model::Partner> Partner;

  // The identifier.
  std::string GetID() const { return BaseModelID.GetID(); }
  // The database table, "regions".
  static std::string_view TableName() { return "regions"; }
  // The fields of loaded associations: the partner.
  static std::vector<std::string> GetAssociations() { return {"Partner"}; }
  // The association fields left out of writes: the partner.
  static std::vector<std::string> GetOmits() { return {"Partner"}; }

  friend bool operator==(const Region&, const Region&) = default;
};

// A key-value entry of the server.
struct KVStore {
  model::BaseModelID BaseModelID;
  std::optional<std::string> Value;

  // The key.
  std::string GetID() const { return BaseModelID.GetID(); }
  // The fields of loaded associations (none).
  static std::vector<std::string> GetAssociations() { return {}; }
  // The association fields left out of writes (none).
  static std::vector<std::string> GetOmits() { return {}; }

  friend bool operator==(const KVStore&, const KVStore&) = default;
};

}  // namespace dz::model

DZ_DECLARE_RECORD(dz::model, Client);
DZ_DECLARE_RECORD(dz::model, Partner);
DZ_DECLARE_RECORD(dz::model, Creditor);
DZ_DECLARE_RECORD(dz::model, Debtor);
DZ_DECLARE_RECORD(dz::model, Document);
DZ_DECLARE_RECORD(dz::model, Region);
DZ_DECLARE_RECORD(dz::model, KVStore);

// Creditors and debtors hold their assignments, which complete the types they refer to.
#include "model/assignment.h"
