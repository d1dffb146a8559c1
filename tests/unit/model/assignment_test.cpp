/*
 * Checks the assignment model: the fallback chain behind Assignment's display name, the due date
 * derived from a type's term and a confirmation time, which Service fields count for commission,
 * and when a booked service or a whole assignment is billable. The Field and Booked helpers wrap
 * FieldConfig and AssignmentService values in recordio::Ref, so each billing case is just a field
 * list plus a JSON results text. The last tests pin the database text form of FieldConfigs and the
 * association, omit and table names of the assignment types.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "model/assignment.h"
#include "samples.h"

namespace dz::model {
namespace {

using testing::At;
using testing::Key;

// Each step raises the priority: the type name with a short key form, then REF, Comment and
// Meta.DisplayName, each taking over only when non-empty, so an empty Comment or DisplayName keeps
// the previous name.
TEST(AssignmentTest, DisplayNameFallsBackToTheKey) {
  Assignment a;
  EXPECT_EQ(a.GetDisplayName(), "Assignment 00000000");
  a.BaseModelUUID.ID = Key(1);
  EXPECT_EQ(a.GetDisplayName(), "Assignment 7c9e6679");
  a.Meta.REF = "R-1";
  EXPECT_EQ(a.GetDisplayName(), "R-1");
  a.Comment = "";
  EXPECT_EQ(a.GetDisplayName(), "R-1");
  a.Comment = "comment";
  EXPECT_EQ(a.GetDisplayName(), "comment");
  a.Meta.DisplayName = "";
  EXPECT_EQ(a.GetDisplayName(), "comment");
  a.Meta.DisplayName = "shown";
  EXPECT_EQ(a.GetDisplayName(), "shown");
}

// The due date is the confirmation time plus Term days, here 1700000000 + 30 × 86400 = 1702592000;
// a Term of zero or below gives no date.
TEST(AssignmentTest, DueDateIsTheTermAfterConfirmation) {
  const core::Time confirmed = At(1700000000);
  AssignmentType type;
  type.Term = 30;
  EXPECT_EQ(type.CalculateDueDate(confirmed), At(1700000000 + 30 * 86400));
  type.Term = 0;
  EXPECT_FALSE(type.CalculateDueDate(confirmed));
  type.Term = -5;
  EXPECT_FALSE(type.CalculateDueDate(confirmed));

  // DueDate needs both a confirmation date and a loaded Type; the checks below add or remove one
  // at a time, and Term 14 gives 1700000000 + 1209600 = 1701209600.
  Assignment a;
  EXPECT_FALSE(a.DueDate()) << "no type, no confirmation";
  a.AssignmentStateInfo.ConfirmationDate = confirmed;
  EXPECT_FALSE(a.DueDate()) << "no type loaded";
  type.Term = 14;
  a.Type = recordio::Ref<AssignmentType>(type);
  EXPECT_EQ(a.DueDate(), At(1700000000 + 14 * 86400));
  a.AssignmentStateInfo.ConfirmationDate.reset();
  EXPECT_FALSE(a.DueDate()) << "no confirmation";
}

// A field configuration; `commission` nullopt leaves the mark unset.
recordio::Ref<FieldConfig> Field(const char* id, std::optional<bool> commission) {
  FieldConfig f;
  f.ID = id;
  f.Commission = commission;
  return recordio::Ref<FieldConfig>(f);
}

// A booked service of a service with the given fields and results (a JSON object text).
AssignmentService Booked(FieldConfigs fields, const char* results) {
  Service s;
  s.BaseModelID.ID = "svc";
  s.FieldConfig = std::move(fields);
  AssignmentService booked;
  booked.ServiceID = "svc";
  booked.Service = recordio::Ref<Service>(s);
  // A results text that does not parse fails the test that built the case.
  EXPECT_TRUE(booked.Results.FromText(results));
  return booked;
}

// Only entries whose Commission is true survive, in their original order; false, unset and an
// empty Ref are dropped, so five entries yield a and d.
TEST(ServiceTest, CommissionFieldsAreTheMarkedOnesInOrder) {
  Service s;
  s.FieldConfig = {Field("a", true), Field("b", false), Field("c", std::nullopt), recordio::Ref<FieldConfig>(),
                   Field("d", true)};
  const FieldConfigs fields = s.CommissionFields();
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0]->ID, "a");
  EXPECT_EQ(fields[1]->ID, "d");
  // The free function gives no value for a null Service and otherwise the member's list; a default
  // Service yields a list that is empty but not null.
  EXPECT_FALSE(CommissionFields(nullptr));
  ASSERT_TRUE(CommissionFields(&s));
  EXPECT_EQ(CommissionFields(&s)->size(), 2u);
  const Service none;
  EXPECT_TRUE(none.CommissionFields().empty());
  EXPECT_FALSE(none.CommissionFields().IsNull());
}

struct BillableCase {
  const char* what;
  AssignmentService service;
  std::optional<bool> want;  // nullopt: fails with `error`
  const char* error;
};

// A booked service is billable when every commission field has a result that is not an empty
// string; zero, false, null, a space, lists and maps all count, and non-commission fields are
// ignored. Without a loaded Service, or with no commission field, IsBillable fails with the text
// given.
TEST(BillabilityTest, BookedService) {
  const FieldConfigs amountAndNote = {Field("amount", true), Field("note", false), Field("paid", true)};
  AssignmentService unloaded;
  unloaded.ServiceID = "svc-9";
  const BillableCase cases[] = {
      {"all commission fields recorded", Booked(amountAndNote, R"({"amount":"1","paid":"yes"})"), true, ""},
      {"zero counts as recorded", Booked(amountAndNote, R"({"amount":0,"paid":false})"), true, ""},
      {"null counts as recorded", Booked(amountAndNote, R"({"amount":null,"paid":" "})"), true, ""},
      {"lists and maps count as recorded", Booked(amountAndNote, R"({"amount":[],"paid":{}})"), true, ""},
      {"an empty text is not recorded", Booked(amountAndNote, R"({"amount":"1","paid":""})"), false, ""},
      {"a missing result is not recorded", Booked(amountAndNote, R"({"amount":"1"})"), false, ""},
      {"other fields do not matter", Booked(amountAndNote, R"({"amount":"1","paid":"1","note":""})"), true, ""},
      {"no service loaded", unloaded, std::nullopt, "No Service loaded for AssignmentService with ServiceID: svc-9"},
      {"no commission field", Booked({Field("note", false)}, R"({"note":"x"})"), std::nullopt,
       "No Commission Fields defined for Service with ID: svc"},
      {"an absent field entry defines nothing", Booked({recordio::Ref<FieldConfig>()}, "{}"), std::nullopt,
       "No Commission Fields defined for Service with ID: svc"},
  };
  // ASSERT ends the test at the first row on the wrong side, so the value or error is read only
  // when it is present.
  for (const BillableCase& c : cases) {
    const auto billable = c.service.IsBillable();
    if (c.want) {
      ASSERT_TRUE(billable) << c.what << ": " << billable.error().Text();
      EXPECT_EQ(*billable, *c.want) << c.what;
    } else {
      ASSERT_FALSE(billable) << c.what;
      EXPECT_EQ(billable.error().Text(), c.error) << c.what;
    }
  }
}

// A null Services list is an error, while an empty or all-done list is billable; otherwise the
// first open or unloaded service in order decides.
TEST(BillabilityTest, Assignment) {
  const FieldConfigs fields = {Field("amount", true)};
  const AssignmentService done = Booked(fields, R"({"amount":"1"})");
  const AssignmentService open = Booked(fields, "{}");
  AssignmentService unloaded;
  unloaded.ServiceID = "svc-9";

  Assignment a;
  const auto nil = a.IsBillable();
  ASSERT_FALSE(nil);
  EXPECT_EQ(nil.error().Text(), "services are nil");

  a.Services.SetEmpty();
  EXPECT_EQ(a.IsBillable(), true);
  a.Services = {done, done};
  EXPECT_EQ(a.IsBillable(), true);
  // The open service comes first, so the result is false and the unloaded one is not reached;
  // swapping them below surfaces its error.
  a.Services = {done, open, unloaded};
  EXPECT_EQ(a.IsBillable(), false) << "the walk stops at the first open service";
  a.Services = {done, unloaded, open};
  const auto failed = a.IsBillable();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Text(), "No Service loaded for AssignmentService with ServiceID: svc-9");
}

// A default and an emptied list both write as []; a filled entry writes every field, unset ones as
// null.
TEST(FieldConfigsTest, DatabaseForms) {
  EXPECT_EQ(FieldConfigsValue(FieldConfigs()), "[]");
  FieldConfigs none;
  none.SetEmpty();
  EXPECT_EQ(FieldConfigsValue(none), "[]");
  const FieldConfigs one = {Field("a", true)};
  EXPECT_EQ(
      FieldConfigsValue(one),
      R"([{"id":"a","Description":null,"Type":null,"Required":null,"Commission":true,"Label":null,"Default":null}])");

  // Scanning accepts text, bytes and monostate, which reads as an empty list, and fails on other
  // value types, naming them, and on malformed JSON.
  FieldConfigs read;
  ASSERT_TRUE(ScanFieldConfigs(read, std::string("[]")));
  EXPECT_TRUE(read.empty());
  EXPECT_FALSE(read.IsNull());
  ASSERT_TRUE(ScanFieldConfigs(read, FieldConfigsValue(one)));
  EXPECT_EQ(read, one);
  const std::string text = R"([{"id":"b"}])";
  ASSERT_TRUE(ScanFieldConfigs(read, std::vector<std::uint8_t>(text.begin(), text.end())));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0]->ID, "b");
  ASSERT_TRUE(ScanFieldConfigs(read, std::monostate()));
  EXPECT_TRUE(read.empty());
  const auto wrong = ScanFieldConfigs(read, std::int64_t{5});
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().Text(), "cannot scan type int64 into FieldConfigList");
  EXPECT_FALSE(ScanFieldConfigs(read, std::string("{")));
}

TEST(AssignmentTest, AssociationsAndOmits) {
  EXPECT_EQ(Assignment::GetAssociations(),
            (std::vector<std::string>{"Services.Service", "Debtor", "Creditor", "Phase", "Type", "Meta.Client",
                                      "Meta.Partner", "Meta.Assignee", "Meta.Owner", "Meta.Creator", "Meta.Modifier",
                                      "History.Account"}));
  EXPECT_EQ(Assignment::GetOmits(), (std::vector<std::string>{"Debtor", "Creditor", "Services", "History"}));
  EXPECT_EQ(Assignment::TableName(), "assignments");
  EXPECT_EQ(AssignmentType::TableName(), "assignment_types");
  EXPECT_EQ(AssignmentPhase::TableName(), "assignment_phases");
  EXPECT_EQ(AssignmentService::TableName(), "assignment_services");
  EXPECT_TRUE(AssignmentType::GetAssociations().empty());
  EXPECT_TRUE(AssignmentPhase::GetOmits().empty());
}

}  // namespace
}  // namespace dz::model
