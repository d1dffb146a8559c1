#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recordio/header_alias.h"
#include "recordio/type_info.h"

namespace dz::recordio {

// Whose columns a table holds that is not a table of the resource it is read for.
struct ForeignColumns {
  // The resource most of whose columns the table holds; empty when it holds no column of any
  // resource besides the identifier.
  std::string Owner;
  // The table's column names (lower-cased) that name no column of the resource it is read for,
  // in the table's order; blank ones left out.
  std::vector<std::string> Unknown;
};

// The resources by the columns of their tables, so that a table read as one resource's (saved as
// its file, imported as its records) can be told to hold another resource's columns.
class TableOwners {
 public:
  // Adds a resource: its name in messages ("partner", "partners") and its record type.
  void Add(std::string name, const TypeInfo& record);

  // Tells whether a CSV or XLSX table (`format` "csv" or "xlsx") read as the resource `name` holds
  // columns that are not that resource's: when no column of it besides the identifier is one of
  // the resource's, or when more of its columns are another resource's (alternative headers let a
  // column or two of one resource's table name members of another). Such a table would make
  // records of nothing but identifiers and stray cells, which empty the records they name; so would
  // a header of blank cells. Other formats pass (their readers refuse unknown keys), and so do
  // tables without a header or whose header does not read (their reading tells why) and names
  // that were not added.
  std::optional<ForeignColumns> Foreign(std::string_view name, std::string_view format, std::string_view bytes) const;

 private:
  struct Owner {
    std::string Name;
    // The columns in CSV files and in workbooks.
    ColumnMap Csv;
    ColumnMap Xlsx;
  };

  std::vector<Owner> owners_;
};

}  // namespace dz::recordio
