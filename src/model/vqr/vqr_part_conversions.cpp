// The conversions of the legacy record parts into the model and back. Into the model a value is
// copied only when it is not empty, so the model keeps its own value otherwise; from the model every
// value is copied as it stands.

#include "core/fmt.h"
#include "core/types/is_empty.h"
#include "model/account.h"
#include "model/assignment.h"
#include "model/business.h"
#include "model/dto/party_fields.h"
#include "model/vqr/vqr_parsers.h"
#include "model/vqr/vqr_parts.h"

namespace dz::model::vqr {

namespace {

// Stores `from` in `to` when it is not empty.
template <class T>
void CopyIfSet(std::optional<T>& to, const std::optional<T>& from) {
  // Whatever core::IsEmpty counts as empty leaves `to` untouched, so an empty legacy value never
  // erases a model value.
  if (!core::IsEmpty(from)) to = from;
}

// Stores a present amount with a decimal comma as a plain amount when it is not empty.
void CopyIfSet(std::optional<core::Currency>& to, const std::optional<core::CurrencyDE>& from) {
  // The amount is converted into the model's currency type only when it is kept.
  if (!core::IsEmpty(from)) to = from->ToCurrency();
}

// Stores a present German date as a time when it is not empty.
void CopyIfSet(std::optional<core::Time>& to, const std::optional<core::DateDE>& from) {
  if (!core::IsEmpty(from)) to = from->ToTime();
}

// Stores a present flag as a boolean when it is not empty (a false flag keeps the model's value).
void CopyIfSet(std::optional<bool>& to, const std::optional<core::Bool10>& from) {
  if (!core::IsEmpty(from)) to = from->ToBool();
}

// The error for a conversion that needs the loaded client.
core::Error NoClient(const model::Assignment& a) {
  return core::Errorf("assignment.Client is nil for Assignment ID: %s", a.GetID());
}

// The error for a conversion that needs the loaded partner.
core::Error NoPartner(const model::Assignment& a) {
  return core::Errorf("assignment.Partner is nil for Assignment ID: %s", a.GetID());
}

}  // namespace

core::Status VQRAktendaten::ToModel(model::Assignment& a) const {
  // An empty Stadium falls back to the model's current PhaseID, so the phase is checked either
  // way. Stadium "Gerichtlich" stores "c"; an empty Stadium with PhaseID "postc" keeps "postc".
  auto phase = VQRParsePhase(core::IsEmpty(Stadium) ? a.PhaseID : Stadium);
  if (!phase) {
    // On failure PhaseID is cleared and no other field is copied, so the model ends with no phase
    // rather than an unchecked one.
    a.PhaseID.reset();
    return core::Fail(phase.error());
  }
  a.PhaseID = *phase;
  CopyIfSet(a.Phone, Telefon);
  CopyIfSet(a.ClientReference, AktenzeichenEinspeisender);
  CopyIfSet(a.Comment, Bemerkung);
  CopyIfSet(a.SettlementLimit, Vergleichsgrenze);
  CopyIfSet(a.InstallmentLimit, Ratenzahlungsgrenze);
  CopyIfSet(a.CreditorReference, AktenzeichenDesGlaeubigers);
  CopyIfSet(a.InstallmentLabel, BezeichnungRatenzahlungsvereinbarung);
  CopyIfSet(a.InstallmentFee, GebuehrRatenzahlungsvereinbarung);
  CopyIfSet(a.ShowVATToDebtor, MwStGegenueberDemSchuldnerAusweisen);
  return {};
}

core::Status VQRAktendaten::FromModel(const model::Assignment& a) {
  // The legacy name comes from the model's PhaseID; "sv" gives "Überwachung".
  auto stage = VQRPhase(a.PhaseID);
  if (!stage) {
    // An unknown phase clears Stadium and returns before any other field is written, so the rest
    // of this part keeps its earlier contents.
    Stadium.reset();
    return core::Fail(stage.error());
  }
  Stadium = *stage;
  Telefon = a.Phone;
  AktenzeichenEinspeisender = a.ClientReference;
  Bemerkung = a.Comment;
  Vergleichsgrenze = a.SettlementLimit;
  // Amounts and the VAT flag pass through the Ptr helpers into the legacy comma-decimal and Bool10
  // types.
  Ratenzahlungsgrenze = core::ToCurrencyDEPtr(a.InstallmentLimit);
  AktenzeichenDesGlaeubigers = a.CreditorReference;
  BezeichnungRatenzahlungsvereinbarung = a.InstallmentLabel;
  GebuehrRatenzahlungsvereinbarung = core::ToCurrencyDEPtr(a.InstallmentFee);
  MwStGegenueberDemSchuldnerAusweisen = core::ToBool10Ptr(a.ShowVATToDebtor);
  return {};
}

// No sum is checked here; VQRForderung::Validate checks the amounts.
void VQRForderung::ToModel(model::Assignment& a) const {
  CopyIfSet(a.PrincipalClaim, Hauptforderung);
  CopyIfSet(a.Costs, Kosten);
  CopyIfSet(a.Interest, Zinsen);
  CopyIfSet(a.Payments, Zahlungen);
  CopyIfSet(a.TotalClaim, Gesamtforderung);
  CopyIfSet(a.DailyInterest, Tageszinsen);
  CopyIfSet(a.ClaimDescription, Forderungsbegruendung);
}

void VQRForderung::FromModel(const model::Assignment& a) {
  Hauptforderung = core::ToCurrencyDEPtr(a.PrincipalClaim);
  Kosten = core::ToCurrencyDEPtr(a.Costs);
  Zinsen = core::ToCurrencyDEPtr(a.Interest);
  Zahlungen = core::ToCurrencyDEPtr(a.Payments);
  Gesamtforderung = core::ToCurrencyDEPtr(a.TotalClaim);
  Tageszinsen = core::ToCurrencyDEPtr(a.DailyInterest);
  Forderungsbegruendung = a.ClaimDescription;
}

core::Status VQRBeauftragung::ToModel(model::Assignment& a) const {
  // The client record must be loaded, because Auftraggeber is written into the client's REF.
  if (!a.Meta.Client) return core::Fail(NoClient(a));
  // The REF is written before the type is parsed, so it stays changed even when the type fails.
  CopyIfSet(a.Meta.Client->Meta.REF, Auftraggeber);
  // An empty Auftragsart checks the model's TypeID again; "Eilauftrag" and "eil" both store "eil".
  auto type = VQRParseType(core::IsEmpty(Auftragsart) ? a.TypeID : Auftragsart);
  if (!type) {
    // A failing type clears TypeID, so no unchecked type remains.
    a.TypeID.reset();
    return core::Fail(type.error());
  }
  a.TypeID = *type;
  return {};
}

core::Status VQRBeauftragung::FromModel(const model::Assignment& a) {
  if (!a.Meta.Client) return core::Fail(NoClient(a));
  // An unknown TypeID clears Auftragsart and returns before Auftraggeber is written.
  auto name = VQRType(a.TypeID);
  if (!name) {
    Auftragsart.reset();
    return core::Fail(name.error());
  }
  Auftragsart = *name;
  Auftraggeber = a.Meta.Client->Meta.REF;
  return {};
}

core::Status VQRDaten::ToModel(model::Assignment& a) const {
  if (!a.Meta.Client) return core::Fail(NoClient(a));
  if (!a.Meta.Partner) return core::Fail(NoPartner(a));
  // takeID replaces a key's ID only when the text parses to a non-empty UUID. Unparsable or nil
  // text keeps the existing ID.
  const auto takeID = [](model::BaseModelUUID& key, const std::optional<std::string>& text) {
    const std::optional<core::UUID> id = core::ParseUUIDOrNil(text);
    if (id && !id->IsEmpty()) key.ID = *id;
  };
  // Each REF and ID is written into the loaded client and partner records, not into the assignment
  // itself.
  CopyIfSet(a.Meta.Client->Meta.REF, EinspeisenderNr);
  takeID(a.Meta.Client->BaseModelUUID, Einspeisender);
  CopyIfSet(a.Meta.Partner->Meta.REF, AusfuehrenderNr);
  takeID(a.Meta.Partner->BaseModelUUID, Ausfuehrender);
  return {};
}

core::Status VQRDaten::FromModel(const model::Assignment& a) {
  if (!a.Meta.Client) return core::Fail(NoClient(a));
  if (!a.Meta.Partner) return core::Fail(NoPartner(a));
  const model::Client& client = *a.Meta.Client;
  const model::Partner& partner = *a.Meta.Partner;
  // This copies `from` only when it is not empty, so the legacy field keeps its value when the
  // model side is empty. That differs from the plain copying used for the other values.
  const auto keepIfEmpty = [](std::optional<std::string>& to, const std::optional<std::string>& from) {
    if (!core::IsEmpty(from)) to = from;
  };
  keepIfEmpty(EinspeisenderNr, client.Meta.REF);
  // The IDs are wrapped as optional text so that the same emptiness rule applies to them.
  keepIfEmpty(Einspeisender, std::optional<std::string>(client.GetID()));
  keepIfEmpty(AusfuehrenderNr, partner.Meta.REF);
  keepIfEmpty(Ausfuehrender, std::optional<std::string>(partner.GetID()));
  // Bearbeitungsende comes from a.DueDate(), while the other dates come from the creation time and
  // AssignmentStateInfo.
  Einstelldatum = core::ToDateDEPtr(a.Meta.Created);
  Bestaetigungsdatum = core::ToDateDEPtr(a.AssignmentStateInfo.ConfirmationDate);
  Bearbeitungsende = core::ToDateDEPtr(a.DueDate());
  Rueckgabedatum = core::ToDateDEPtr(a.AssignmentStateInfo.ReturnDate);
  Rechnungsdatum = core::ToDateDEPtr(a.AssignmentStateInfo.InvoiceDate);
  Fertigstellungsdatum = core::ToDateDEPtr(a.AssignmentStateInfo.CompletionDate);
  return {};
}

core::Status VQRAuftrag::ToModel(model::Assignment& a, const model::Account& account, bool allowProcessed) const {
  // The REF is stored before the state is parsed, so a bad Auftragsstatus still leaves the new REF
  // in the model.
  CopyIfSet(a.Meta.REF, Auftrag);
  // A parse error returns before SetState, so the current state is not touched.
  auto state = model::ParseAssignmentStateTypePtr(Auftragsstatus);
  if (!state) return core::Fail(state.error());
  // A refused state change reaches the caller instead of passing for success.
  return a.AssignmentStateInfo.SetState(account, account.GetRelations(&a), *state, allowProcessed);
}

void VQRAuftrag::FromModel(const model::Assignment& a) {
  Auftrag = a.Meta.REF;
  // The state goes back out as its name, the form ParseAssignmentStateTypePtr reads on the way in.
  Auftragsstatus = model::NamePtr(a.AssignmentStateInfo.State);
}

void VQRKontoEinspeisender::ToModel(model::Bank& bank) const {
  CopyIfSet(bank.BankName, EBank);
  CopyIfSet(bank.Holder, EKontoinhaber);
  CopyIfSet(bank.BIC, EBIC);
  CopyIfSet(bank.IBAN, EIBAN);
}

void VQRKontoEinspeisender::FromModel(const model::Bank& bank) { dto::FillBankFields(*this, bank); }

void VQRGlaubigerdaten::ToModel(model::Creditor& c) const {
  CopyIfSet(c.Contact.FirstName, GVorname);
  // For the creditor, GName1 is the Name and GName2 the contact's last name. For the debtor,
  // SName1 is the last name and SName2 the middle name.
  CopyIfSet(c.Name, GName1);
  CopyIfSet(c.Contact.LastName, GName2);
  CopyIfSet(c.Address.Zip, GPLZ);
  CopyIfSet(c.Address.City, GOrt);
  CopyIfSet(c.OriginalCreditor, GUrsprungsglaeubiger);
  CopyIfSet(c.SepaMandateReference, GSepaMandateReference);
  CopyIfSet(c.SepaClientIdentificationNumber, GSepaClientIdentificationNumber);
}

void VQRGlaubigerdaten::FromModel(const model::Assignment& a) {
  // With no creditor loaded, the part keeps its contents and no error is given.
  if (a.Creditor) dto::FillCreditorFields(*this, *a.Creditor);
}

void VQRSchuldnerdaten::ToModel(model::Debtor& d) const {
  CopyIfSet(d.Contact.Salutation, SAnrede);
  CopyIfSet(d.Contact.FirstName, SVorname);
  CopyIfSet(d.Contact.LastName, SName1);
  CopyIfSet(d.Contact.MiddleName, SName2);
  CopyIfSet(d.Address.Street, SStrasse);
  CopyIfSet(d.Address.Zip, SPLZ);
  CopyIfSet(d.Address.City, SOrt);
  CopyIfSet(d.PrevAddresses, SVoradressen);
  CopyIfSet(d.Contact.BirthDate, SGeburtsdatum);
  CopyIfSet(d.Contact.MaidenName, SGeburtsname);
  CopyIfSet(d.Contact.Phone, STelefon);
  CopyIfSet(d.Contact.Email, SEmail);
  CopyIfSet(d.MaritalStatus, SFamilienstand);
  CopyIfSet(d.StatementDate, SDatumEV);
  CopyIfSet(d.ArrestWarrantDate, SDatumHaftbefehl);
  // This is the debtor's own bank, separate from the account handled by VQRKontoEinspeisender.
  CopyIfSet(d.Bank.BankName, SBank);
  CopyIfSet(d.Bank.Holder, SKontoinhaber);
  CopyIfSet(d.Bank.BIC, SBIC);
  CopyIfSet(d.Bank.IBAN, SIBAN);
  CopyIfSet(d.Children, SKinder);
  CopyIfSet(d.Income, SEinkommen);
  CopyIfSet(d.Employer, SArbeitgeber);
  CopyIfSet(d.LifeInsurance, SLebensversicherung);
  CopyIfSet(d.BuildingSavingsContract, SBausparer);
  CopyIfSet(d.Car, SPKW);
  CopyIfSet(d.Landlord, SVermieter);
  CopyIfSet(d.OtherSeizableAssets, SSonstigesPfaendbaresVermoegen);
}

void VQRSchuldnerdaten::FromModel(const model::Assignment& a) {
  // With no debtor loaded, the part keeps its contents.
  if (a.Debtor) dto::FillDebtorFields(*this, *a.Debtor);
}

}  // namespace dz::model::vqr
