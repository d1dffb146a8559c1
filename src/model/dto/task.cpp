/*
 * Fills the flat task record from an assignment. FromModel copies the assignment's own values and
 * turns empty amounts into zero. It takes client, creditor, debtor, partner, assignee and owner
 * data only where those records are loaded, then gathers the services, and last builds List from
 * the record's list-tagged members. ToModel always fails, and Validate hands the five claim
 * amounts to the claim sum check.
 */
#include "model/dto/task.h"

#include "core/log.h"
#include "model/account.h"
#include "model/assignment.h"
#include "model/business.h"
#include "model/dto/claim_sum.h"
#include "model/dto/party_fields.h"
#include "recordio/field_paths.h"
#include "recordio/json_writer.h"

namespace dz::model::dto {

namespace {

// The amount, or a new zero amount when it is empty.
std::optional<core::Currency> OrZero(const std::optional<core::Currency>& amount) {
  // All six amounts in FromModel pass through here, so an empty amount reaches the record as zero.
  return core::IsEmpty(amount) ? core::Currency::ZeroPtr() : amount;
}

// The values of every member with a list tag, by that tag.
List ListValues(const Task& task) {
  List list;
  for (const auto& [name, value] : recordio::ExtractTaggedValues(recordio::View(task), {"list"})) {
    // Each value is written as JSON text and parsed back into a JSON value; a missing value
    // becomes a JSON null.
    list[name] = value ? nlohmann::json::parse(recordio::ToJSON(value).value()) : nlohmann::json();
  }
  return list;
}

}  // namespace

void Task::Validate(recordio::IValidationContext& ctx) const {
  ValidateClaimSum(ctx, Hauptforderung, Kosten, Zinsen, Zahlungen, Gesamtforderung);
}

core::Status Task::ToModel(model::Assignment&) const {
  return core::Fail(core::NewError("Not implemented here but implemented in dtohandler/vqr2"));
}

core::Status Task::FromModel(const model::Assignment& a) {
  core::log::Debugf("FromModel called for Assignment ID=%v", a.GetID());
  key.ID = a.BaseModelUUID.ID;
  ClientID = a.Meta.ClientID;
  CreditorID = a.CreditorID;
  DebtorID = a.DebtorID;
  Status = model::IDPtr(a.AssignmentStateInfo.State);
  Stadium = a.PhaseID;
  Bemerkung = a.Comment;
  Vergleichsgrenze = a.SettlementLimit;
  Ratenzahlungsgrenze = a.InstallmentLimit;
  BezeichnungRatenzahlungsvereinbarung = a.InstallmentLabel;
  GebuehrRatenzahlungsvereinbarung = a.InstallmentFee;
  MwStGegenueberDemSchuldnerAusweisen = a.ShowVATToDebtor;
  Auftragsart = a.TypeID;
  Hauptforderung = OrZero(a.PrincipalClaim);
  Kosten = OrZero(a.Costs);
  Zinsen = OrZero(a.Interest);
  Zahlungen = OrZero(a.Payments);
  Gesamtforderung = OrZero(a.TotalClaim);
  Tageszinsen = OrZero(a.DailyInterest);
  Forderungsbegruendung = a.ClaimDescription;
  ClientReference = a.ClientReference;
  CreditorReference = a.CreditorReference;

  // Bank account and phone come from the assignment itself, but they are filled only when the
  // client is loaded; without it those members keep whatever they held before.
  if (a.Meta.Client) {
    const model::Client& client = *a.Meta.Client;
    core::log::Debugf("TaskDtoFromModel: Using Client data from Meta for ClientID=%s", client.GetID());
    FillBankFields(*this, a.Bank);
    Telefon = a.Phone;
    ClientDisplayName = client.GetDisplayName();
    ClientREF = client.Meta.REF;
    // The dereference holds because ClientDisplayName was set just above.
    core::log::Debugf("TaskDtoFromModel: Client data loaded: %s", *ClientDisplayName);
  }

  if (a.Creditor) {
    FillCreditorFields(*this, *a.Creditor);
    // The street is set here because the shared creditor helper leaves it out.
    GStrasse = a.Creditor->Address.Street;
  }
  if (a.Debtor) FillDebtorFields(*this, *a.Debtor);

  // Reset and marked by SetEmpty before the loop, so services from an earlier call never linger.
  Leistungen = recordio::List<std::string>{};
  Leistungen.SetEmpty();
  Results.clear();
  for (const model::AssignmentService& s : a.Services) {
    // A service whose Selected is unset counts as selected. Results are kept by service ID even
    // for an unselected service, and a later service with the same ID replaces the earlier
    // results.
    if (s.Selected.value_or(true)) Leistungen.push_back(s.ServiceID);
    if (!s.Results.IsEmpty()) Results[s.ServiceID] = s.Results;
  }

  if (a.Meta.Partner) {
    const model::Partner& partner = *a.Meta.Partner;
    core::log::Debugf("TaskDtoFromModel: Using Partner data from Meta for PartnerID=%s", partner.GetID());
    PartnerDisplayName = partner.GetDisplayName();
    PartnerREF = partner.Meta.REF;
    core::log::Debugf("TaskDtoFromModel: Partner data loaded: %s", *PartnerDisplayName);
  }
  if (a.Meta.Assignee) {
    Assignee = a.Meta.Assignee->BaseModelUUID.ID;
    AssigneeDisplayName = a.Meta.Assignee->GetDisplayName();
  }
  if (a.Meta.Owner) {
    Owner = a.Meta.Owner->BaseModelUUID.ID;
    OwnerDisplayName = a.Meta.Owner->GetDisplayName();
  }

  notes = a.Notes;
  Einstelldatum = a.Meta.Created;
  Bestaetigungsdatum = a.AssignmentStateInfo.ConfirmationDate;
  Bearbeitungsende = a.DueDate();
  Rueckgabedatum = a.AssignmentStateInfo.ReturnDate;
  Rechnungsdatum = a.AssignmentStateInfo.InvoiceDate;
  Fertigstellungsdatum = a.AssignmentStateInfo.CompletionDate;
  (void)Meta.FromModel(a.Meta);

  // This must run last: it reads the list-tagged members, so every one of them has to be filled
  // first.
  List = ListValues(*this);
  core::log::Debugf("TaskDtoFromModel: Conversion completed for Assignment ID=%s", a.GetID());
  return {};
}

}  // namespace dz::model::dto
