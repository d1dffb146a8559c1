#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "recordio/field_paths.h"
#include "recordio/table_reader.h"
#include "recordio/type_info.h"

namespace dz::recordio {

// Reads the first sheet of an XLSX workbook into `target`, a list of records (see ReadTableInto);
// no keys means "xlsx", then "csv". A file that is no workbook fails with
// "error opening xlsx reader: ...", a damaged sheet with "error reading rows: ...".
core::Status ReadXLSXInto(MutView target, std::string_view workbook, const TagKeys& keys,
                          const TableOptions& options = {});

// The column names of the first sheet of an XLSX workbook as ReadXLSXInto reads its header
// (HeaderNames); fails as ReadXLSXSheet does.
core::Result<std::vector<std::string>> ReadXLSXHeaderNames(std::string_view workbook);

// Reads the first sheet of an XLSX workbook into a new list T.
template <class T>
core::Result<T> FromXLSX(std::string_view workbook, const TagKeys& keys = {}) {
  T value{};
  if (auto status = ReadXLSXInto(MutableView(value), workbook, keys); !status) return core::Fail(status.error());
  return value;
}

}  // namespace dz::recordio
