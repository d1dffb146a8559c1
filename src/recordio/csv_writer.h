#pragma once

#include <string>

#include "core/error.h"
#include "recordio/field_paths.h"
#include "recordio/table_columns.h"
#include "recordio/text_spill.h"

namespace dz::recordio {

// Appends one CSV field: quoted (quotes doubled) when it holds the separator, a
// quote, a carriage return or a line feed, starts with white space, or is exactly
// a backslash and a point; an empty field is never quoted.
void AppendCSVField(std::string& out, std::string_view field, char separator);

// Appends a list of records (a non-empty one unless `empty` allows it) as CSV with ";" as
// separator and line feeds: a header of the column names as tagged, then one row per record.
// With a `spill`, `out` is offered to it after each row.
core::Status ToCSVWriter(ConstView data, std::string& out, const TagKeys& keys = {"csv"},
                         EmptyTable empty = EmptyTable::Refuse, TextSpill* spill = nullptr);

// The CSV of a list of records (a non-empty one unless `empty` allows it; no byte-order mark).
core::Result<std::string> ToCSV(ConstView data, const TagKeys& keys = {"csv"}, EmptyTable empty = EmptyTable::Refuse);

// The CSV of any described list of records.
template <class T>
core::Result<std::string> ToCSV(const T& data, const TagKeys& keys = {"csv"}) {
  return ToCSV(View(data), keys);
}

}  // namespace dz::recordio
