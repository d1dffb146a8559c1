/*
 * Pins the keys each format writes and the columns each tagged view shows for assignment records
 * and the types they hold, from AssignmentType to HistoryEntry. A table of cases pairs each type
 * description with its expected lists, and one loop hands every pair to ExpectColumns from the
 * shared columns helper. Shared runs of keys, such as the state fields and the meta and bank keys,
 * are kept in lists and joined with Cat, so the assignment's long lists stay in field order
 * without being spelled out twice.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "columns.h"
#include "model/assignment.h"
#include "model/history.h"
#include "model/state.h"

namespace dz::model {
namespace {

using namespace testing;

// The seven state fields as JSON spells them; XML uses the same names, both for Assignment and for
// AssignmentStateInfo.
const List kStateJSON = {"State",          "ConfirmationDate", "DeliveryDate", "CancellationDate",
                         "CompletionDate", "ReturnDate",       "InvoiceDate"};
// YAML spells them lowercased with no separator, ConfirmationDate becoming confirmationdate.
const List kStateYAML = {"state",          "confirmationdate", "deliverydate", "cancellationdate",
                         "completiondate", "returndate",       "invoicedate"};
// CSV and list views use snake case, ConfirmationDate becoming confirmation_date.
const List kStateList = {"state",           "confirmation_date", "delivery_date", "cancellation_date",
                         "completion_date", "return_date",       "invoice_date"};
// Human and wide views show them as spaced words, ConfirmationDate becoming Confirmation Date.
const List kStateHuman = {"State",           "Confirmation Date", "Delivery Date", "Cancellation Date",
                          "Completion Date", "Return Date",       "Invoice Date"};

TEST(AssignmentColumnsTest, EveryRecordHasItsKeysAndColumns) {
  using recordio::TypeInfoOf;
  // Assignment's JSON mixes capitalized field names with lower-case id, notes and services, and
  // its XML key for services is given as Services>Service. Its CSV leaves out Number, History,
  // Phase, Type, Debtor, Creditor and services and keeps the ID fields such as phaseId and typeId.
  // Several later cases leave out list and quiet, and FieldConfig's Commission key appears as
  // CommissionRelevant in CSV and in the human and wide views.
  const ColumnsCase cases[] = {
      {TypeInfoOf<Assignment>(),
       {.json = Cat({{"id"}, kMetaJSON, {"notes"}, kBankKeys, {"Phone"}, kStateJSON,
                     {"Number", "History", "PhaseID", "Phase", "CreditorReference", "ClientReference", "Comment",
                      "SettlementLimit", "InstallmentLimit", "InstallmentLabel", "InstallmentFee", "ShowVATToDebtor",
                      "TypeID", "Type", "PrincipalClaim", "Costs", "Interest", "Payments", "TotalClaim",
                      "DailyInterest", "ClaimDescription", "DebtorID", "Debtor", "CreditorID", "Creditor",
                      "services"}}),
        .yaml = Cat({{"id"}, kMetaYAML, {"notes"}, kBankKeys, {"phone"}, kStateYAML,
                     {"number", "history", "phaseid", "phase", "creditorreference", "clientreference", "comment",
                      "settlementlimit", "installmentlimit", "installmentlabel", "installmentfee", "showvattodebtor",
                      "typeid", "type", "principalclaim", "costs", "interest", "payments", "totalclaim",
                      "dailyinterest", "claimdescription", "debtorid", "debtor", "creditorid", "creditor",
                      "services"}}),
        .xml = Cat({{"ID"}, kMetaXML, {"Notes"}, kBankXML, {"Phone"}, kStateJSON,
                    {"Number", "History", "PhaseID", "Phase", "CreditorReference", "ClientReference", "Comment",
                     "SettlementLimit", "InstallmentLimit", "InstallmentLabel", "InstallmentFee", "ShowVATToDebtor",
                     "TypeID", "Type", "PrincipalClaim", "Costs", "Interest", "Payments", "TotalClaim",
                     "DailyInterest", "ClaimDescription", "DebtorID", "Debtor", "CreditorID", "Creditor",
                     "Services>Service"}}),
        .csv = Cat({{"id", "notes"}, kBankKeys, {"phone"}, kStateList,
                    {"phaseId", "creditorReference", "clientReference", "comment", "settlementLimit",
                     "installmentLimit", "installmentLabel", "installmentFee", "showVatToDebtor", "typeId",
                     "principalClaim", "costs", "interest", "payments", "totalClaim", "dailyInterest",
                     "claimDescription", "debtorId", "creditorId"}}),
        .human = Cat({{"ID,shorten", "clientId", "partnerId"}, kStateHuman}),
        .wide = Cat({{"ID", "clientId", "partnerId", "assigneeId"}, kStateHuman,
                     {"creditorReference", "clientReference", "type"}}),
        .list = Cat({{"id"}, kStateList, {"typeId"}}),
        .quiet = {"true"}}},
      {TypeInfoOf<AssignmentType>(),
       {.json = {"id", "name", "term", "autoConfirm", "autoAssign", "autoAssignType"},
        .yaml = {"id", "name", "term", "autoConfirm", "autoAssign", "autoAssignType"},
        .xml = {"ID", "Name", "Term", "AutoConfirm", "AutoAssign", "AutoAssignType"},
        .csv = {"id", "name", "term", "autoConfirm", "autoAssign", "autoAssignType"},
        .human = {"ID", "Name", "Term", "Auto Confirm", "Auto Assign", "Auto Assign Type"},
        .wide = {"ID", "Name", "Term", "Auto Confirm", "Auto Assign", "Auto Assign Type"},
        .list = {"id", "name", "term", "autoConfirm", "autoAssign", "autoAssignType"},
        .quiet = {"true"}}},
      {TypeInfoOf<AssignmentPhase>(),
       {.json = {"id", "Name"}, .yaml = {"id", "name"}, .xml = {"ID", "Name"}, .csv = {"id", "name"},
        .human = {"ID", "Name"}, .wide = {"ID", "Name"}, .list = {"id", "name"}, .quiet = {"true"}}},
      {TypeInfoOf<AssignmentService>(),
       {.json = {"ServiceID", "AssignmentID", "Service", "results", "selected"},
        .yaml = {"serviceid", "assignmentid", "service", "results", "selected"},
        .xml = {"ServiceID", "AssignmentID", "Service", "Results", "Selected"},
        .csv = {"serviceId", "assignmentId", "Selected"},
        .human = {"Selected"},
        .wide = {"Selected"}}},
      {TypeInfoOf<Service>(),
       {.json = {"id", "name", "shortName", "description", "optional", "fieldConfig", "sortOrder"},
        .yaml = {"id", "name", "shortName", "description", "optional", "fieldConfig", "sortOrder"},
        .xml = {"ID", "Name", "ShortName", "Description", "Optional", "FieldConfig", "SortOrder"},
        .csv = {"id", "name", "shortName", "description", "optional", "sortOrder"},
        .human = {"ID", "Name", "Description", "Optional"},
        .wide = {"ID", "Name", "Description", "Optional"},
        .list = {"id", "name", "shortName", "description", "optional", "fieldConfig", "sortOrder"},
        .quiet = {"true"}}},
      {TypeInfoOf<FieldConfig>(),
       {.json = {"id", "Description", "Type", "Required", "Commission", "Label", "Default"},
        .yaml = {"id", "description", "type", "required", "commission", "label", "default"},
        .xml = {"ID", "Description", "Type", "Required", "Commission", "Label", "Default"},
        .csv = {"ID", "Description", "Type", "Required", "CommissionRelevant", "Label", "Default"},
        .human = {"ID", "Description", "Type", "Required", "CommissionRelevant", "Label", "Default"},
        .wide = {"ID", "Description", "Type", "Required", "CommissionRelevant", "Label", "Default"}}},
      {TypeInfoOf<AssignmentState>(),
       {.json = {"id", "name"}, .yaml = {"id", "name"}, .xml = {"ID", "Name"}, .csv = {"id", "name"},
        .human = {"ID", "Name"}, .wide = {"ID", "Name"}, .list = {"id", "name"}}},
      {TypeInfoOf<AssignmentStateInfo>(),
       {.json = kStateJSON, .yaml = kStateYAML, .xml = kStateJSON, .csv = kStateList, .human = kStateHuman,
        .wide = kStateHuman, .list = kStateList}},
      {TypeInfoOf<HistoryEntry>(),
       {.json = {"id", "entityId", "timestamp", "entityType", "accountId", "type", "value"},
        .yaml = {"id", "entityid", "timestamp", "entitytype", "accountid", "type", "value"},
        .xml = {"ID", "EntityID", "Timestamp", "EntityType", "AccountID", "Type", "Value"}}},
  };
  // Runs every case in table order, so covering another record type needs only a new entry in the
  // table above.
  for (const ColumnsCase& c : cases) ExpectColumns(c.type, c.want);
}

}  // namespace
}  // namespace dz::model
