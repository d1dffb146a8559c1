#pragma once

#include <string_view>
#include <vector>

#include "core/error.h"
#include "recordio/csv_rows.h"
#include "recordio/field_paths.h"
#include "recordio/type_info.h"

namespace dz::recordio {

// Where a table of cells came from; CSV and workbooks differ in small points of reporting.
enum class TableSource { CSV, XLSX };

// How a table of cells is read into a list of records.
struct TableOptions {
  // Where the cells came from.
  TableSource source = TableSource::CSV;
  // Fail unless at least one header names a column (used where the format is only guessed).
  bool requireKnownHeader = false;
};

// The text without the byte-order marks (U+FEFF, U+FFFE) at its start.
std::string_view WithoutByteOrderMarks(std::string_view text);

// Fills `target`, a list of records (or of references to records), from `rows`: the first row
// names the columns (matched to the members' tags under `keys`, lower-cased, alternative headers
// allowed), each later row gives one record whose cells are set by the cell parser. Unknown
// headers are reported on standard error and otherwise ignored. Fails with "no data" for no rows,
// "type is not a slice" / "element type is not a struct" for other targets, and
// "setFieldFromString error in row R col C: ..." (workbooks: "row R, col C") for a bad cell.
core::Status ReadTableInto(MutView target, const std::vector<CSVRow>& rows, const TagKeys& keys,
                           const TableOptions& options);

}  // namespace dz::recordio
