#pragma once

// The server's list of database tables, as plain data.

#include <span>
#include <string_view>

#include "recordio/type_info.h"

namespace dz::model {

// One of the server's database tables: a join table by name, or the table of a model record type.
struct DatabaseTable {
  // The name of a join table; empty for a record's table.
  std::string_view joinTable;
  // The record type whose table it is; nullptr for a join table.
  recordio::TypeInfoFn record = nullptr;
};

// The server's tables: the join tables "account_roles", "role_rights" and "audit_log_entries",
// then the tables of the model record types (21 entries).
std::span<const DatabaseTable> AllTables();

}  // namespace dz::model
