// The conversions of the legacy records and their parts into the model and back.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "model/account.h"
#include "model/assignment.h"
#include "model/business.h"
#include "model/vqr/vqr_records.h"
#include "model/vqr/vqr_result_fields.h"
#include "recordio/json_writer.h"

namespace dz::model::vqr {
namespace {

using Services = recordio::List<model::AssignmentService>;

// The service of `services` with `code`, or nullptr.
const model::AssignmentService* ServiceOf(const Services& services, std::string_view code) {
  const auto it = std::find_if(services.begin(), services.end(), [&](const auto& s) { return s.ServiceID == code; });
  return it == services.end() ? nullptr : &*it;
}

model::AssignmentService Booked(const char* code, nlohmann::json results, std::optional<bool> selected = {}) {
  model::AssignmentService s;
  s.ServiceID = code;
  s.Results = model::ResultsMap(std::move(results));
  s.Selected = selected;
  return s;
}

TEST(VQRResultFieldsTest, TableFollowsTheRecord) {
  const auto& table = vqrResultFields();
  ASSERT_EQ(table.size(), 151u);
  const recordio::TypeInfo& t = recordio::TypeInfoOf<VQRErgebnis>();
  for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].field, t.members[i].name) << i;
  EXPECT_EQ(table[120].field, "RVAR_Straße");
  EXPECT_EQ(table[120].key, "Straße");
  EXPECT_EQ(table[138].service, "3ADP");
  EXPECT_EQ(table[138].key, "Besuchsdatum1");
  EXPECT_EQ(table[104].kind, VQRResultKind::Text);  // TZ352_Datum
}

TEST(VQRErgebnisTest, ToModelIntoAnEmptyList) {
  VQRErgebnis e;
  e.RZV101_Kosten = core::CurrencyDE(12.5);
  e.SEE301_Krankenkasse_JN = core::Bool10(true);
  Services services;
  e.ToModel(services);
  ASSERT_EQ(services.size(), 2u);
  const auto* rzv = ServiceOf(services, "RZV101");
  const auto* see = ServiceOf(services, "SEE301");
  ASSERT_TRUE(rzv && see);
  EXPECT_EQ(rzv->Results.Entries(), nlohmann::json({{"Kosten", "12,50"}}));
  EXPECT_EQ(see->Results.Entries(), nlohmann::json({{"Krankenkasse_JN", "1"}}));
  EXPECT_TRUE(rzv->AssignmentID.IsEmpty());
  EXPECT_FALSE(rzv->Service.has_value());
  EXPECT_FALSE(rzv->Selected.has_value());
}

TEST(VQRErgebnisTest, ToModelReplacesTheWholeResultMap) {
  VQRErgebnis e;
  e.RZV101_Kosten = core::CurrencyDE(0);
  Services services{Booked("RZV101", {{"Bank", "x"}, {"Kosten", "1,00"}}), Booked("MSA330", {{"PLZ", "1"}})};
  e.ToModel(services);
  ASSERT_EQ(services.size(), 2u);
  EXPECT_EQ(services[0].Results.Entries(), nlohmann::json({{"Kosten", "0,00"}}));
  EXPECT_EQ(services[1].Results.Entries(), nlohmann::json({{"PLZ", "1"}}));
}

TEST(VQRErgebnisTest, ToModelValueForms) {
  VQRErgebnis e;
  e.AD340_Erfolgsaussicht = 3;
  e.ADP3_angetroffen1_JN = core::Bool10(false);
  e.MSA330_Notizen = "   ";
  e.RVAR_Strasse = " Hauptstraße 1 ";
  e.RZV101_Unterschriftsdatum = core::DateDE(core::NewTime(1722729600000));  // midnight UTC
  e.SAR401_SARDatum = core::DateDE();                                        // the zero date
  e.RVAB_IBAN = core::NewIbanFromString("DE89 3704 0044 0532 0130 00").value();
  Services services;
  e.ToModel(services);
  EXPECT_EQ(ServiceOf(services, "MSA330"), nullptr);
  EXPECT_EQ(ServiceOf(services, "SAR401"), nullptr);
  EXPECT_EQ(ServiceOf(services, "AD340")->Results.Entries(), nlohmann::json({{"Erfolgsaussicht", 3}}));
  EXPECT_TRUE(ServiceOf(services, "AD340")->Results.Find("Erfolgsaussicht")->is_number_integer());
  EXPECT_EQ(ServiceOf(services, "3ADP")->Results.Entries(), nlohmann::json({{"angetroffen1_JN", "0"}}));
  EXPECT_EQ(ServiceOf(services, "RVAR")->Results.Entries(), nlohmann::json({{"Straße", "Hauptstraße 1"}}));
  EXPECT_EQ(ServiceOf(services, "RZV101")->Results.Entries(), nlohmann::json({{"Unterschriftsdatum", "04.08.2024"}}));
  EXPECT_EQ(ServiceOf(services, "RVAB")->Results.Entries(), nlohmann::json({{"IBAN", "DE89370400440532013000"}}));
}

TEST(VQRErgebnisTest, FromModelReadsEveryKind) {
  const Services services{
      Booked("RZV101", {{"Ratenhöhe", 0.125}, {"monatlichzum", "15"}, {"ersteRate", "01.09.2024"}, {"Bank", " B "}}),
      Booked("SEE301", {{"Krankenkasse_JN", "Ja "}, {"Kreditinstitut_JN", ""}}),
      Booked("AD340", {{"Erfolgsaussicht", 4.9}}),
      Booked("RVAB", {{"IBAN", "DE89370400440532013000"}, {"Bank", "x"}}),
      Booked("MSA330", nlohmann::json::object()),
  };
  VQRErgebnis e;
  e.MSA330_PLZ = "old";
  e.TZ351_Quittung = "old";
  ASSERT_TRUE(e.FromModel(services).has_value());
  EXPECT_EQ(e.RZV101_Ratenhoehe->String(), "0,13");
  EXPECT_EQ(e.RZV101_monatlichzum, 15);
  EXPECT_EQ(e.RZV101_ersteRate->String(), "01.09.2024");
  EXPECT_EQ(e.RZV101_Bank, "B");
  EXPECT_EQ(e.RZV101_Kosten, std::nullopt);
  EXPECT_EQ(e.SEE301_Krankenkasse_JN, core::Bool10(true));
  EXPECT_EQ(e.SEE301_Kreditinstitut_JN, core::Bool10(false));
  EXPECT_EQ(e.AD340_Erfolgsaussicht, 4);
  EXPECT_EQ(e.RVAB_IBAN, std::nullopt);  // a text read for an IBAN field leaves it absent
  EXPECT_EQ(e.RVAB_Bank, "x");
  EXPECT_EQ(e.MSA330_PLZ, std::nullopt);      // an empty result map clears its service's fields
  EXPECT_EQ(e.TZ351_Quittung, std::nullopt);  // so does a missing service
}

TEST(VQRErgebnisTest, FromModelStopsAtTheFirstRejectedValue) {
  const Services services{Booked("RZV101", {{"Bank", "B"}, {"Ratenhöhe", "viel"}, {"Quittung", "Q"}}),
                          Booked("SEE301", {{"Krankenkasse_JN", "wahr"}})};
  VQRErgebnis e;
  e.RZV101_Quittung = "before";
  const core::Status status = e.FromModel(services);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().Text().rfind("RZV101.Ratenhöhe: ", 0), 0u) << status.error().Text();
  EXPECT_EQ(e.RZV101_Bank, "B");
  EXPECT_EQ(e.RZV101_Quittung, "before");

  const Services flags{Booked("SEE301", {{"Krankenkasse_JN", "wahr"}})};
  EXPECT_EQ(VQRErgebnis{}.FromModel(flags).error().Text(), "SEE301.Krankenkasse_JN: invalid Bool10 value \"wahr\"");
}

TEST(VQRErgebnisTest, TheFirstOfTwoServicesWithOneCodeCounts) {
  Services services{Booked("VZ350", {{"Quittung", "first"}}), Booked("VZ350", {{"Quittung", "second"}})};
  VQRErgebnis e;
  ASSERT_TRUE(e.FromModel(services).has_value());
  EXPECT_EQ(e.VZ350_Quittung, "first");
  e.VZ350_Quittung = "new";
  e.ToModel(services);
  EXPECT_EQ(services[0].Results.Entries(), nlohmann::json({{"Quittung", "new"}}));
  EXPECT_EQ(services[1].Results.Entries(), nlohmann::json({{"Quittung", "second"}}));
}

TEST(VQRErgebnisTest, RoundTripThroughTheModel) {
  VQRErgebnis e;
  e.RZV101_Kosten = core::CurrencyDE(7.25);
  e.MSA330_Kinder = 2;
  e.AD340_Besuchsdatum1 = core::DateDE(core::NewTime(1722729600000));
  e.AD340_angetroffen1_JN = core::Bool10(true);
  e.BBFS_Antwort = "ja";
  Services services;
  e.ToModel(services);
  VQRErgebnis back;
  ASSERT_TRUE(back.FromModel(services).has_value());
  EXPECT_EQ(recordio::ToJSON(back).value(), recordio::ToJSON(e).value());
}

// A service record with its optional setting.
recordio::Ref<model::Service> Catalogue(std::optional<bool> optional) {
  model::Service s;
  s.Optional = optional;
  return recordio::Ref<model::Service>(s);
}

TEST(VQRLeistungenTest, ToModelSelectsUnflaggedServices) {
  const core::UUID id = core::NewUUID();
  const Services none = VQRLeistungen{}.ToModel(id, Services{});
  ASSERT_EQ(none.size(), 14u);
  for (const auto& s : none) {
    EXPECT_EQ(s.AssignmentID, id);
    EXPECT_EQ(s.Selected, true);
    EXPECT_TRUE(s.Results.IsEmpty());
  }
  VQRLeistungen l;
  for (auto* flag : {&l.Lls321, &l.Lrvaa, &l.Lrvab, &l.Lrvak, &l.Lrvar, &l.Lrvav, &l.Lrset, &l.Lrsee, &l.Lrses,
                     &l.Lrsei, &l.Lbbfs, &l.Lvna, &l.L3adp}) {
    *flag = core::Bool10(false);
  }
  l.Lda320 = core::Bool10(true);
  const Services most = l.ToModel(id, Services{});
  EXPECT_EQ(most.size(), 13u);
  EXPECT_EQ(ServiceOf(most, "DA320"), nullptr);
}

TEST(VQRLeistungenTest, AbsentFlagFollowsTheGivenServiceOptionalSetting) {
  model::AssignmentService rvaa;
  rvaa.ServiceID = "RVAA";
  rvaa.Service = Catalogue(true);
  Services given{rvaa};
  EXPECT_EQ(ServiceOf(VQRLeistungen{}.ToModel(core::UUID(), given), "RVAA"), nullptr);
  given[0].Service = Catalogue(false);
  const Services out = VQRLeistungen{}.ToModel(core::UUID(), given);
  EXPECT_NE(ServiceOf(out, "RVAA"), nullptr);
  EXPECT_EQ(given.size(), 1u);  // the given list is left alone
}

TEST(VQRLeistungenTest, FromModel) {
  VQRLeistungen l;
  l.FromModel(
      Services{Booked("DA320", nlohmann::json::object(), true), Booked("LS321", nlohmann::json::object(), false)});
  EXPECT_EQ(l.Lda320, core::Bool10(false));
  EXPECT_EQ(l.Lls321, core::Bool10(true));
  EXPECT_EQ(l.Lvna, core::Bool10(true));
  EXPECT_EQ(l.L3adp, core::Bool10(true));
}

// An assignment with a loaded client and partner.
model::Assignment LoadedAssignment() {
  model::Assignment a;
  a.BaseModelUUID.ID = core::MustParseUUID("aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa");
  model::Client client;
  client.BaseModelUUID.ID = core::MustParseUUID("cccccccc-cccc-4ccc-8ccc-cccccccccccc");
  client.Meta.REF = "C-1";
  client.Contact.CompanyName = "Kunde GmbH";
  a.Meta.Client = recordio::Ref<model::Client>(client);
  model::Partner partner;
  partner.BaseModelUUID.ID = core::MustParseUUID("dddddddd-dddd-4ddd-8ddd-dddddddddddd");
  partner.Meta.REF = "P-1";
  a.Meta.Partner = recordio::Ref<model::Partner>(partner);
  a.PhaseID = "c";
  a.TypeID = "std";
  a.Phone = "030 1";
  a.PrincipalClaim = core::Currency(100);
  a.Costs = core::Currency(20);
  a.TotalClaim = core::Currency(120);
  a.Meta.REF = "A-1";
  return a;
}

TEST(VQRPartsTest, AktendatenToModel) {
  model::Assignment a;
  a.PhaseID = "c";
  a.Comment = "keep";
  VQRAktendaten v;
  v.Bemerkung = " ";
  v.Telefon = "030";
  v.Ratenzahlungsgrenze = core::CurrencyDE(50);
  v.MwStGegenueberDemSchuldnerAusweisen = core::Bool10(false);
  a.ShowVATToDebtor = true;
  ASSERT_TRUE(v.ToModel(a).has_value());
  EXPECT_EQ(a.PhaseID, "c");
  EXPECT_EQ(a.Comment, "keep");
  EXPECT_EQ(a.Phone, "030");
  EXPECT_EQ(a.InstallmentLimit, core::Currency(50));
  EXPECT_EQ(a.ShowVATToDebtor, true);  // a false flag is empty and keeps the model's value

  v.Stadium = "Nachgerichtlich";
  ASSERT_TRUE(v.ToModel(a).has_value());
  EXPECT_EQ(a.PhaseID, "postc");

  model::Assignment none;
  VQRAktendaten empty;
  empty.Telefon = "x";
  const core::Status status = empty.ToModel(none);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().Text(), "Stadium ist leer");
  EXPECT_EQ(none.Phone, std::nullopt);
}

TEST(VQRPartsTest, AktendatenFromModel) {
  model::Assignment a = LoadedAssignment();
  a.InstallmentFee = core::Currency(3.5);
  VQRAktendaten v;
  ASSERT_TRUE(v.FromModel(a).has_value());
  EXPECT_EQ(v.Stadium, "Gerichtlich");
  EXPECT_EQ(v.Telefon, "030 1");
  EXPECT_EQ(v.GebuehrRatenzahlungsvereinbarung, core::CurrencyDE(3.5));
  a.PhaseID = "x";
  v.Bemerkung = "stays";
  const core::Status status = v.FromModel(a);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().Text(), "ungültige Phase: x");
  EXPECT_EQ(v.Stadium, std::nullopt);
  EXPECT_EQ(v.Bemerkung, "stays");
}

TEST(VQRPartsTest, ForderungBothWays) {
  VQRForderung f;
  f.Hauptforderung = core::CurrencyDE(100);
  f.Kosten = core::CurrencyDE(0);
  f.Forderungsbegruendung = "Miete";
  model::Assignment a;
  a.Costs = core::Currency(9);
  f.ToModel(a);
  EXPECT_EQ(a.PrincipalClaim, core::Currency(100));
  EXPECT_EQ(a.Costs, core::Currency(9));
  EXPECT_EQ(a.ClaimDescription, "Miete");
  VQRForderung back;
  back.Zinsen = core::CurrencyDE(1);
  back.FromModel(a);
  EXPECT_EQ(back.Hauptforderung, core::CurrencyDE(100));
  EXPECT_EQ(back.Kosten, core::CurrencyDE(9));
  EXPECT_EQ(back.Zinsen, std::nullopt);
}

TEST(VQRPartsTest, BeauftragungBothWays) {
  model::Assignment a = LoadedAssignment();
  VQRBeauftragung b;
  b.Auftraggeber = "C-2";
  b.Auftragsart = "Eilauftrag";
  ASSERT_TRUE(b.ToModel(a).has_value());
  EXPECT_EQ(a.Meta.Client->Meta.REF, "C-2");
  EXPECT_EQ(a.TypeID, "eil");
  VQRBeauftragung back;
  ASSERT_TRUE(back.FromModel(a).has_value());
  EXPECT_EQ(back.Auftragsart, "Eilauftrag");
  EXPECT_EQ(back.Auftraggeber, "C-2");

  b.Auftragsart = "Sofort";
  EXPECT_EQ(b.ToModel(a).error().Text(), "ungültige Auftragsart: Sofort");
  EXPECT_EQ(a.TypeID, std::nullopt);

  model::Assignment noClient;
  EXPECT_FALSE(b.ToModel(noClient).has_value());
  EXPECT_FALSE(back.FromModel(noClient).has_value());
}

TEST(VQRPartsTest, DatenToModel) {
  model::Assignment a = LoadedAssignment();
  const core::UUID clientID = a.Meta.Client->BaseModelUUID.ID;
  VQRDaten d;
  d.EinspeisenderNr = "C-9";
  d.Einspeisender = "not a uuid";
  d.Ausfuehrender = "eeeeeeee-eeee-4eee-8eee-eeeeeeeeeeee";
  ASSERT_TRUE(d.ToModel(a).has_value());
  EXPECT_EQ(a.Meta.Client->Meta.REF, "C-9");
  EXPECT_EQ(a.Meta.Client->BaseModelUUID.ID, clientID);
  EXPECT_EQ(a.Meta.Partner->Meta.REF, "P-1");
  EXPECT_EQ(a.Meta.Partner->GetID(), "eeeeeeee-eeee-4eee-8eee-eeeeeeeeeeee");
}

TEST(VQRPartsTest, DatenFromModel) {
  model::Assignment a = LoadedAssignment();
  a.Meta.Created = core::NewTime(1722729600000);
  a.AssignmentStateInfo.ReturnDate = core::NewTime(1722729600000);
  VQRDaten d;
  ASSERT_TRUE(d.FromModel(a).has_value());
  EXPECT_EQ(d.EinspeisenderNr, "C-1");
  EXPECT_EQ(d.Einspeisender, "cccccccc-cccc-4ccc-8ccc-cccccccccccc");
  EXPECT_EQ(d.AusfuehrenderNr, "P-1");
  EXPECT_EQ(d.Ausfuehrender, "dddddddd-dddd-4ddd-8ddd-dddddddddddd");
  EXPECT_EQ(d.Einstelldatum->String(), "04.08.2024");
  EXPECT_EQ(d.Rueckgabedatum->String(), "04.08.2024");
  EXPECT_EQ(d.Bestaetigungsdatum, std::nullopt);
  EXPECT_EQ(d.Bearbeitungsende, std::nullopt);

  a.Meta.Partner.reset();
  EXPECT_EQ(d.FromModel(a).error().Text(),
            "assignment.Partner is nil for Assignment ID: aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa");
  a.Meta.Client.reset();
  EXPECT_EQ(d.FromModel(a).error().Text(),
            "assignment.Client is nil for Assignment ID: aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa");
}

TEST(VQRPartsTest, BankCreditorAndDebtor) {
  VQRKontoEinspeisender k;
  k.EBank = "Bank";
  k.EIBAN = core::NewIbanFromString("DE89370400440532013000").value();
  model::Bank bank;
  bank.Holder = "keep";
  k.ToModel(bank);
  EXPECT_EQ(bank.BankName, "Bank");
  EXPECT_EQ(bank.Holder, "keep");
  VQRKontoEinspeisender kb;
  kb.FromModel(bank);
  EXPECT_EQ(kb.EKontoinhaber, "keep");
  EXPECT_EQ(kb.EIBAN, k.EIBAN);

  VQRGlaubigerdaten g;
  g.GName1 = "Gläubiger AG";
  g.GPLZ = "10115";
  model::Creditor creditor;
  g.ToModel(creditor);
  EXPECT_EQ(creditor.Name, "Gläubiger AG");
  EXPECT_EQ(creditor.Address.Zip, "10115");

  VQRSchuldnerdaten s;
  s.SName1 = "Muster";
  s.SGeburtsdatum = core::DateDE(core::NewTime(0));
  s.SKinder = "2";
  model::Debtor debtor;
  s.ToModel(debtor);
  EXPECT_EQ(debtor.Contact.LastName, "Muster");
  EXPECT_EQ(debtor.Children, "2");
  EXPECT_EQ(debtor.Contact.BirthDate, std::nullopt);  // the epoch is an empty time

  model::Assignment a;
  VQRGlaubigerdaten gb;
  gb.GOrt = "stays";
  gb.FromModel(a);
  EXPECT_EQ(gb.GOrt, "stays");
  a.Creditor = recordio::Ref<model::Creditor>(creditor);
  a.Debtor = recordio::Ref<model::Debtor>(debtor);
  gb.FromModel(a);
  EXPECT_EQ(gb.GName1, "Gläubiger AG");
  EXPECT_EQ(gb.GOrt, std::nullopt);
  VQRSchuldnerdaten sb;
  sb.FromModel(a);
  EXPECT_EQ(sb.SName1, "Muster");
  EXPECT_EQ(sb.SKinder, "2");
}

TEST(VQRPartsTest, AuftragToModel) {
  model::Assignment a;
  model::Account account;
  VQRAuftrag v;
  v.Auftrag = "A-9";
  v.Auftragsstatus = "Bestätigt";
  ASSERT_TRUE(v.ToModel(a, account, false).has_value());
  EXPECT_EQ(a.Meta.REF, "A-9");
  EXPECT_EQ(a.AssignmentStateInfo.State, model::AssignmentStateType("confirmed"));
  EXPECT_TRUE(a.AssignmentStateInfo.ConfirmationDate.has_value());

  // The same state again changes nothing; another one needs the state right.
  ASSERT_TRUE(v.ToModel(a, account, false).has_value());
  v.Auftragsstatus = "processed";
  const core::Status refused = v.ToModel(a, account, false);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().Text(),
            "assignment status updates (confirmed to processed) requires assignment:state privileges. Missing rights.");
  EXPECT_EQ(a.AssignmentStateInfo.State, model::AssignmentStateType("confirmed"));

  v.Auftragsstatus = "unbekannt";
  EXPECT_EQ(v.ToModel(a, account, false).error().Text(), "invalid assignment state: unbekannt");
  v.Auftragsstatus.reset();
  EXPECT_TRUE(v.ToModel(a, account, false).has_value());
}

TEST(VQRPartsTest, AuftragFromModel) {
  model::Assignment a;
  a.Meta.REF = "A-1";
  a.AssignmentStateInfo.State = model::AssignmentStateType("confirmed");
  VQRAuftrag v;
  v.FromModel(a);
  EXPECT_EQ(v.Auftrag, "A-1");
  EXPECT_EQ(v.Auftragsstatus, "Bestätigt");
  a.AssignmentStateInfo.State = model::AssignmentStateType("nothing");
  v.FromModel(a);
  EXPECT_EQ(v.Auftragsstatus, std::nullopt);
}

TEST(VQR3Test, FromModel) {
  model::Assignment a = LoadedAssignment();
  a.Services = Services{Booked("DA320", {{"sName", "S"}}, true)};
  VQR3 v;
  ASSERT_TRUE(v.FromModel(&a).has_value());
  EXPECT_EQ(v.GetID(), "aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa");
  EXPECT_EQ(v.aktendaten.Stadium, "Gerichtlich");
  EXPECT_EQ(v.aktendaten.Telefon, "030 1");
  EXPECT_EQ(v.beauftragung.Auftragsart, "Standardauftrag");
  EXPECT_EQ(v.auftrag.Auftrag, "A-1");
  EXPECT_EQ(v.daten.Einspeisender, "cccccccc-cccc-4ccc-8ccc-cccccccccccc");
  EXPECT_EQ(v.forderung.Gesamtforderung, core::CurrencyDE(120));
  EXPECT_EQ(v.leistungen.Lda320, core::Bool10(false));
  EXPECT_EQ(v.ergebnis.DA320_sName, "S");
}

TEST(VQR3Test, FromModelWithoutPartnerKeepsTheDates) {
  model::Assignment a = LoadedAssignment();
  a.Meta.Partner.reset();
  VQR3 v;
  v.daten.Lupdate = core::DateDE(core::NewTime(1722729600000));
  ASSERT_TRUE(v.FromModel(&a).has_value());
  EXPECT_EQ(v.daten.Einspeisender, std::nullopt);
  EXPECT_EQ(v.daten.Lupdate->String(), "04.08.2024");
}

TEST(VQR3Test, FromModelFailures) {
  VQR3 v;
  EXPECT_EQ(v.FromModel(nullptr).error().Text(), "assignment is nil");
  model::Assignment a = LoadedAssignment();
  a.Meta.Client = recordio::Ref<model::Client>(model::Client{});
  EXPECT_EQ(v.FromModel(&a).error().Text(),
            "assignment.Meta.Client is nil or empty for Assignment ID: aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa");
  a = LoadedAssignment();
  a.PhaseID = "later";
  EXPECT_EQ(v.FromModel(&a).error().Text(), "invalid PhaseID: ungültige Phase: later");
  EXPECT_EQ(v.aktendaten.Stadium, std::nullopt);
}

TEST(VQRRecordsTest, NotImplementedConversions) {
  model::Assignment a;
  EXPECT_EQ(VQR1{}.ToModel(a).error().Text(), "Not implemented here, but implemented in dtohandler/vqr1");
  EXPECT_EQ(VQR1{}.FromModel(a).error().Text(), "Not implemented");
  EXPECT_EQ(VQR2{}.ToModel(a).error().Text(), "Not implemented here but implemented in dtohandler/vqr2");
  EXPECT_EQ(VQR2{}.FromModel(a).error().Text(), "Not implemented");
  EXPECT_EQ(VQR3{}.ToModel(a).error().Text(), "Not implemented");
}

}  // namespace
}  // namespace dz::model::vqr
