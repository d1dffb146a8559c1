#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/tables.h"

namespace dz::model {
namespace {

TEST(TablesTest, JoinTablesThenEveryRecordTable) {
  std::vector<std::string> names;
  for (const DatabaseTable& table : AllTables()) {
    names.push_back(table.record ? table.record().name : "join:" + std::string(table.joinTable));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"join:account_roles",
                                             "join:role_rights",
                                             "join:audit_log_entries",
                                             "KVStore",
                                             "Session",
                                             "Assignment",
                                             "AssignmentService",
                                             "Account",
                                             "Role",
                                             "Registration",
                                             "RegistrationToken",
                                             "Client",
                                             "Partner",
                                             "Region",
                                             "Creditor",
                                             "Debtor",
                                             "Service",
                                             "HistoryEntry",
                                             "Document",
                                             "AssignmentType",
                                             "AssignmentPhase"}));
}

}  // namespace
}  // namespace dz::model
