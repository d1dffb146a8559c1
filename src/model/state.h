#pragma once

// Assignment states: the thirteen state identifiers with their labels and phases, the parser of a
// user's word, the reference-list record of a state and the state part of an assignment.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/types/time.h"
#include "core/types/value_traits.h"
#include "recordio/type_info.h"

namespace dz::model {

struct Account;

// The text identifier of an assignment state ("to_confirm", "invoiced", ...); any text may be held,
// a text that is no state has no label and the phase -1.
class AssignmentStateType {
 public:
  // The type name printed by %T.
  static constexpr std::string_view TypeName = "model.AssignmentStateType";

  // The empty identifier.
  AssignmentStateType() = default;
  // The state with this identifier (or any other text).
  AssignmentStateType(std::string id) : id_(std::move(id)) {}
  // The state with this identifier (or any other text).
  AssignmentStateType(std::string_view id) : id_(id) {}
  // The state with this identifier (or any other text).
  AssignmentStateType(const char* id) : id_(id) {}

  // The identifier text.
  const std::string& ID() const { return id_; }
  // The identifier text (the display form).
  const std::string& String() const { return id_; }
  // The German label; empty for a text that is no state.
  std::string_view Name() const;
  // The phase from 0 to 3; -1 for a text that is no state.
  int Phase() const;
  // The state itself.
  const AssignmentStateType& GetAssignmentStateType() const { return *this; }

  // States are equal when their identifiers are, letter case included.
  friend bool operator==(const AssignmentStateType&, const AssignmentStateType&) = default;

 private:
  std::string id_;
};

// The identifiers of the thirteen states.
inline constexpr std::string_view AssignmentStateInvalid = "invalid";
inline constexpr std::string_view AssignmentStatePending = "pending";
inline constexpr std::string_view AssignmentStateToConfirm = "to_confirm";
inline constexpr std::string_view AssignmentStateCancelled = "cancelled";
inline constexpr std::string_view AssignmentStateReturned = "returned";
inline constexpr std::string_view AssignmentStateConfirmed = "confirmed";
inline constexpr std::string_view AssignmentStateRejected = "rejected";
inline constexpr std::string_view AssignmentStateProcessed = "processed";
inline constexpr std::string_view AssignmentStateCancellationRequested = "cancellation_requested";
inline constexpr std::string_view AssignmentStateCancellationAccepted = "cancellation_accepted";
inline constexpr std::string_view AssignmentStateToInvoice = "to_invoice";
inline constexpr std::string_view AssignmentStateInvoiced = "invoiced";
inline constexpr std::string_view AssignmentStateToDelete = "to_delete";

// The identifier of a present state; absent stays absent.
std::optional<std::string> IDPtr(const std::optional<AssignmentStateType>& state);
// The label of a present state that has one; absent otherwise.
std::optional<std::string> NamePtr(const std::optional<AssignmentStateType>& state);

// The state that `text` names by identifier, label or one of its further words, in any letter
// case; fails with "invalid assignment state: <text>".
core::Result<AssignmentStateType> ParseAssignmentStateType(std::string_view text);
// No state for an absent text, else ParseAssignmentStateType.
core::Result<std::optional<AssignmentStateType>> ParseAssignmentStateTypePtr(const std::optional<std::string>& text);

// One entry of the server's reference list of states.
struct AssignmentState {
  std::string ID;
  std::string Name;

  // The identifier.
  std::string GetID() const { return ID; }

  friend bool operator==(const AssignmentState&, const AssignmentState&) = default;
};

// The right an account needs to change the state of an assignment.
inline constexpr std::string_view AssignmentStateRight = "assignment:state";

// An account as a state change sees it: its kind (1 System Admin, 2 Staff, 3 Client, 4 Partner),
// the kind's name, and whether it holds the right "assignment:state" through its relations to the
// assignment (asked only when a real change needs it).
struct StateActor {
  int accountType = 0;
  std::string accountTypeName;
  std::function<bool()> hasStateRight;
};

// The state part of an assignment: the current state and the dates of the state changes.
struct AssignmentStateInfo {
  std::optional<AssignmentStateType> State;
  std::optional<core::Time> ConfirmationDate;
  std::optional<core::Time> DeliveryDate;
  std::optional<core::Time> CancellationDate;
  std::optional<core::Time> CompletionDate;
  std::optional<core::Time> ReturnDate;
  std::optional<core::Time> InvoiceDate;

  // The current state.
  std::optional<AssignmentStateType> GetAssignmentStateType() const { return State; }
  // Enters `state` and sets its date field (if it has one) to now.
  void SetStateDateAndState(const AssignmentStateType& state);
  // Whether an account of kind `accountType` may move the assignment from its current state to
  // `requested`; `allowProcessed` opens the partner's step from "confirmed" to "processed".
  bool CanSetState(int accountType, const std::optional<AssignmentStateType>& requested, bool allowProcessed) const;
  // Moves the assignment to `requested` for `actor`: enters it directly when there is no current
  // state, does nothing when it is the current one, and otherwise fails (changing nothing) when
  // the actor lacks the right or CanSetState refuses the step.
  core::Status SetState(const StateActor& actor, const std::optional<AssignmentStateType>& requested,
                        bool allowProcessed);
  // SetState for an account that stands in `relations` to the assignment.
  core::Status SetState(const model::Account& account, const std::vector<std::string>& relations,
                        const std::optional<AssignmentStateType>& requested, bool allowProcessed);

  friend bool operator==(const AssignmentStateInfo&, const AssignmentStateInfo&) = default;
};

}  // namespace dz::model

// AssignmentStateType in every record format: its identifier text.
template <>
struct dz::core::ValueTraits<dz::model::AssignmentStateType> {
  using T = dz::model::AssignmentStateType;
  static constexpr std::string_view Name = T::TypeName;
  static constexpr ValueNoun Noun{"assignment state", "assignment states"};
  static std::string Text(const T& v) { return v.ID(); }
  static void AppendJSON(std::string& out, const T& v);
  static nlohmann::json YAML(const T& v) { return v.ID(); }
  static std::string XML(const T& v) { return v.ID(); }
  static Status ReadJSON(T& v, const JsonToken& token);
  static Status ReadYAML(T& v, const YamlToken& token);
  static Status ReadXML(T& v, std::string_view text) { return ReadText(v, text); }
  static Status ReadText(T& v, std::string_view text) {
    v = T(std::string(text));
    return {};
  }
  static bool IsEmpty(const T& v) { return v.ID().empty(); }
};

DZ_DECLARE_RECORD(dz::model, AssignmentState);
DZ_DECLARE_RECORD(dz::model, AssignmentStateInfo);
