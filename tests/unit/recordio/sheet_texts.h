#pragma once

#include <vector>

#include "recordio/table_reader.h"

namespace dz::recordio::testing {

// The texts of a table's rows, each cell at its column with empty cells in the gaps.
inline std::vector<CSVRow> SheetTexts(const CellTable& table) {
  std::vector<CSVRow> rows(table.Rows());
  for (std::size_t r = 0; r < table.Rows(); ++r) {
    for (std::size_t i = 0; i < table.CellCount(r); ++i) {
      rows[r].resize(table.Column(r, i) + 1);
      rows[r][table.Column(r, i)] = table.Text(r, i);
    }
  }
  return rows;
}

}  // namespace dz::recordio::testing
