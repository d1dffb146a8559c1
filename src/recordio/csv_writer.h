#pragma once

#include <string>

#include "core/error.h"
#include "recordio/field_paths.h"
#include "recordio/table_columns.h"
#include "recordio/text_spill.h"

namespace dz::recordio {

// Which fields a CSV writer quotes.
enum class CSVQuoting {
  // Those that hold the separator, a quote, a carriage return or a line feed, start with white
  // space or an apostrophe, or are exactly a backslash and a point.
  Separator,
  // Those as well that hold a comma, a semicolon or a tab, so that a reader that splits at every
  // usual separator (as an office suite's text import does unless told otherwise) finds one cell.
  AnySeparator,
};

// Appends one CSV field, quoted (quotes doubled) when `quoting` asks for it; an empty field is
// never quoted.
void AppendCSVField(std::string& out, std::string_view field, char separator,
                    CSVQuoting quoting = CSVQuoting::Separator);

// Appends a list of records (a non-empty one unless `empty` allows it) as CSV with ";" as
// separator and line feeds: a header of the column names as tagged, then one row per record.
// With a `spill`, `out` is offered to it after each row.
core::Status ToCSVWriter(ConstView data, std::string& out, const TagKeys& keys = {"csv"},
                         EmptyTable empty = EmptyTable::Refuse, TextSpill* spill = nullptr,
                         CSVQuoting quoting = CSVQuoting::Separator);

// The CSV of a list of records (a non-empty one unless `empty` allows it; no byte-order mark).
core::Result<std::string> ToCSV(ConstView data, const TagKeys& keys = {"csv"}, EmptyTable empty = EmptyTable::Refuse,
                                CSVQuoting quoting = CSVQuoting::Separator);

// The CSV of any described list of records.
template <class T>
core::Result<std::string> ToCSV(const T& data, const TagKeys& keys = {"csv"}) {
  return ToCSV(View(data), keys);
}

}  // namespace dz::recordio
