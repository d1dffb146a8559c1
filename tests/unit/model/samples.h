/*
 * Builds model records with every member filled, for the round-trip tests. The larger records are
 * put together from the smaller builders: Partner and Client reuse SampleMeta, SampleContact,
 * SampleAddress and SampleBank. Creditor and Debtor each hold a SampleAssignment, which in turn
 * holds a service with a FieldConfig list. Keys come from Key(n) with distinct n, and times come
 * from At in whole seconds. AsJSON turns a record into text for failure messages.
 */
#pragma once

// Records of the model with every member set, for round-trip tests.

#include <string>

#include "core/types/currency.h"
#include "core/types/iban.h"
#include "core/types/time.h"
#include "core/types/uuid.h"
#include "model/assignment.h"
#include "model/business.h"
#include "model/history.h"
#include "model/meta.h"
#include "model/parts.h"
#include "model/state.h"
#include "recordio/json_writer.h"

namespace dz::model::testing {

// A time with whole seconds, as every text form keeps it.
inline core::Time At(std::int64_t unixSeconds) { return core::Time::Unix(unixSeconds, 0); }

// A UUID whose last group ends in `n`.
inline core::UUID Key(int n) {
  // 10 + n % 90 keeps the suffix at two digits for n from 0 up. For example, Key(40) ends in
  // "0a50". Values of n that differ by 90 give the same key.
  return core::MustParseUUID("7c9e6679-7425-40de-944b-e07fc1f90a" + std::to_string(10 + n % 90));
}

// The name appears in both the company and the last name. The website holds & and <, which XML
// text must escape.
inline Contact SampleContact(const std::string& name) {
  Contact c;
  c.CompanyName = name + " GmbH";
  c.Salutation = "Frau";
  c.FirstName = "Erika";
  c.MiddleName = "Maria";
  c.LastName = name;
  c.AdditionalName = "Dr.";
  c.MaidenName = "Gabler";
  c.Email = "erika@example.com";
  c.Phone = "+49 30 1234";
  c.Mobile = "+49 171 1234";
  c.Fax = "+49 30 1235";
  c.Website = "https://example.com/?a=1&b=<2>";
  // One 365-day year before the Unix epoch, so a negative time is also written and read back.
  c.BirthDate = At(-86400 * 365);
  return c;
}

// The street holds a non-ASCII letter, and the coordinates are held through a Ref.
inline Address SampleAddress() {
  Address a;
  a.Street = "Hauptstraße 1";
  a.City = "Berlin";
  a.Zip = "10115";
  a.Country = "DE";
  a.GeoPoint = recordio::Ref<recordio::GeoPoint>(recordio::GeoPoint{52.5, 13.25});
  return a;
}

inline Bank SampleBank() {
  Bank b;
  b.BankName = "Bank";
  b.Holder = "Erika Mustermann";
  b.BIC = "COBADEFFXXX";
  b.IBAN = core::NewIbanFromString("DE89370400440532013000").value();
  b.AccountNumber = "0532013000";
  b.BankIdentifier = "37040044";
  return b;
}

// Each ID uses a different Key number and the times are 100 s apart, so two members that were
// swapped on reading would not compare equal.
inline Meta SampleMeta() {
  Meta m;
  m.ClientID = Key(1);
  m.PartnerID = Key(2);
  m.AssigneeID = Key(3);
  m.OwnerID = Key(4);
  m.Created = At(1700000000);
  m.CreatorID = Key(5);
  m.Modified = At(1700000100);
  m.ModifierID = Key(6);
  m.Archived = At(1700000200);
  m.Deleted = At(1700000300);
  m.REF = "REF-1";
  m.Hash = "abc";
  m.DisplayName = "Shown";
  m.Tags = {"a", "b"};
  return m;
}

// Reuses the shared meta, contact, address and bank, and adds the partner's own members such as
// colour, capacity and the legal details.
inline Partner SamplePartner() {
  Partner p;
  p.BaseModelUUID.ID = Key(20);
  p.Meta = SampleMeta();
  p.Notes.Notes = "partner notes";
  p.Color = "#ff0000";
  p.AcceptMinors = true;
  p.Contact = SampleContact("Partner");
  p.Address = SampleAddress();
  p.Bank = SampleBank();
  p.Tax.TaxID = "DE123";
  p.Legal.CommercialRegister = "HRB 1";
  p.Legal.DistrictCourt = "Berlin";
  p.Legal.GeneralManager = "Max";
  p.Capacity = 12;
  return p;
}

// The meta holds a fully loaded partner, so a nested record is written inside the meta part.
inline Client SampleClient() {
  Client c;
  c.BaseModelUUID.ID = Key(21);
  c.Meta = SampleMeta();
  c.Meta.Partner = recordio::Ref<Partner>(SamplePartner());
  c.Notes.Notes = "client notes";
  c.Legal.CommercialRegister = "HRB 2";
  c.Contact = SampleContact("Client");
  c.Address = SampleAddress();
  c.Bank = SampleBank();
  c.Tax.TaxID = "DE456";
  c.ContactInvoice = SampleContact("Invoice");
  c.ContactStatement = SampleContact("Statement");
  c.ContactStatus.Email = "status@example.com";
  c.ContactDelivery.LastName = "Delivery";
  return c;
}

// The amount configuration sets every member, while note sets only its ID and Commission, so
// partly filled entries in the Ref list are also tested.
inline Service SampleService() {
  Service s;
  s.BaseModelID.ID = "svc-1";
  s.Name = "Visit";
  s.ShortName = "V";
  s.Description = "A visit";
  s.Optional = false;
  FieldConfig amount;
  amount.ID = "amount";
  amount.Description = "Amount collected";
  amount.Type = "currency";
  amount.Required = true;
  amount.Commission = true;
  amount.Label = "Amount";
  amount.Default = "0";
  FieldConfig note;
  note.ID = "note";
  note.Commission = false;
  s.FieldConfig = {recordio::Ref<FieldConfig>(amount), recordio::Ref<FieldConfig>(note)};
  s.SortOrder = 3;
  return s;
}

// Every date is a different whole second, 1000 s apart, so no two of them can be swapped
// unnoticed.
inline AssignmentStateInfo SampleStateInfo() {
  AssignmentStateInfo s;
  s.State = AssignmentStateType("confirmed");
  s.ConfirmationDate = At(1700001000);
  s.DeliveryDate = At(1700002000);
  s.CancellationDate = At(1700003000);
  s.CompletionDate = At(1700004000);
  s.ReturnDate = At(1700005000);
  s.InvoiceDate = At(1700006000);
  return s;
}

// EntityID holds the text form of a UUID, while AccountID holds the UUID itself.
inline HistoryEntry SampleHistoryEntry() {
  HistoryEntry h;
  h.ID = 7;
  h.EntityID = Key(30).String();
  h.Timestamp = At(1700007000);
  h.EntityType = "assignment";
  h.AccountID = Key(31);
  h.Type = HistoryType(HistoryType::StatusChange);
  h.Value = "confirmed";
  return h;
}

// An assignment with every member set; its service results hold texts only, which every format keeps.
inline Assignment SampleAssignment() {
  // The amounts satisfy TotalClaim = 1000 + 100.1 + 12.34 − 0.5 = 1111.94. The nested debtor and
  // creditor get an empty assignment list through SetEmpty instead of another SampleAssignment.
  // The second service has no results, so writers leave its results out.
  Assignment a;
  a.BaseModelUUID.ID = Key(40);
  a.Meta = SampleMeta();
  a.Notes.Notes = "assignment notes";
  a.Bank = SampleBank();
  a.Phone = "+49 30 999";
  a.AssignmentStateInfo = SampleStateInfo();
  a.Number = 4711;
  a.History = {SampleHistoryEntry()};
  a.PhaseID = "phase-1";
  a.Phase = recordio::Ref<AssignmentPhase>(AssignmentPhase{BaseModelID{"phase-1"}, "Ermittlung"});
  a.CreditorReference = "CR-1";
  a.ClientReference = "CL-1";
  a.Comment = "first claim";
  a.SettlementLimit = "80%";
  a.InstallmentLimit = core::Currency(50.5);
  a.InstallmentLabel = "monthly";
  a.InstallmentFee = core::Currency(2.25);
  a.ShowVATToDebtor = true;
  a.TypeID = "type-1";
  a.Type = recordio::Ref<AssignmentType>(AssignmentType{BaseModelID{"type-1"}, "Standard", 30, 1, 2, 3});
  a.PrincipalClaim = core::Currency(1000);
  a.Costs = core::Currency(100.1);
  a.Interest = core::Currency(12.34);
  a.Payments = core::Currency(0.5);
  a.TotalClaim = core::Currency(1111.94);
  a.DailyInterest = core::Currency(0.01);
  a.ClaimDescription = "invoice 1";
  a.DebtorID = Key(41);
  Debtor debtor;
  debtor.BaseModelUUID.ID = Key(41);
  debtor.Contact.LastName = "Schuldner";
  debtor.Assignments.SetEmpty();
  a.Debtor = recordio::Ref<Debtor>(debtor);
  a.CreditorID = Key(42);
  Creditor creditor;
  creditor.BaseModelUUID.ID = Key(42);
  creditor.Name = "Gläubiger";
  creditor.Assignments.SetEmpty();
  a.Creditor = recordio::Ref<Creditor>(creditor);
  AssignmentService booked;
  booked.ServiceID = "svc-1";
  booked.AssignmentID = Key(40);
  booked.Service = recordio::Ref<Service>(SampleService());
  booked.Results.Set("amount", "12.50");
  booked.Results.Set("note", "paid in cash");
  booked.Selected = true;
  AssignmentService empty;
  empty.ServiceID = "svc-2";
  empty.AssignmentID = Key(40);
  a.Services = {booked, empty};
  return a;
}

// Holds a full SampleAssignment, whose own creditor has an empty assignment list, so the nesting
// stops one level down.
inline Creditor SampleCreditor() {
  Creditor c;
  c.BaseModelUUID.ID = Key(50);
  c.Meta = SampleMeta();
  c.Notes.Notes = "creditor notes";
  c.Assignments = {SampleAssignment()};
  c.Name = "Gläubiger AG";
  c.OriginalCreditor = "Original";
  c.SepaMandateReference = "MANDATE";
  c.SepaClientIdentificationNumber = "DE98ZZZ09999999999";
  c.Contact = SampleContact("Creditor");
  c.Address = SampleAddress();
  return c;
}

// Like SampleCreditor, this embeds a full assignment, and the assignment's nested debtor holds
// none.
inline Debtor SampleDebtor() {
  Debtor d;
  d.BaseModelUUID.ID = Key(51);
  d.Meta = SampleMeta();
  d.Contact = SampleContact("Debtor");
  d.Address = SampleAddress();
  d.PrevAddresses = "Altstraße 2";
  d.MaritalStatus = "single";
  d.StatementDate = At(1600000000);
  d.ArrestWarrantDate = At(1600000100);
  d.Children = "2";
  d.Income = "2000";
  d.Employer = "Firm";
  d.LifeInsurance = "yes";
  d.BuildingSavingsContract = "no";
  d.Car = "VW";
  d.Landlord = "Vermieter";
  d.OtherSeizableAssets = "none";
  d.Bank = SampleBank();
  d.Assignments = {SampleAssignment()};
  d.Notes.Notes = "debtor notes";
  return d;
}

// ReferenceID is Key(40), the ID of SampleAssignment, and the reference type names an assignment.
inline Document SampleDocument() {
  Document d;
  d.BaseModelUUID.ID = Key(52);
  d.Meta = SampleMeta();
  d.Notes.Notes = "document notes";
  d.ReferenceID = Key(40);
  d.ReferenceType = "assignment";
  d.Name = "letter.pdf";
  return d;
}

// PID is Key(20), the same ID that the embedded SamplePartner carries.
inline Region SampleRegion() {
  Region r;
  r.BaseModelID.ID = "10";
  r.PID = Key(20);
  r.Partner = recordio::Ref<Partner>(SamplePartner());
  return r;
}

// The compact JSON of a record, for readable failure messages.
template <class T>
std::string AsJSON(const T& value) {
  // When writing fails, the error text is returned with an "error: " prefix, so a failure message
  // always has something to print.
  auto text = recordio::ToJSON(value);
  return text ? *text : "error: " + text.error().Text();
}

}  // namespace dz::model::testing
