#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "recordio/field_paths.h"
#include "recordio/table_columns.h"

namespace dz::recordio {

// A custom document property of a workbook, a text.
struct WorkbookProperty {
  std::string Name;
  std::string Value;
};

// Makes the custom document properties of a workbook from the archive's bytes written before
// them (every other part of the workbook), so that a property can name the content it comes with.
using WorkbookProperties = std::function<std::vector<WorkbookProperty>(std::string_view archiveSoFar)>;

// The bytes of an XLSX workbook of a list of records (a non-empty one unless `empty` allows it):
// the one sheet "Sheet1" (active) holds the column names in row 1 and one record per row from row
// 2, every cell a text cell; the columns of text members and their cells carry the Text number
// format ("@"), so that what is typed there stays text, the others the General one. The sheet is
// compressed as it is written, so memory holds the compressed workbook and one block of markup,
// not the whole sheet. Control characters are kept through the workbook's escapes, invalid UTF-8
// becomes U+FFFD (with one warning line), and a text longer than a cell holds (32,767 characters)
// fails the export with an error naming the record (from 1) and the column. With `properties`, the
// workbook carries the custom document properties they make (docProps/custom.xml, its last part).
core::Result<std::string> ToXLSX(ConstView data, const TagKeys& keys = {"xlsx", "csv"},
                                 EmptyTable empty = EmptyTable::Refuse, const WorkbookProperties& properties = {});

// The XLSX workbook of any described list of records.
template <class T>
core::Result<std::string> ToXLSX(const T& data, const TagKeys& keys = {"xlsx", "csv"}) {
  return ToXLSX(View(data), keys);
}

}  // namespace dz::recordio
