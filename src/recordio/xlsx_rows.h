#pragma once

#include <string_view>
#include <vector>

#include "core/error.h"
#include "recordio/csv_rows.h"

namespace dz::recordio {

// Reads the rows of the first sheet of an XLSX workbook as cell texts. Shared and inline strings
// (rich text runs joined) and booleans ("TRUE"/"FALSE") are resolved; numbers keep their stored
// text. Cells missing between two cells of a row and rows missing between two rows are empty;
// trailing empty cells and rows are dropped. Decompressed parts are capped in size.
core::Result<std::vector<CSVRow>> ReadXLSXRows(std::string_view workbook);

}  // namespace dz::recordio
