#pragma once

#include <vector>

#include "core/error.h"
#include "recordio/field_paths.h"

namespace dz::recordio {

// The rows and columns a table writer (CSV, XLSX) lays out.
struct TableLayout {
  // The list of records.
  ConstView list;
  // The columns: the tagged members of the record type under the writer's tag keys.
  std::vector<FieldPath> columns;

  // The number of records.
  std::size_t Rows() const;
  // The record at `row`, with references followed (no value for an absent one).
  ConstView Record(std::size_t row) const;
};

// What a table writer (CSV, XLSX) makes of a list without records.
enum class EmptyTable {
  // Fails with "data is empty".
  Refuse,
  // Writes the header row alone.
  HeaderOnly,
};

// Checks that `data` is a list (a non-empty one unless `empty` allows it) whose record type has
// columns under `keys`; fails with "data must be a slice", "data is empty" or "no fields with tag
// found".
core::Result<TableLayout> LayoutTable(ConstView data, const TagKeys& keys, EmptyTable empty = EmptyTable::Refuse);

}  // namespace dz::recordio
