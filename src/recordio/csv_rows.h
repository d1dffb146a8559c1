#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "recordio/table_limits.h"

namespace dz::recordio {

// One row of cells.
using CSVRow = std::vector<std::string>;

// Reads strict CSV: `separator` between cells, leading white space of each cell ignored,
// double-quote quoting with doubled quotes inside, empty lines skipped, CR LF read as LF, and
// every row required to have as many cells as the first. Errors carry line and column like
// "parse error on line 2, column 5: bare \" in non-quoted-field". Refuses more rows or cell
// bytes than one table reading of the input may take (see table_limits.h); `sourceBytes`, when
// not 0, is the size of the file the text was repaired from, which bounds the cells instead, under
// `limit`.
core::Result<std::vector<CSVRow>> ReadCSVRows(std::string_view input, char separator, std::size_t sourceBytes = 0,
                                              const BuildLimit& limit = kImportLimit);

}  // namespace dz::recordio
