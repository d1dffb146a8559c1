/*
 * Implements how a service's result-field list is stored in the database, which of those fields
 * count for commission, an assignment's due date, the billability test, and the record
 * descriptions the record layer reads. Billability runs from Assignment::IsBillable over each
 * booked AssignmentService. Each of those asks its loaded Service for its commission fields and
 * looks up each field's ID in its own Results. So the service list and each Service must be loaded
 * first, which the "Services.Service" association path does. DueDate likewise needs the Type
 * association and a confirmation date.
 */
#include "model/assignment.h"

#include "core/log.h"
#include "recordio/json_reader.h"
#include "recordio/json_writer.h"

namespace dz::model {

// An empty list skips serialization and gives "[]". If ToJSON returns no text, the value is also
// "[]", so that case is stored the same as a list with no fields.
std::string FieldConfigsValue(const FieldConfigs& configs) {
  if (configs.empty()) return "[]";
  auto text = recordio::ToJSON(configs);
  return text ? *text : "[]";
}

// A database NULL becomes a set but empty list and succeeds. Bytes are viewed in place as text, so
// `text` points into `value` and is only used before returning.
core::Status ScanFieldConfigs(FieldConfigs& configs, const DatabaseValue& value) {
  std::string_view text;
  if (std::holds_alternative<std::monostate>(value)) {
    configs.SetEmpty();
    return {};
  }
  if (const auto* s = std::get_if<std::string>(&value)) {
    text = *s;
  } else if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&value)) {
    text = std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  } else {
    return core::Fail(core::Errorf("cannot scan type %s into FieldConfigList", DatabaseValueTypeName(value)));
  }
  // `configs` is replaced only after a successful parse, so a failed scan leaves its previous
  // contents untouched.
  auto read = recordio::FromJSON<FieldConfigs>(text);
  if (!read) return core::Fail(read.error());
  configs = std::move(*read);
  return {};
}

// SetEmpty makes the result a set list even when no field qualifies. Callers then see an empty
// list, not a null one, and AssignmentService::IsBillable tests exactly that emptiness.
FieldConfigs Service::CommissionFields() const {
  FieldConfigs fields;
  fields.SetEmpty();
  for (const auto& config : FieldConfig) {
    // An absent entry defines no field.
    if (config && config->IsCommissionField()) fields.push_back(config);
  }
  return fields;
}

std::optional<FieldConfigs> CommissionFields(const Service* service) {
  if (service == nullptr) return std::nullopt;
  return service->CommissionFields();
}

// A Term of 0 or less means the type has no due date. For example, Term 14 gives the time 14 days
// after `t`. If the offset yields no time, nothing is logged and none is returned.
std::optional<core::Time> AssignmentType::CalculateDueDate(const core::Time& t) const {
  if (Term <= 0) return std::nullopt;
  auto due = core::NewTimeFromDaysOffset(t, Term);
  if (due) core::log::Debug("Calculated dueDate (", t, " + ", Term, "): ", *due);
  return due;
}

// A commission field counts as missing when its ID has no entry in Results or its entry is an
// empty string. Any other JSON value, including null, 0 or false, counts as recorded. For example,
// fields "a" and "b" with Results {"a":"x","b":""} give false. A service with no commission fields
// is an error, not false, and that error ends Assignment::IsBillable.
core::Result<bool> AssignmentService::IsBillable() const {
  if (!Service)
    return core::Fail(core::Errorf("No Service loaded for AssignmentService with ServiceID: %s", ServiceID));
  const FieldConfigs fields = Service->CommissionFields();
  if (fields.empty())
    return core::Fail(core::Errorf("No Commission Fields defined for Service with ID: %s", ServiceID));
  for (const auto& field : fields) {
    const nlohmann::json* result = Results.Find(field->ID);
    if (result == nullptr || (result->is_string() && result->get_ref<const std::string&>().empty())) return false;
  }
  return true;
}

// Dotted paths load nested associations. "Services.Service" supplies the Service each booked
// service needs for IsBillable, and "History.Account" supplies the account of each history entry.
std::vector<std::string> Assignment::GetAssociations() {
  return {"Services.Service", "Debtor",        "Creditor",   "Phase",        "Type",          "Meta.Client",
          "Meta.Partner",     "Meta.Assignee", "Meta.Owner", "Meta.Creator", "Meta.Modifier", "History.Account"};
}

// Empty strings fall through like absent ones. substr takes at most 8 characters, so a shorter key
// is used whole.
std::string Assignment::GetDisplayName() const {
  if (Meta.DisplayName && !Meta.DisplayName->empty()) return *Meta.DisplayName;
  if (Comment && !Comment->empty()) return *Comment;
  if (Meta.REF && !Meta.REF->empty()) return *Meta.REF;
  return "Assignment " + GetID().substr(0, 8);
}

// Both the loaded Type and the confirmation date must be present. A TypeID alone, without the
// loaded Type, gives no due date.
std::optional<core::Time> Assignment::DueDate() const {
  if (!Type || !AssignmentStateInfo.ConfirmationDate) return std::nullopt;
  return Type->CalculateDueDate(*AssignmentStateInfo.ConfirmationDate);
}

// A null service list fails, but a set empty list returns true. The loop returns the first error
// or false as it is, without checking later services. For example, with services A true, B false
// and C, the result is false and C is never tested.
core::Result<bool> Assignment::IsBillable() const {
  if (Services.IsNull()) return core::Fail(core::NewError("services are nil"));
  for (const AssignmentService& service : Services) {
    auto billable = service.IsBillable();
    if (!billable || !*billable) return billable;
  }
  return true;
}

}  // namespace dz::model

// Each builder call registers a member with its tag text. `part` registers an embedded
// sub-structure, and ",inline" merges its fields into the parent's JSON or YAML. An empty tag
// string gives a member no names.
DZ_DESCRIBE_RECORD(dz::model, FieldConfig) {
  using R = dz::model::FieldConfig;
  b.field<&R::ID>(R"(json:"id" yaml:"id" csv:"ID" human:"ID")")
      .field<&R::Description>(R"(csv:"Description" human:"Description")")
      .field<&R::Type>(R"(csv:"Type" human:"Type")")
      .field<&R::Required>(R"(csv:"Required" human:"Required")")
      .field<&R::Commission>(R"(csv:"CommissionRelevant" human:"CommissionRelevant")")
      .field<&R::Label>(R"(csv:"Label" human:"Label")")
      .field<&R::Default>(R"(csv:"Default" human:"Default")");
}

DZ_DESCRIBE_RECORD(dz::model, Service) {
  using R = dz::model::Service;
  b.part<&R::BaseModelID>(R"(json:",inline" yaml:",inline")")
      .field<&R::Name>(R"(json:"name" yaml:"name" csv:"name" human:"Name" list:"name")")
      .field<&R::ShortName>(R"(json:"shortName" yaml:"shortName" csv:"shortName" list:"shortName")")
      .field<&R::Description>(
          R"(json:"description" yaml:"description" csv:"description" human:"Description" list:"description")")
      .field<&R::Optional>(R"(json:"optional" yaml:"optional" csv:"optional" human:"Optional" list:"optional")")
      .field<&R::FieldConfig>(R"(json:"fieldConfig" yaml:"fieldConfig" list:"fieldConfig")")
      .field<&R::SortOrder>(R"(json:"sortOrder" yaml:"sortOrder" csv:"sortOrder" list:"sortOrder")");
}

DZ_DESCRIBE_RECORD(dz::model, AssignmentType) {
  using R = dz::model::AssignmentType;
  b.part<&R::BaseModelID>(R"(json:",inline" yaml:",inline" csv:"id" human:"ID")")
      .field<&R::Name>(R"(json:"name" yaml:"name" csv:"name" human:"Name" list:"name")")
      .field<&R::Term>(R"(json:"term" yaml:"term" csv:"term" human:"Term" list:"term")")
      .field<&R::AutoConfirm>(
          R"(json:"autoConfirm" yaml:"autoConfirm" csv:"autoConfirm" human:"Auto Confirm" list:"autoConfirm")")
      .field<&R::AutoAssign>(
          R"(json:"autoAssign" yaml:"autoAssign" csv:"autoAssign" human:"Auto Assign" list:"autoAssign")")
      .field<&R::AutoAssignType>(
          R"(json:"autoAssignType" yaml:"autoAssignType" csv:"autoAssignType" human:"Auto Assign Type" list:"autoAssignType")");
}

DZ_DESCRIBE_RECORD(dz::model, AssignmentPhase) {
  using R = dz::model::AssignmentPhase;
  b.part<&R::BaseModelID>(R"(json:",inline" yaml:",inline" csv:"id" human:"ID")")
      .field<&R::Name>(R"(csv:"name" human:"Name" list:"name")");
}

// Service and the loaded references below carry no tags. Only Results is left out when empty.
DZ_DESCRIBE_RECORD(dz::model, AssignmentService) {
  using R = dz::model::AssignmentService;
  b.field<&R::ServiceID>(R"(csv:"serviceId")")
      .field<&R::AssignmentID>(R"(csv:"assignmentId")")
      .field<&R::Service>("")
      .field<&R::Results>(R"(json:"results,omitempty" yaml:"results,omitempty" xml:"Results,omitempty")")
      .field<&R::Selected>(R"(json:"selected" yaml:"selected" csv:"Selected" human:"Selected")");
}

// Services is written to XML as Service elements nested under a Services element.
DZ_DESCRIBE_RECORD(dz::model, Assignment) {
  using R = dz::model::Assignment;
  b.part<&R::BaseModelUUID>(R"(json:",inline" yaml:",inline")")
      .part<&R::Meta>(R"(json:",inline" yaml:",inline")")
      .part<&R::Notes>(R"(json:",inline" yaml:",inline")")
      .part<&R::Bank>(R"(json:",inline" yaml:",inline")")
      .field<&R::Phone>(R"(csv:"phone")")
      .part<&R::AssignmentStateInfo>(R"(json:",inline" yaml:",inline")")
      .field<&R::Number>("")
      .field<&R::History>("")
      .field<&R::PhaseID>(R"(csv:"phaseId")")
      .field<&R::Phase>("")
      .field<&R::CreditorReference>(R"(csv:"creditorReference" wide:"creditorReference")")
      .field<&R::ClientReference>(R"(csv:"clientReference" wide:"clientReference")")
      .field<&R::Comment>(R"(csv:"comment")")
      .field<&R::SettlementLimit>(R"(csv:"settlementLimit")")
      .field<&R::InstallmentLimit>(R"(csv:"installmentLimit")")
      .field<&R::InstallmentLabel>(R"(csv:"installmentLabel")")
      .field<&R::InstallmentFee>(R"(csv:"installmentFee")")
      .field<&R::ShowVATToDebtor>(R"(csv:"showVatToDebtor")")
      .field<&R::TypeID>(R"(csv:"typeId" wide:"type" list:"typeId")")
      .field<&R::Type>("")
      .field<&R::PrincipalClaim>(R"(csv:"principalClaim")")
      .field<&R::Costs>(R"(csv:"costs")")
      .field<&R::Interest>(R"(csv:"interest")")
      .field<&R::Payments>(R"(csv:"payments")")
      .field<&R::TotalClaim>(R"(csv:"totalClaim")")
      .field<&R::DailyInterest>(R"(csv:"dailyInterest")")
      .field<&R::ClaimDescription>(R"(csv:"claimDescription")")
      .field<&R::DebtorID>(R"(csv:"debtorId")")
      .field<&R::Debtor>("")
      .field<&R::CreditorID>(R"(csv:"creditorId")")
      .field<&R::Creditor>("")
      .field<&R::Services>(R"(json:"services" yaml:"services" xml:"Services>Service")");
}
