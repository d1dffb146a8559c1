/*
 * Checks record validation. A mandatory:"..." tag flags a member that is absent, a record's own
 * Validate adds findings, and embedded parts are examined too. Lists, including lists of Ref, are
 * reported record by record under a "*** n/total ***" header. ValidateAllIfPossible succeeds when
 * there are no findings. ValidateAll also takes ReportLimits, which cut long reports short.
 * Findings are translated into the language passed, with English as the fallback.
 */
#include "recordio/validation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/types/uuid.h"
#include "recordio/type_info.h"

namespace dz::recordio {
namespace {

// The kind of an order, held by reference.
struct OrderKind {
  std::optional<std::string> Label;
};
void describe(RecordBuilder<OrderKind>& b) { b.field<&OrderKind::Label>(R"(mandatory:"Bezeichnung")"); }

// A part with a mandatory member of its own.
struct Routing {
  std::optional<std::string> Office;
};
void describe(RecordBuilder<Routing>& b) { b.field<&Routing::Office>(R"(mandatory:"Geschäftsstelle")"); }

// A record with an identifier, mandatory members and no rules of its own.
struct Order {
  std::string ID;
  std::optional<std::string> Client;
  Ref<OrderKind> Kind;
  std::string Note;

  std::string GetID() const { return ID; }
  void Validate(IValidationContext&) const {}
};
void describe(RecordBuilder<Order>& b) {
  // Note is tagged mandatory, but as a plain string rather than an optional it never shows up as
  // missing in these tests.
  b.field<&Order::ID>("")
      .field<&Order::Client>(R"(mandatory:"Auftraggeber")")
      .field<&Order::Kind>(R"(mandatory:"Auftragsart")")
      .field<&Order::Note>(R"(mandatory:"Notiz")");
}

// A record with rules of its own, an embedded part and a UUID identifier.
struct Claim {
  core::UUID ID;
  Routing routing;
  std::string Debtor;
  double Amount = 0;
  Ref<OrderKind> Kind;

  std::string GetID() const { return ID.IsEmpty() ? std::string() : ID.String(); }
  // AddIfEmpty treats an empty Debtor and an Amount of 0 as empty. In a message with "|", the part
  // after it is shown with the trailing arguments filled in, as in "amount 3.5 is missing".
  void Validate(IValidationContext& ctx) const {
    ctx.AddIfEmpty("Debtor", Debtor, "field_must_be_set");
    ctx.AddIfEmpty("Amount", Amount, "claim_amount|amount %s is missing", 3.5);
    ctx.AddItem("", "claim_note|checked by %s at %s", "rules", 7);
  }
};
void describe(RecordBuilder<Claim>& b) {
  b.field<&Claim::ID>("")
      .part<&Claim::routing>("")
      .field<&Claim::Debtor>("")
      .field<&Claim::Amount>("")
      .field<&Claim::Kind>("");
}

class ValidationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { core::i18n::AddTranslationFiles(core::i18n::CommonTranslationFiles()); }

  // The second order keeps only the given ID. So in each list built here, record 2 of 3 lacks
  // Client and Kind, while records 1 and 3 pass.
  static std::vector<Order> ThreeOrders(std::string secondID) {
    Order complete;
    complete.ID = "A-1";
    complete.Client = "ACME";
    complete.Kind = Ref<OrderKind>(OrderKind{"Inkasso"});
    Order incomplete;
    incomplete.ID = std::move(secondID);
    return {complete, incomplete, complete};
  }
};

TEST_F(ValidationTest, ListsMissingMandatoryMembersUnderTheRecordNumber) {
  const auto status = ValidateAllIfPossible("en", ThreeOrders("A-7"));
  ASSERT_FALSE(status.has_value());
  // The ID prefixes only the first finding line; later findings stand alone.
  EXPECT_EQ(status.error().Text(), "*** 2/3 ***\nA-7: Auftraggeber: Mandatory Field\nAuftragsart: Mandatory Field");
}

TEST_F(ValidationTest, RecordWithoutIdentifierShowsItsFindingsAlone) {
  const auto status = ValidateAllIfPossible("en", ThreeOrders(""));
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().Text(), "*** 2/3 ***\nAuftraggeber: Mandatory Field\nAuftragsart: Mandatory Field");
}

// Only the finding text is translated; the "*** 2/3 ***" header stays the same in every language.
TEST_F(ValidationTest, FindingsAreTranslatedAndTheLayoutFallsBackToEnglish) {
  EXPECT_EQ(ValidateAllIfPossible("de", ThreeOrders("A-7")).error().Text(),
            "*** 2/3 ***\nA-7: Auftraggeber: Pflichtfeld\nAuftragsart: Pflichtfeld");
  EXPECT_EQ(ValidateAllIfPossible("fr", ThreeOrders("A-7")).error().Text(),
            "*** 2/3 ***\nA-7: Auftraggeber: Champ obligatoire\nAuftragsart: Champ obligatoire");
  // No language means English.
  EXPECT_EQ(ValidateAllIfPossible("", ThreeOrders("A-7")).error().Text(),
            "*** 2/3 ***\nA-7: Auftraggeber: Mandatory Field\nAuftragsart: Mandatory Field");
}

TEST_F(ValidationTest, PresentButEmptyMembersAndCompleteListsPass) {
  std::vector<Order> orders = ThreeOrders("A-7");
  orders[1].Client = "";
  orders[1].Kind = Ref<OrderKind>(OrderKind{});
  // Mandatory means present. An empty Client and a Kind holding an empty OrderKind both pass.
  EXPECT_TRUE(ValidateAllIfPossible("en", orders).has_value());
  EXPECT_TRUE(ValidateAllIfPossible("en", std::vector<Order>{}).has_value());
}

TEST_F(ValidationTest, OwnRulesPartsAndReferences) {
  Claim claim;
  claim.Kind = Ref<OrderKind>(OrderKind{});  // its absent Label is not examined
  const auto status = ValidateAllIfPossible("en", std::vector<Claim>{claim});
  ASSERT_FALSE(status.has_value());
  // The nil UUID counts as no identifier; a finding without field shows its message alone; the
  // mandatory member of the embedded part is named by its bare tag.
  EXPECT_EQ(status.error().Text(),
            "*** 1/1 ***\nDebtor: Mandatory Field\nAmount: amount 3.5 is missing\nchecked by rules at 7\n"
            "Geschäftsstelle: Mandatory Field");
}

TEST_F(ValidationTest, ALongReportShowsTheFirstRecordsAndCountsTheRest) {
  // Records 2, 4, 6, 8 and 10 have findings.
  std::vector<Order> orders;
  for (int i = 1; i <= 10; ++i) {
    // Index 1 of ThreeOrders is the incomplete order, so each even i yields a record with
    // findings.
    Order order = ThreeOrders("N-" + std::to_string(i))[i % 2 == 0 ? 1 : 0];
    orders.push_back(order);
  }
  std::vector<ConstView> views;
  for (const Order& order : orders) views.push_back(View(order));
  const std::string second = "*** 2/10 ***\nN-2: Auftraggeber: Mandatory Field\nAuftragsart: Mandatory Field";
  const std::string fourth = "*** 4/10 ***\nN-4: Auftraggeber: Mandatory Field\nAuftragsart: Mandatory Field";
  // Records 2 and 4 are shown, and the other three of the five records with findings are only
  // counted.
  EXPECT_EQ(ValidateAll("en", views, ReportLimits{.records = 2}).error().Text(),
            second + "\n" + fourth + "\n… and 3 more records with findings");
  // The byte limit counts the shown text; the first record with findings is always shown.
  EXPECT_EQ(ValidateAll("en", views, ReportLimits{.records = 100, .bytes = second.size() + 10}).error().Text(),
            second + "\n… and 4 more records with findings");
  // The first record's findings are cut to 20 bytes, "N-2: Auftraggeber: M", and end in an
  // ellipsis; its header is not counted against the limit.
  EXPECT_EQ(ValidateAll("en", views, ReportLimits{.records = 100, .bytes = 20}).error().Text(),
            "*** 2/10 ***\nN-2: Auftraggeber: M…\n… and 4 more records with findings");
  // Within the limits the report is the whole list's.
  ValidationObjectList list("en", views);
  list.Validate();
  // After Validate, ValidationObjectList gives the same text as ValidateAll without limits.
  EXPECT_EQ(ValidateAll("en", views).error().Text(), list.String());
}

TEST_F(ValidationTest, ObjectReportsItemsAndIdentifier) {
  Order order = ThreeOrders("B-2")[1];
  ValidationObject object("en", View(order));
  // Before Validate runs the object holds no findings, so Error succeeds and String is empty.
  EXPECT_TRUE(object.Error().has_value());
  EXPECT_EQ(object.String(), "");
  object.Validate();
  ASSERT_EQ(object.Items.size(), 2u);
  // Field holds the text of the mandatory tag, not the member name.
  EXPECT_EQ(object.Items[0].Field, "Auftraggeber");
  EXPECT_EQ(object.Items[1].Error.Text(), "Mandatory Field");
  EXPECT_EQ(object.GetID(), "B-2");
  EXPECT_EQ(object.Error().error().Text(), "B-2: Auftraggeber: Mandatory Field\nAuftragsart: Mandatory Field");
}

TEST_F(ValidationTest, ReferencesToRecordsAreFollowed) {
  std::vector<Ref<Order>> orders{Ref<Order>(ThreeOrders("C-3")[1]), Ref<Order>()};
  // The empty Ref gives no findings but still counts toward the total of 2.
  EXPECT_EQ(ValidateAllIfPossible("en", orders).error().Text(),
            "*** 1/2 ***\nC-3: Auftraggeber: Mandatory Field\nAuftragsart: Mandatory Field");
}

}  // namespace
}  // namespace dz::recordio
