#pragma once

#include <string>

#include "core/error.h"
#include "recordio/field_paths.h"
#include "recordio/table_columns.h"

namespace dz::recordio {

// The bytes of an XLSX workbook of a list of records (a non-empty one unless `empty` allows it):
// the one sheet "Sheet1" (active) holds the column names in row 1 and one record per row from row
// 2, every cell a text cell; the columns of text members and their cells carry the Text number
// format ("@"), so that what is typed there stays text, the others the General one. The sheet is
// compressed as it is written, so memory holds the compressed workbook and one block of markup,
// not the whole sheet. Control characters are kept through the workbook's escapes, invalid UTF-8
// becomes U+FFFD (with one warning line), and a text longer than a cell holds (32,767 characters)
// fails the export with an error naming the record (from 1) and the column.
core::Result<std::string> ToXLSX(ConstView data, const TagKeys& keys = {"xlsx", "csv"},
                                 EmptyTable empty = EmptyTable::Refuse);

// The XLSX workbook of any described list of records.
template <class T>
core::Result<std::string> ToXLSX(const T& data, const TagKeys& keys = {"xlsx", "csv"}) {
  return ToXLSX(View(data), keys);
}

}  // namespace dz::recordio
