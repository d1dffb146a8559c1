// The task record: its claim-sum rule and its conversion from an assignment.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../recordio/capture_stdout.h"
#include "core/log.h"
#include "model/account.h"
#include "model/assignment.h"
#include "model/business.h"
#include "model/dto/task.h"
#include "recordio/json_writer.h"
#include "validation_capture.h"

namespace dz::model::dto {
namespace {

using testing::Finding;
using testing::FindingsOf;
using Amount = std::optional<core::Currency>;

Amount A(double v) { return core::Currency(v); }

Task Claim(Amount h, Amount k, Amount z, Amount p, Amount g) {
  Task t;
  t.Hauptforderung = h;
  t.Kosten = k;
  t.Zinsen = z;
  t.Zahlungen = p;
  t.Gesamtforderung = g;
  return t;
}

TEST(TaskTest, ClaimSumRule) {
  EXPECT_EQ(FindingsOf(Claim(A(100), A(20), A(5), A(25), A(100))), std::vector<Finding>{});
  EXPECT_EQ(FindingsOf(Claim(A(0.10), A(0.20), {}, {}, A(0.30))), std::vector<Finding>{});
  EXPECT_EQ(FindingsOf(Claim(A(100), A(20), A(5), A(25), A(99.99))),
            (std::vector<Finding>{{"Gesamtforderung",
                                   "main_amount_and_costs_must_equal_total_amount",
                                   {"99.99", "100.00", "100.00", "20.00", "5.00"}}}));
  EXPECT_EQ(FindingsOf(Claim(A(100), {}, {}, {}, A(100))),
            (std::vector<Finding>{
                {"", "main_amount_and_costs_and_total_amount_must_be_set", {"100.00", "<nil>", "100.00"}}}));
}

TEST(TaskTest, MissingCostsAlsoFailTheMandatoryCheck) {
  Task t = Claim(A(100), {}, A(0), A(0), A(100));
  t.Tageszinsen = A(0);
  recordio::ValidationObject v("en", recordio::View(t));
  v.Validate();
  std::vector<std::string> fields;
  for (const auto& item : v.Items) fields.push_back(item.Field);
  ASSERT_FALSE(fields.empty());
  EXPECT_EQ(fields[0], "");
  EXPECT_NE(std::find(fields.begin(), fields.end(), "Kosten"), fields.end());
}

TEST(TaskTest, ToModelIsNotProvided) {
  model::Assignment a;
  EXPECT_EQ(Task{}.ToModel(a).error().Text(), "Not implemented here but implemented in dtohandler/vqr2");
}

model::AssignmentService Service(const char* code, std::optional<bool> selected, nlohmann::json results = {}) {
  model::AssignmentService s;
  s.ServiceID = code;
  s.Selected = selected;
  if (!results.is_null()) s.Results = model::ResultsMap(std::move(results));
  return s;
}

model::Assignment Sample() {
  model::Assignment a;
  a.BaseModelUUID.ID = core::MustParseUUID("aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa");
  a.Meta.ClientID = core::MustParseUUID("cccccccc-cccc-4ccc-8ccc-cccccccccccc");
  a.Meta.PartnerID = core::MustParseUUID("dddddddd-dddd-4ddd-8ddd-dddddddddddd");
  a.Meta.REF = "A-1";
  a.Meta.Tags = {"t"};
  a.AssignmentStateInfo.State = model::AssignmentStateType("confirmed");
  a.PhaseID = "prec";
  a.TypeID = "std";
  a.Phone = "030";
  a.Bank.BankName = "Bank";
  a.PrincipalClaim = core::Currency(100);
  a.CreditorReference = "CR";
  a.Services = recordio::List<model::AssignmentService>{Service("DA320", true, {{"sName", "S"}}),
                                                        Service("LS321", false), Service("RVAA", std::nullopt)};
  return a;
}

TEST(TaskTest, FromModelCopiesTheAssignment) {
  Task t;
  ASSERT_TRUE(t.FromModel(Sample()).has_value());
  EXPECT_EQ(t.GetID(), "aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa");
  EXPECT_EQ(t.Status, "confirmed");
  EXPECT_EQ(t.Stadium, "prec");
  EXPECT_EQ(t.Auftragsart, "std");
  EXPECT_EQ(t.Hauptforderung, core::Currency(100));
  EXPECT_EQ(t.Kosten, core::Currency(0));  // an empty amount becomes a present zero
  EXPECT_EQ(t.Gesamtforderung, core::Currency(0));
  EXPECT_EQ(t.Leistungen, (recordio::List<std::string>{"DA320", "RVAA"}));
  ASSERT_EQ(t.Results.size(), 1u);
  EXPECT_EQ(t.Results.at("DA320").Entries(), nlohmann::json({{"sName", "S"}}));
  EXPECT_EQ(t.ClientID, Sample().Meta.ClientID);
  EXPECT_EQ(t.PartnerID, std::nullopt);  // the partner reaches the task only inside Meta
  EXPECT_EQ(t.Meta.PartnerID, Sample().Meta.PartnerID);
  EXPECT_EQ(t.Meta.REF, "A-1");
  EXPECT_EQ(t.DebtorREF, std::nullopt);
  // Without a loaded client its fields stay as they were.
  EXPECT_EQ(t.Telefon, std::nullopt);
  EXPECT_EQ(t.EBank, std::nullopt);
  EXPECT_EQ(t.ClientDisplayName, std::nullopt);
}

TEST(TaskTest, FromModelListMap) {
  Task t;
  ASSERT_TRUE(t.FromModel(Sample()).has_value());
  std::vector<std::string> keys;
  for (const auto& [key, value] : t.List) keys.push_back(key);
  std::vector<std::string> want{"assigneeDisplayName",
                                "auftragsart",
                                "bearbeitungsende",
                                "clientReference",
                                "creditorReference",
                                "fertigstellungsdatum",
                                "id",
                                "ownerDisplayName",
                                "sAnrede",
                                "sEmail",
                                "sName1",
                                "sName2",
                                "sOrt",
                                "sPLZ",
                                "sStrasse",
                                "sTelefon",
                                "sVorname",
                                "status"};
  EXPECT_EQ(keys, want);
  EXPECT_EQ(t.List.at("status"), "confirmed");
  EXPECT_EQ(t.List.at("creditorReference"), "CR");
  EXPECT_EQ(t.List.at("id"), "aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa");
  EXPECT_TRUE(t.List.at("sName1").is_null());
  EXPECT_EQ(t.GetList(), t.List);
}

TEST(TaskTest, FromModelWithLoadedRecords) {
  model::Assignment a = Sample();
  model::Client client;
  client.BaseModelUUID.ID = core::MustParseUUID("cccccccc-cccc-4ccc-8ccc-cccccccccccc");
  client.Meta.REF = "C-1";
  client.Contact.CompanyName = "Kunde GmbH";
  a.Meta.Client = recordio::Ref<model::Client>(client);
  model::Partner partner;
  partner.Meta.REF = "P-1";
  partner.Contact.CompanyName = "Partner KG";
  a.Meta.Partner = recordio::Ref<model::Partner>(partner);
  model::Debtor debtor;
  debtor.Contact.LastName = "Muster";
  a.Debtor = recordio::Ref<model::Debtor>(debtor);
  model::Creditor creditor;
  creditor.Address.Street = "Weg 1";
  a.Creditor = recordio::Ref<model::Creditor>(creditor);
  model::Account owner;
  owner.BaseModelUUID.ID = core::MustParseUUID("eeeeeeee-eeee-4eee-8eee-eeeeeeeeeeee");
  owner.FullName = "Olga Owner";
  a.Meta.Owner = recordio::Ref<model::Account>(owner);

  Task t;
  core::log::SetLevel(core::log::LevelDebug);
  const std::string log = recordio::testing::CaptureFd(2, [&] { ASSERT_TRUE(t.FromModel(a).has_value()); });
  core::log::SetLevel(core::log::LevelInfo);
  EXPECT_NE(log.find("FromModel called for Assignment ID=aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa"), std::string::npos);
  EXPECT_NE(log.find("TaskDtoFromModel: Client data loaded: Kunde GmbH"), std::string::npos) << log;
  EXPECT_NE(log.find("TaskDtoFromModel: Conversion completed for Assignment ID=aaaaaaaa"), std::string::npos);
  EXPECT_EQ(t.Telefon, "030");
  EXPECT_EQ(t.EBank, "Bank");
  EXPECT_EQ(t.ClientREF, "C-1");
  EXPECT_EQ(t.ClientDisplayName, "Kunde GmbH");
  EXPECT_EQ(t.PartnerREF, "P-1");
  EXPECT_EQ(t.PartnerDisplayName, "Partner KG");
  EXPECT_EQ(t.SName1, "Muster");
  EXPECT_EQ(t.GStrasse, "Weg 1");
  EXPECT_EQ(t.Owner, owner.BaseModelUUID.ID);
  EXPECT_EQ(t.OwnerDisplayName, "Olga Owner");
  EXPECT_EQ(t.Assignee, std::nullopt);
  EXPECT_EQ(t.List.at("ownerDisplayName"), "Olga Owner");
  EXPECT_EQ(t.List.at("sName1"), "Muster");
}

TEST(TaskTest, FromModelWithoutServices) {
  model::Assignment a = Sample();
  a.Services = {};
  Task t;
  t.Leistungen = {"old"};
  ASSERT_TRUE(t.FromModel(a).has_value());
  EXPECT_FALSE(t.Leistungen.IsNull());
  EXPECT_TRUE(t.Leistungen.empty());
  EXPECT_TRUE(t.Results.empty());
  EXPECT_EQ(recordio::ToJSON(t).value().find("\"leistungen\":[]"), recordio::ToJSON(t).value().find("\"leistungen\""));
}

}  // namespace
}  // namespace dz::model::dto
