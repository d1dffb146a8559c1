#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "recordio/csv_rows.h"
#include "recordio/field_paths.h"
#include "recordio/table_reader.h"
#include "recordio/type_info.h"

namespace dz::recordio {

// The first line of a stream: the bytes up to, not including, the first line feed or carriage
// return, or up to the end. A read error fails with no text.
core::Result<std::string> readFirstLine(std::istream& in);

// The separator a CSV header line suggests: ';' when it holds more semicolons than commas, else ','.
char SeparatorOf(std::string_view header);

// The text up to its first line end (line feed or carriage return).
std::string_view FirstLineOf(std::string_view text);

// Reads CSV from a stream into `target`, a list of records: the separator is ';' when the header
// line holds more semicolons than commas, else ','; byte-order marks before the header are
// ignored; the strict reader's errors are returned unchanged. UTF-16 with its byte-order mark is
// decoded, and other input that is not UTF-8 is read as Windows-1252 with one warning line
// (AsUTF8OrWindows1252). See ReadTableInto for the rest.
// No keys means the key "csv".
core::Status ReadCSVStreamInto(MutView target, std::istream& in, const TagKeys& keys, const TableOptions& options = {});

// CSV bytes as ReadCSVInto reads them, before their cells become records.
struct CSVCells {
  // The bytes as text (decoded as ReadCSVStreamInto decodes them), before the repair.
  std::string text;
  // The rows of cells of the repaired text, the header's first.
  std::vector<CSVRow> rows;
};

// Decodes and repairs CSV bytes and reads their rows of cells as ReadCSVInto does (with the same
// options and failures), without making records of them.
core::Result<CSVCells> ReadCSVCells(std::string_view input, const TableOptions& options = {});

// Repairs loosely written CSV (PreProcessCSV), then reads the result like ReadCSVStreamInto. With
// the option refuseUnevenRows, a row with more cells than the header (CSVSurplus) fails with
// "row R has N cells, more than the H of the header (row 1)", one with fewer (CSVShortRow)
// with "row R has N cells, fewer than the H of the header (row 1)", and one whose lines the repair
// would join (CSVJoinedRows) with "row R has N cells, fewer than the H of the header (row 1), and
// would be joined with row S" (or "with rows S to T"), rows counted as lines.
core::Status ReadCSVInto(MutView target, std::string_view input, const TagKeys& keys, const TableOptions& options = {});

// The column names of CSV bytes as ReadCSVInto reads its header (HeaderNames), from the first line
// alone, whose text is neither repaired nor read further; only a blank first line, which leaves
// the header to the rows after it, makes the whole text read. No rows give no names.
core::Result<std::vector<std::string>> ReadCSVHeaderNames(std::string_view input);

// Reads CSV bytes (repaired first) into a new list T; columns by the tags under `keys` ("csv").
template <class T>
core::Result<T> FromCSV(std::string_view input, const TagKeys& keys = {}) {
  T value{};
  if (auto status = ReadCSVInto(MutableView(value), input, keys); !status) return core::Fail(status.error());
  return value;
}

// Reads strict CSV from a stream into a new list T; columns by the tags under `keys` ("csv").
template <class T>
core::Result<T> FromCSVReader(std::istream& in, const TagKeys& keys = {}) {
  T value{};
  if (auto status = ReadCSVStreamInto(MutableView(value), in, keys); !status) return core::Fail(status.error());
  return value;
}

}  // namespace dz::recordio
