/*
 * Keeps the thirteen assignment states in one table of identifier, German label, phase, date field
 * and extra accepted words, and derives label, phase and parsing from it. A state change starts in
 * the Account overload of SetState, which wraps the account into a StateActor. The actor overload
 * then checks the right and CanSetState before SetStateDateAndState enters the state and stamps
 * its date through a pointer to member. The JSON and YAML readers take the identifier as it
 * stands, without parsing. The record descriptions list the fields of the reference list and of
 * the assignment.
 */
#include "model/state.h"

#include <array>

#include "core/log.h"
#include "core/types/json_text.h"
#include "core/unicode.h"
#include "model/account.h"

namespace dz::model {
namespace {

// One state: identifier, label, phase, the date field set on entering it, and the words the
// parser accepts besides the identifier and the label.
struct StateRow {
  std::string_view id;
  std::string_view label;
  int phase;
  // Pointer to the AssignmentStateInfo date that is set on entering the state; null when entering
  // stamps no date.
  std::optional<core::Time> AssignmentStateInfo::*date;
  // Whether the parser accepts the lower-cased label; false for the two Rückruf states, which are
  // parsed only by identifier or by their words.
  bool labelIsWord;
  // Spellings that the parser compares against the lower-cased input, so they are written in lower
  // case; empty slots are skipped.
  std::array<std::string_view, 2> words;
};

using Info = AssignmentStateInfo;

// The parser takes the first matching row, so the order settles ties. Phases run from 0 to 3, and
// cancelled and cancellation_accepted both stamp CancellationDate.
constexpr std::array<StateRow, 13> kStates = {{
    {AssignmentStateInvalid, "Ungültig", 0, nullptr, true, {"ungueltig"}},
    {AssignmentStatePending, "Ausstehend", 0, nullptr, true, {}},
    {AssignmentStateToConfirm, "Zu bestätigen", 1, &Info::DeliveryDate, true, {"zu bestaetigen"}},
    {AssignmentStateCancelled, "Storniert", 1, &Info::CancellationDate, true, {"storno"}},
    {AssignmentStateReturned, "Zurückgewiesen", 1, &Info::ReturnDate, true, {"zurueckgewiesen"}},
    {AssignmentStateConfirmed, "Bestätigt", 2, &Info::ConfirmationDate, true, {"bestaetigt"}},
    {AssignmentStateRejected, "Abgelehnt", 2, nullptr, true, {}},
    {AssignmentStateProcessed, "Bearbeitet", 2, &Info::CompletionDate, true, {}},
    {AssignmentStateCancellationRequested,
     "Rückruf erbeten",
     2,
     nullptr,
     false,
     {"rueckruf erbeten", "stornierung erbeten"}},
    {AssignmentStateCancellationAccepted,
     "Rückruf akzeptiert",
     2,
     &Info::CancellationDate,
     false,
     {"rueckruf akzeptiert", "stornierung akzeptiert"}},
    {AssignmentStateToInvoice, "Abzurechnen", 3, nullptr, true, {}},
    {AssignmentStateInvoiced, "Abgerechnet", 3, &Info::InvoiceDate, true, {}},
    {AssignmentStateToDelete, "Zu löschen", 3, nullptr, true, {"zu loeschen"}},
}};

const StateRow* FindState(std::string_view id) {
  for (const StateRow& row : kStates) {
    // Exact comparison, letter case included, unlike the parser.
    if (row.id == id) return &row;
  }
  return nullptr;
}

}  // namespace

std::string_view AssignmentStateType::Name() const {
  const StateRow* row = FindState(id_);
  // The view points into the static table, so it outlives the state object.
  return row ? row->label : std::string_view();
}

int AssignmentStateType::Phase() const {
  const StateRow* row = FindState(id_);
  // Also -1 for the empty identifier, which CanSetState relies on when there is no current state.
  return row ? row->phase : -1;
}

std::optional<std::string> IDPtr(const std::optional<AssignmentStateType>& state) {
  if (!state) return std::nullopt;
  return state->ID();
}

std::optional<std::string> NamePtr(const std::optional<AssignmentStateType>& state) {
  // Also absent for a text that is no state, since its label is empty.
  if (!state || state->Name().empty()) return std::nullopt;
  return std::string(state->Name());
}

core::Result<AssignmentStateType> ParseAssignmentStateType(std::string_view text) {
  // Only the input is lower-cased: identifiers already are, and labels are lowered for each
  // comparison. The input is not trimmed, and "zu bestaetigen" matches to_confirm through its
  // word.
  const std::string lower = core::ToLower(text);
  for (const StateRow& row : kStates) {
    bool match = lower == row.id || (row.labelIsWord && lower == core::ToLower(row.label));
    for (std::string_view word : row.words) match = match || (!word.empty() && lower == word);
    // Returns the row's own identifier, so "STORNO" yields "cancelled".
    if (match) return AssignmentStateType(row.id);
  }
  // The message quotes the text as given, not lower-cased.
  return core::Fail(core::Errorf("invalid assignment state: %s", text));
}

core::Result<std::optional<AssignmentStateType>> ParseAssignmentStateTypePtr(const std::optional<std::string>& text) {
  // An absent text is success with no state; a present text that fails to parse passes the error
  // on.
  if (!text) return std::optional<AssignmentStateType>();
  auto state = ParseAssignmentStateType(*text);
  if (!state) return core::Fail(state.error());
  return std::optional<AssignmentStateType>(*state);
}

void AssignmentStateInfo::SetStateDateAndState(const AssignmentStateType& state) {
  // One time value serves both the date field and the log line.
  const core::Time now = core::Now();
  State = state;
  // Only the new state's own date field is overwritten; earlier dates stay, and states without a
  // field stamp nothing. FindState is case-sensitive, so an identifier written in another case
  // stamps no date.
  if (const StateRow* row = FindState(state.ID()); row && row->date) this->*row->date = now;
  core::log::Debugf("Setting AssignmentStateInfo to %s date %s", state.Name(), now);
}

bool AssignmentStateInfo::CanSetState(int accountType, const std::optional<AssignmentStateType>& requested,
                                      bool allowProcessed) const {
  // A missing requested state is never allowed.
  if (!requested) return false;
  // Without a current state nothing compares against it; SetState enters a state directly then.
  const std::string current = State ? State->ID() : std::string();
  const std::string& want = requested->ID();
  // Account kinds 3 (client) and 4 (partner) have fixed steps; every other kind may make any step.
  switch (accountType) {
    case 3:  // Client
      // Phases below 2 are invalid, pending, to_confirm, cancelled and returned, plus any text
      // that is no state. Cancelling from cancelled passes here, but SetState returns earlier on
      // equal states.
      if (want == AssignmentStateCancelled) return AssignmentStateType(current).Phase() < 2;
      if (want == AssignmentStateCancellationRequested) return current == AssignmentStateConfirmed;
      return false;
    case 4:  // Partner
      // Partner steps: to_confirm to confirmed or rejected, confirmed to processed only with
      // allowProcessed, and cancellation_requested to cancellation_accepted.
      if (want == AssignmentStateConfirmed || want == AssignmentStateRejected)
        return current == AssignmentStateToConfirm;
      if (want == AssignmentStateProcessed) return current == AssignmentStateConfirmed && allowProcessed;
      if (want == AssignmentStateCancellationAccepted) return current == AssignmentStateCancellationRequested;
      return false;
    default:
      return true;
  }
}

core::Status AssignmentStateInfo::SetState(const StateActor& actor, const std::optional<AssignmentStateType>& requested,
                                           bool allowProcessed) {
  // A missing request succeeds and changes nothing.
  if (!requested) return {};
  if (!State) {
    // The first state is entered without checking the right or the step.
    SetStateDateAndState(*requested);
    return {};
  }
  // Requesting the current state again succeeds without asking for the right; the comparison
  // includes letter case.
  if (*State == *requested) return {};
  // An empty function counts as a missing right. The function is called only here, after the cheap
  // cases, so the relation lookup runs only for a real change.
  if (!actor.hasStateRight || !actor.hasStateRight()) {
    return core::Fail(
        core::Errorf("assignment status updates (%s to %s) requires assignment:state privileges. Missing rights.",
                     State->ID(), requested->ID()));
  }
  // Both failures return before SetStateDateAndState, so State and the dates stay as they were.
  if (!CanSetState(actor.accountType, requested, allowProcessed)) {
    return core::Fail(core::Errorf("%s cannot set state %s in current state: %s", actor.accountTypeName,
                                   requested->ID(), State->ID()));
  }
  SetStateDateAndState(*requested);
  return {};
}

core::Status AssignmentStateInfo::SetState(const model::Account& account, const std::vector<std::string>& relations,
                                           const std::optional<AssignmentStateType>& requested, bool allowProcessed) {
  const AccountType type = account.GetAccountType();
  // CanSetState switches on this number, so a client must convert to 3 and a partner to 4.
  const StateActor actor{static_cast<int>(type), std::string(String(type)),
                         [&] { return account.HasRelationRight(AssignmentStateRight, relations); }};
  return SetState(actor, requested, allowProcessed);
}

}  // namespace dz::model

void dz::core::ValueTraits<dz::model::AssignmentStateType>::AppendJSON(std::string& out, const T& v) {
  // Written as a JSON string of the identifier.
  AppendJSONString(out, v.ID());
}

dz::core::Status dz::core::ValueTraits<dz::model::AssignmentStateType>::ReadJSON(T& v, const JsonToken& token) {
  switch (token.kind) {
    // Null leaves v unchanged, unlike ReadYAML, which resets it.
    case JsonToken::Kind::Null:
      return {};
    case JsonToken::Kind::String:
      // The text is taken without ParseAssignmentStateType, so any text is accepted, whether it is
      // a state or not.
      v = T(token.text);
      return {};
    default:
      return Fail(JsonTypeError(token, Noun.one));
  }
}

dz::core::Status dz::core::ValueTraits<dz::model::AssignmentStateType>::ReadYAML(T& v, const YamlToken& token) {
  switch (token.kind) {
    case YamlToken::Kind::Null:
      // Null resets v to the empty identifier.
      v = T();
      return {};
    case YamlToken::Kind::Scalar:
      v = T(token.text);
      return {};
    default:
      return Fail(YamlTypeError(token, Noun.one));
  }
}

// The reference-list record, with the same field names in every format.
DZ_DESCRIBE_RECORD(dz::model, AssignmentState) {
  using R = dz::model::AssignmentState;
  b.field<&R::ID>(R"(json:"id" yaml:"id" csv:"id" human:"ID" list:"id")")
      .field<&R::Name>(R"(json:"name" yaml:"name" csv:"name" human:"Name" list:"name")");
}

DZ_DESCRIBE_RECORD(dz::model, AssignmentStateInfo) {
  using R = dz::model::AssignmentStateInfo;
  // State and the six dates; no json or yaml tags are given here.
  b.field<&R::State>(R"(csv:"state" human:"State" list:"state")")
      .field<&R::ConfirmationDate>(R"(csv:"confirmation_date" human:"Confirmation Date" list:"confirmation_date")")
      .field<&R::DeliveryDate>(R"(csv:"delivery_date" human:"Delivery Date" list:"delivery_date")")
      .field<&R::CancellationDate>(R"(csv:"cancellation_date" human:"Cancellation Date" list:"cancellation_date")")
      .field<&R::CompletionDate>(R"(csv:"completion_date" human:"Completion Date" list:"completion_date")")
      .field<&R::ReturnDate>(R"(csv:"return_date" human:"Return Date" list:"return_date")")
      .field<&R::InvoiceDate>(R"(csv:"invoice_date" human:"Invoice Date" list:"invoice_date")");
}
