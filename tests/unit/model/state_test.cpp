#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "model/account.h"
#include "model/state.h"
#include "recordio/json_reader.h"

namespace dz::model {
namespace {

struct ParseCase {
  const char* text;
  const char* want;  // nullptr: the text does not parse
};

TEST(StateParserTest, WordsInAnyCase) {
  const ParseCase cases[] = {
      {"storno", "cancelled"},
      {"STORNO", "cancelled"},
      {"Storniert", "cancelled"},
      {"STORNIERT", "cancelled"},
      {"cancelled", "cancelled"},
      {"CANCELLED", "cancelled"},
      {"Zurückgewiesen", "returned"},
      {"ZURÜCKGEWIESEN", "returned"},
      {"zurueckgewiesen", "returned"},
      {"invoiced", "invoiced"},
      {"Abgerechnet", "invoiced"},
      {"to_invoice", "to_invoice"},
      {"Abzurechnen", "to_invoice"},
      {"Zu bestätigen", "to_confirm"},
      {"zu bestaetigen", "to_confirm"},
      {"Ungültig", "invalid"},
      {"ungueltig", "invalid"},
      {"Ausstehend", "pending"},
      {"bestaetigt", "confirmed"},
      {"Bestätigt", "confirmed"},
      {"Abgelehnt", "rejected"},
      {"Bearbeitet", "processed"},
      {"rueckruf erbeten", "cancellation_requested"},
      {"Stornierung erbeten", "cancellation_requested"},
      {"rueckruf akzeptiert", "cancellation_accepted"},
      {"stornierung akzeptiert", "cancellation_accepted"},
      {"Zu löschen", "to_delete"},
      {"zu loeschen", "to_delete"},
      {"Rückruf erbeten", nullptr},
      {"Rückruf akzeptiert", nullptr},
      {" storno", nullptr},
      {"storno ", nullptr},
      {"", nullptr},
      {"cancel", nullptr},
  };
  for (const ParseCase& c : cases) {
    const auto state = ParseAssignmentStateType(c.text);
    if (c.want == nullptr) {
      ASSERT_FALSE(state) << c.text;
      EXPECT_EQ(state.error().Text(), std::string("invalid assignment state: ") + c.text);
    } else {
      ASSERT_TRUE(state) << c.text << ": " << state.error().Text();
      EXPECT_EQ(state->ID(), c.want) << c.text;
    }
  }
}

TEST(StateParserTest, OptionalText) {
  const auto none = ParseAssignmentStateTypePtr(std::nullopt);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  const auto bad = ParseAssignmentStateTypePtr("nope");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Text(), "invalid assignment state: nope");
  const auto good = ParseAssignmentStateTypePtr("Storniert");
  ASSERT_TRUE(good && *good);
  EXPECT_EQ((*good)->ID(), "cancelled");
}

struct LabelCase {
  const char* id;
  const char* label;
  int phase;
};

TEST(StateTypeTest, LabelsAndPhases) {
  const LabelCase cases[] = {
      {"invalid", "Ungültig", 0},
      {"pending", "Ausstehend", 0},
      {"to_confirm", "Zu bestätigen", 1},
      {"cancelled", "Storniert", 1},
      {"returned", "Zurückgewiesen", 1},
      {"confirmed", "Bestätigt", 2},
      {"rejected", "Abgelehnt", 2},
      {"processed", "Bearbeitet", 2},
      {"cancellation_requested", "Rückruf erbeten", 2},
      {"cancellation_accepted", "Rückruf akzeptiert", 2},
      {"to_invoice", "Abzurechnen", 3},
      {"invoiced", "Abgerechnet", 3},
      {"to_delete", "Zu löschen", 3},
      {"Confirmed", "", -1},
      {"unknown", "", -1},
  };
  for (const LabelCase& c : cases) {
    const AssignmentStateType state(c.id);
    EXPECT_EQ(state.Name(), c.label) << c.id;
    EXPECT_EQ(state.Phase(), c.phase) << c.id;
    EXPECT_EQ(NamePtr(state), *c.label ? std::optional<std::string>(c.label) : std::nullopt) << c.id;
    EXPECT_EQ(IDPtr(state), std::optional<std::string>(c.id));
  }
  EXPECT_FALSE(NamePtr(std::nullopt));
  EXPECT_FALSE(IDPtr(std::nullopt));
}

// A state part whose current state is `current` (nullptr: none).
AssignmentStateInfo In(const char* current) {
  AssignmentStateInfo info;
  if (current) info.State = AssignmentStateType(current);
  return info;
}

struct TransitionCase {
  int accountType;
  const char* current;
  const char* requested;
  bool allowProcessed;
  bool want;
};

TEST(StateTransitionTest, WhoMayMoveWhere) {
  constexpr int kAdmin = 1, kStaff = 2, kClient = 3, kPartner = 4;
  const TransitionCase cases[] = {
      // Clients cancel before phase 2 and ask to cancel confirmed assignments.
      {kClient, "pending", "cancelled", false, true},
      {kClient, "invalid", "cancelled", false, true},
      {kClient, "to_confirm", "cancelled", false, true},
      {kClient, "returned", "cancelled", false, true},
      {kClient, "cancelled", "cancelled", false, true},
      {kClient, "no-such-state", "cancelled", false, true},
      {kClient, "confirmed", "cancelled", false, false},
      {kClient, "processed", "cancelled", false, false},
      {kClient, "invoiced", "cancelled", false, false},
      {kClient, "confirmed", "cancellation_requested", false, true},
      {kClient, "to_confirm", "cancellation_requested", false, false},
      {kClient, "pending", "confirmed", true, false},
      // Partners confirm, reject, process and accept cancellations.
      {kPartner, "to_confirm", "confirmed", false, true},
      {kPartner, "to_confirm", "rejected", false, true},
      {kPartner, "pending", "confirmed", false, false},
      {kPartner, "confirmed", "processed", false, false},
      {kPartner, "confirmed", "processed", true, true},
      {kPartner, "to_confirm", "processed", true, false},
      {kPartner, "cancellation_requested", "cancellation_accepted", false, true},
      {kPartner, "confirmed", "cancellation_accepted", false, false},
      {kPartner, "confirmed", "cancelled", false, false},
      // Everyone else may set any state.
      {kAdmin, "invoiced", "pending", false, true},
      {kStaff, "confirmed", "to_delete", false, true},
      {0, "confirmed", "to_delete", false, true},
      {7, "confirmed", "to_delete", false, true},
      // Without a current state clients and partners compare against no state.
      {kClient, nullptr, "cancelled", false, true},
      {kPartner, nullptr, "confirmed", false, false},
  };
  for (const TransitionCase& c : cases) {
    EXPECT_EQ(In(c.current).CanSetState(c.accountType, AssignmentStateType(c.requested), c.allowProcessed), c.want)
        << "type " << c.accountType << " from " << (c.current ? c.current : "(none)") << " to " << c.requested
        << (c.allowProcessed ? " allowing processed" : "");
  }
  EXPECT_FALSE(In("pending").CanSetState(kAdmin, std::nullopt, true));
}

TEST(StateTransitionTest, EnteringAStateDatesIt) {
  struct DateCase {
    const char* state;
    std::optional<core::Time> AssignmentStateInfo::*date;  // nullptr: no date
  };
  using I = AssignmentStateInfo;
  const DateCase cases[] = {
      {"to_confirm", &I::DeliveryDate},
      {"cancelled", &I::CancellationDate},
      {"returned", &I::ReturnDate},
      {"confirmed", &I::ConfirmationDate},
      {"processed", &I::CompletionDate},
      {"cancellation_accepted", &I::CancellationDate},
      {"invoiced", &I::InvoiceDate},
      {"pending", nullptr},
      {"invalid", nullptr},
      {"rejected", nullptr},
      {"cancellation_requested", nullptr},
      {"to_invoice", nullptr},
      {"to_delete", nullptr},
      {"no-such-state", nullptr},
  };
  const core::Time earlier = core::Time::Unix(1000, 0);
  for (const DateCase& c : cases) {
    AssignmentStateInfo info;
    info.ReturnDate = earlier;
    const core::Time before = core::Now();
    info.SetStateDateAndState(AssignmentStateType(c.state));
    EXPECT_EQ(info.GetAssignmentStateType(), AssignmentStateType(c.state));
    for (auto field :
         {&I::ConfirmationDate, &I::DeliveryDate, &I::CancellationDate, &I::CompletionDate, &I::InvoiceDate}) {
      if (field == c.date) {
        ASSERT_TRUE(info.*field) << c.state;
        EXPECT_FALSE((info.*field)->Before(before)) << c.state;
      } else {
        EXPECT_FALSE(info.*field) << c.state;
      }
    }
    if (c.date != &I::ReturnDate) {
      EXPECT_EQ(info.ReturnDate, earlier) << c.state << ": earlier dates stay";
    }
  }
}

struct SetStateCase {
  const char* what;
  const char* current;
  const char* requested;  // nullptr: none
  StateActor actor;
  bool allowProcessed;
  const char* error;  // empty: succeeds
  const char* after;  // the state afterwards
};

TEST(StateTransitionTest, SetStateChecksRightsThenTheStep) {
  const auto yes = [] { return true; };
  const auto no = [] { return false; };
  const StateActor clientWithRight{3, "Client", yes};
  const StateActor partnerWithRight{4, "Partner", yes};
  const StateActor staffWithoutRight{2, "Staff", no};
  const StateActor adminWithRight{1, "System Admin", yes};
  const SetStateCase cases[] = {
      {"no requested state", "pending", nullptr, adminWithRight, false, "", "pending"},
      {"no current state: entered without tests", nullptr, "invoiced", staffWithoutRight, false, "", "invoiced"},
      {"same state: nothing happens", "confirmed", "confirmed", staffWithoutRight, false, "", "confirmed"},
      {"missing right", "confirmed", "processed", staffWithoutRight, false,
       "assignment status updates (confirmed to processed) requires assignment:state privileges. Missing rights.",
       "confirmed"},
      {"step refused", "confirmed", "processed", partnerWithRight, false,
       "Partner cannot set state processed in current state: confirmed", "confirmed"},
      {"step allowed", "confirmed", "processed", partnerWithRight, true, "", "processed"},
      {"client cancels", "to_confirm", "cancelled", clientWithRight, false, "", "cancelled"},
      {"client may not confirm", "to_confirm", "confirmed", clientWithRight, false,
       "Client cannot set state confirmed in current state: to_confirm", "to_confirm"},
      {"administrator sets anything", "invoiced", "pending", adminWithRight, false, "", "pending"},
  };
  for (const SetStateCase& c : cases) {
    AssignmentStateInfo info = In(c.current);
    const std::optional<AssignmentStateType> requested =
        c.requested ? std::optional<AssignmentStateType>(c.requested) : std::nullopt;
    const auto st = info.SetState(c.actor, requested, c.allowProcessed);
    if (*c.error) {
      ASSERT_FALSE(st) << c.what;
      EXPECT_EQ(st.error().Text(), c.error) << c.what;
    } else {
      EXPECT_TRUE(st) << c.what << ": " << st.error().Text();
    }
    EXPECT_EQ(info.State, std::optional<AssignmentStateType>(c.after)) << c.what;
  }
}

TEST(StateTransitionTest, SetStateDatesOnlyRealChanges) {
  int asked = 0;
  const auto counted = [&] {
    ++asked;
    return true;
  };
  AssignmentStateInfo info = In("confirmed");
  ASSERT_TRUE(info.SetState({2, "Staff", counted}, AssignmentStateType("confirmed"), false));
  EXPECT_FALSE(info.ConfirmationDate) << "the same state sets no date";
  AssignmentStateInfo fresh;
  ASSERT_TRUE(fresh.SetState({4, "Partner", counted}, AssignmentStateType("cancellation_accepted"), false));
  EXPECT_TRUE(fresh.CancellationDate);
  EXPECT_EQ(asked, 0) << "the right is asked only for a real change";
  ASSERT_TRUE(fresh.SetState({2, "Staff", counted}, AssignmentStateType("pending"), false));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(fresh.State, AssignmentStateType("pending"));
}

TEST(StateTypeTest, TravelsAsItsIdentifier) {
  const auto back = recordio::FromJSON<AssignmentStateInfo>(R"({"State":"no such state"})");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->State, AssignmentStateType("no such state"));
  const auto wrong = recordio::FromJSON<AssignmentStateInfo>(R"({"State":5})");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().Text(),
            "the number 5 where the assignment state member State of an assignment state info was expected");
}

}  // namespace
}  // namespace dz::model

namespace dz::model {
namespace {

// An account with one role holding `rights`; `client` makes it a client's account.
Account WithRights(recordio::List<std::string> rights, bool client) {
  Role role;
  role.BaseModelID.ID = "role";
  role.Rights = std::move(rights);
  Account account;
  account.Roles = {recordio::Ref<Role>(role)};
  if (client) account.Meta.ClientID = core::MustParseUUID("7c9e6679-7425-40de-944b-e07fc1f90a01");
  return account;
}

TEST(StateTransitionTest, SetStateAsksTheAccount) {
  const Account staff = WithRights({"assignment:state:owner"}, false);
  const Account client = WithRights({"assignment:state:client"}, true);

  AssignmentStateInfo info = In("to_confirm");
  ASSERT_TRUE(info.SetState(client, {"client"}, AssignmentStateType("cancelled"), false));
  EXPECT_EQ(info.State, AssignmentStateType("cancelled"));

  info = In("to_confirm");
  auto refused = info.SetState(client, {"client"}, AssignmentStateType("confirmed"), false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Text(), "Client cannot set state confirmed in current state: to_confirm");

  refused = info.SetState(staff, {"client"}, AssignmentStateType("confirmed"), false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(
      refused.error().Text(),
      "assignment status updates (to_confirm to confirmed) requires assignment:state privileges. Missing rights.");
  ASSERT_TRUE(info.SetState(staff, {"owner"}, AssignmentStateType("confirmed"), false));
  EXPECT_EQ(info.State, AssignmentStateType("confirmed"));
}

}  // namespace
}  // namespace dz::model
