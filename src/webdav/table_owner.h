#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "recordio/header_alias.h"
#include "recordio/type_info.h"

namespace dz::webdav {

// The published resources by the columns of their tables, so that a table saved under one
// resource's name can be told to hold another resource's columns.
class TableOwners {
 public:
  // Adds a resource: the word of its file names ("partners") and its record type.
  void Add(std::string plural, const recordio::TypeInfo& record);

  // Refuses, with ErrConflict, a CSV or XLSX table saved as a file of the resource `plural` whose
  // columns are not that resource's: when no column of it besides the identifier is one of the
  // resource's, or when more of its columns are another resource's (alternative headers let a
  // column or two of one resource's table name members of another). Such a table would make
  // records of nothing but identifiers and stray cells; the message names the resource whose
  // columns it holds, if any. Other formats pass (their readers refuse unknown keys), and so do
  // tables whose header does not read or is blank (their decoding tells why).
  core::Status Check(std::string_view plural, std::string_view format, std::string_view bytes) const;

 private:
  struct Owner {
    std::string Plural;
    // The columns in CSV files and in workbooks.
    recordio::ColumnMap Csv;
    recordio::ColumnMap Xlsx;
  };

  std::vector<Owner> owners_;
};

}  // namespace dz::webdav
