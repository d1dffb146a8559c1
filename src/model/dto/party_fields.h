#pragma once

#include <optional>

#include "core/types/date_de.h"
#include "core/types/time.h"
#include "model/business.h"
#include "model/parts.h"

namespace dz::model::dto {

// The flat records (the task record, the legacy interchange parts) carry the client's bank account,
// the creditor and the debtor as members with fixed German names: E…, G… and S…. Each record that
// has such members fills them here, from the model, every value copied as it stands. What differs
// between the records is the type of their date members: a point in time, or a German date.

// Stores a point in time in a point-in-time member, as it is.
inline void StoreDate(std::optional<core::Time>& to, const std::optional<core::Time>& from) { to = from; }
// Stores a point in time in a German date member (its day).
inline void StoreDate(std::optional<core::DateDE>& to, const std::optional<core::Time>& from) {
  to = core::ToDateDEPtr(from);
}

// Fills EBank, EKontoinhaber, EBIC and EIBAN from a bank account.
template <class Flat>
void FillBankFields(Flat& to, const model::Bank& bank) {
  to.EBank = bank.BankName;
  to.EKontoinhaber = bank.Holder;
  to.EBIC = bank.BIC;
  to.EIBAN = bank.IBAN;
}

// Fills the creditor members from GVorname to GSepaClientIdentificationNumber (not the street,
// which only the task record has).
template <class Flat>
void FillCreditorFields(Flat& to, const model::Creditor& c) {
  to.GVorname = c.Contact.FirstName;
  to.GName1 = c.Name;
  to.GName2 = c.Contact.LastName;
  to.GPLZ = c.Address.Zip;
  to.GOrt = c.Address.City;
  to.GUrsprungsglaeubiger = c.OriginalCreditor;
  to.GSepaMandateReference = c.SepaMandateReference;
  to.GSepaClientIdentificationNumber = c.SepaClientIdentificationNumber;
}

// Fills the debtor members from SAnrede to SSonstigesPfaendbaresVermoegen; the dates by the type of
// the record's date members (StoreDate).
template <class Flat>
void FillDebtorFields(Flat& to, const model::Debtor& d) {
  to.SAnrede = d.Contact.Salutation;
  to.SVorname = d.Contact.FirstName;
  to.SName1 = d.Contact.LastName;
  to.SName2 = d.Contact.MiddleName;
  to.SStrasse = d.Address.Street;
  to.SPLZ = d.Address.Zip;
  to.SOrt = d.Address.City;
  to.SVoradressen = d.PrevAddresses;
  StoreDate(to.SGeburtsdatum, d.Contact.BirthDate);
  to.SGeburtsname = d.Contact.MaidenName;
  to.STelefon = d.Contact.Phone;
  to.SEmail = d.Contact.Email;
  to.SFamilienstand = d.MaritalStatus;
  StoreDate(to.SDatumEV, d.StatementDate);
  StoreDate(to.SDatumHaftbefehl, d.ArrestWarrantDate);
  to.SBank = d.Bank.BankName;
  to.SKontoinhaber = d.Bank.Holder;
  to.SBIC = d.Bank.BIC;
  to.SIBAN = d.Bank.IBAN;
  to.SKinder = d.Children;
  to.SEinkommen = d.Income;
  to.SArbeitgeber = d.Employer;
  to.SLebensversicherung = d.LifeInsurance;
  to.SBausparer = d.BuildingSavingsContract;
  to.SPKW = d.Car;
  to.SVermieter = d.Landlord;
  to.SSonstigesPfaendbaresVermoegen = d.OtherSeizableAssets;
}

}  // namespace dz::model::dto
