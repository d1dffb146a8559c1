#pragma once

// Assignments with their types, phases, booked services and the services' result fields.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/types/currency.h"
#include "core/types/time.h"
#include "core/types/uuid.h"
#include "model/business.h"
#include "model/database_value.h"
#include "model/history.h"
#include "model/meta.h"
#include "model/parts.h"
#include "model/results_map.h"
#include "model/state.h"
#include "recordio/list.h"
#include "recordio/ref.h"
#include "recordio/type_info.h"

namespace dz::model {

// The definition of one result field of a service.
struct FieldConfig {
  std::string ID;
  std::optional<std::string> Description;
  std::optional<std::string> Type;
  std::optional<bool> Required;
  std::optional<bool> Commission;
  std::optional<std::string> Label;
  std::optional<std::string> Default;

  // Whether the field's result must be recorded before the service counts as billable.
  bool IsCommissionField() const { return Commission.value_or(false); }

  friend bool operator==(const FieldConfig&, const FieldConfig&) = default;
};

// The result fields of a service, each held by reference (an entry may be absent).
using FieldConfigs = recordio::List<recordio::Ref<FieldConfig>>;

// The database form of result fields: "[]" for no entries, else their JSON text.
std::string FieldConfigsValue(const FieldConfigs& configs);
// Reads the database form of result fields: none gives no entries, a text or bytes are read as
// JSON; any other value fails with "cannot scan type <type> into FieldConfigList".
core::Status ScanFieldConfigs(FieldConfigs& configs, const DatabaseValue& value);

// A service that can be booked on assignments.
struct Service {
  model::BaseModelID BaseModelID;
  std::string Name;
  std::string ShortName;
  std::optional<std::string> Description;
  std::optional<bool> Optional;
  FieldConfigs FieldConfig;
  std::optional<std::int64_t> SortOrder;

  // The identifier.
  std::string GetID() const { return BaseModelID.GetID(); }
  // The commission fields in list order, as a new list (absent entries are skipped).
  FieldConfigs CommissionFields() const;

  friend bool operator==(const Service&, const Service&) = default;
};

// The commission fields of a service; none for an absent service.
std::optional<FieldConfigs> CommissionFields(const Service* service);

// The kind of an assignment with its term.
struct AssignmentType {
  model::BaseModelID BaseModelID;
  std::string Name;
  std::int64_t Term = 0;
  std::int64_t AutoConfirm = 0;
  std::int64_t AutoAssign = 0;
  std::int64_t AutoAssignType = 0;

  // The identifier.
  std::string GetID() const { return BaseModelID.GetID(); }
  // The database table, "assignment_types".
  static std::string_view TableName() { return "assignment_types"; }
  // The fields of loaded associations (none).
  static std::vector<std::string> GetAssociations() { return {}; }
  // The association fields left out of writes (none).
  static std::vector<std::string> GetOmits() { return {}; }
  // The time Term whole days after `t`; none when the term is not positive.
  std::optional<core::Time> CalculateDueDate(const core::Time& t) const;

  friend bool operator==(const AssignmentType&, const AssignmentType&) = default;
};

// A phase of the work on an assignment.
struct AssignmentPhase {
  model::BaseModelID BaseModelID;
  std::string Name;

  // The identifier.
  std::string GetID() const { return BaseModelID.GetID(); }
  // The database table, "assignment_phases".
  static std::string_view TableName() { return "assignment_phases"; }
  // The fields of loaded associations (none).
  static std::vector<std::string> GetAssociations() { return {}; }
  // The association fields left out of writes (none).
  static std::vector<std::string> GetOmits() { return {}; }

  friend bool operator==(const AssignmentPhase&, const AssignmentPhase&) = default;
};

// One service booked on an assignment, with its recorded results.
struct AssignmentService {
  std::string ServiceID;
  core::UUID AssignmentID;
  recordio::Ref<model::Service> Service;
  ResultsMap Results;
  std::optional<bool> Selected;

  // The database table, "assignment_services".
  static std::string_view TableName() { return "assignment_services"; }
  // Whether every commission field of the loaded service has a recorded result; fails without a
  // loaded service or when the service has no commission field.
  core::Result<bool> IsBillable() const;

  friend bool operator==(const AssignmentService&, const AssignmentService&) = default;
};

// One claim handed in for collection.
struct Assignment {
  model::BaseModelUUID BaseModelUUID;
  model::Meta Meta;
  model::Notes Notes;
  model::Bank Bank;
  std::optional<std::string> Phone;
  model::AssignmentStateInfo AssignmentStateInfo;
  std::optional<std::int64_t> Number;
  recordio::List<HistoryEntry> History;
  std::optional<std::string> PhaseID;
  recordio::Ref<AssignmentPhase> Phase;
  std::optional<std::string> CreditorReference;
  std::optional<std::string> ClientReference;
  std::optional<std::string> Comment;
  std::optional<std::string> SettlementLimit;
  std::optional<core::Currency> InstallmentLimit;
  std::optional<std::string> InstallmentLabel;
  std::optional<core::Currency> InstallmentFee;
  std::optional<bool> ShowVATToDebtor;
  std::optional<std::string> TypeID;
  recordio::Ref<AssignmentType> Type;
  std::optional<core::Currency> PrincipalClaim;
  std::optional<core::Currency> Costs;
  std::optional<core::Currency> Interest;
  std::optional<core::Currency> Payments;
  std::optional<core::Currency> TotalClaim;
  std::optional<core::Currency> DailyInterest;
  std::optional<std::string> ClaimDescription;
  std::optional<core::UUID> DebtorID;
  recordio::Ref<model::Debtor> Debtor;
  std::optional<core::UUID> CreditorID;
  recordio::Ref<model::Creditor> Creditor;
  recordio::List<AssignmentService> Services;

  // The key's text.
  std::string GetID() const { return BaseModelUUID.GetID(); }
  // The bookkeeping data.
  model::Meta& GetMeta() { return Meta; }
  // The bookkeeping data (read-only).
  const model::Meta& GetMeta() const { return Meta; }
  // The database table, "assignments".
  static std::string_view TableName() { return "assignments"; }
  // The association paths of the loaded records.
  static std::vector<std::string> GetAssociations();
  // The association fields left out of writes.
  static std::vector<std::string> GetOmits() { return {"Debtor", "Creditor", "Services", "History"}; }
  // The display name, comment or reference, else "Assignment " and the first 8 characters of the key.
  std::string GetDisplayName() const;
  // The due date: the loaded type's term after the confirmation date; none without either.
  std::optional<core::Time> DueDate() const;
  // Whether every booked service is billable; fails when the service list is absent or a
  // service's test fails.
  core::Result<bool> IsBillable() const;
  // The current state.
  std::optional<AssignmentStateType> GetAssignmentStateType() const { return AssignmentStateInfo.State; }

  friend bool operator==(const Assignment&, const Assignment&) = default;
};

}  // namespace dz::model

DZ_DECLARE_RECORD(dz::model, FieldConfig);
DZ_DECLARE_RECORD(dz::model, Service);
DZ_DECLARE_RECORD(dz::model, AssignmentType);
DZ_DECLARE_RECORD(dz::model, AssignmentPhase);
DZ_DECLARE_RECORD(dz::model, AssignmentService);
DZ_DECLARE_RECORD(dz::model, Assignment);
