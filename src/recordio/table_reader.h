#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "recordio/csv_repair.h"
#include "recordio/csv_rows.h"
#include "recordio/field_paths.h"
#include "recordio/header_alias.h"
#include "recordio/table_limits.h"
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
  // The size of the input the table was read from, which bounds the records it may give under
  // `limit`; 0 for no bound.
  std::size_t inputBytes = 0;
  // When set, receives the member path of every header cell that names a member, in column order.
  std::vector<std::vector<int>>* namedColumns = nullptr;
  // What a reading may build from its input.
  BuildLimit limit = kImportLimit;
  // CSV: fail when a row has more cells than the header, blank ones too (CSVSurplus), instead of
  // dropping blank surplus cells and joining others into the last column, and when a row has
  // fewer cells than the header's filled ones (CSVShortRow) instead of filling it with empty ones.
  bool refuseUnevenRows = false;
  // CSV: how a row is read that has the header's width both with apostrophes as quotes and as it
  // stands (PreProcessCSV).
  ApostropheReading apostrophes = ApostropheReading::Quotes;
  // When set, receives for each record read the row of its source it was read from, counted from
  // 1 (the header's row is 1; CSV: the line the record starts on).
  std::vector<std::size_t>* recordRows = nullptr;
};

// A table of cells to be read into records; row 0 names the columns. A row lists the cells it
// holds with their columns, so that a sparse sheet row costs what it holds.
class CellTable {
 public:
  virtual ~CellTable() = default;
  // The number of rows, the header included.
  virtual std::size_t Rows() const = 0;
  // The number of cells row `r` holds.
  virtual std::size_t CellCount(std::size_t r) const = 0;
  // The column (from 0) of cell `i` of row `r`; columns grow within a row.
  virtual std::size_t Column(std::size_t r, std::size_t i) const = 0;
  // The text of cell `i` of row `r`.
  virtual std::string_view Text(std::size_t r, std::size_t i) const = 0;
  // Where row `r` stands in its source, counted from 0 (rows the table left out still count).
  virtual std::size_t Position(std::size_t r) const = 0;
  // Sets `field` from cell `i` of row `r`.
  virtual core::Status Set(MutView field, std::size_t r, std::size_t i) const = 0;
  // What the table's cells take in memory.
  virtual std::size_t Bytes() const = 0;
};

// The rows of a CSV text as a table: every cell is text for the cell parser.
class CSVTable : public CellTable {
 public:
  // Views `rows`, which must outlive the table.
  explicit CSVTable(const std::vector<CSVRow>& rows) : rows_(rows) {}
  std::size_t Rows() const override { return rows_.size(); }
  std::size_t CellCount(std::size_t r) const override { return rows_[r].size(); }
  std::size_t Column(std::size_t, std::size_t i) const override { return i; }
  std::string_view Text(std::size_t r, std::size_t i) const override { return rows_[r][i]; }
  std::size_t Position(std::size_t r) const override { return r; }
  core::Status Set(MutView field, std::size_t r, std::size_t i) const override;
  std::size_t Bytes() const override;

 private:
  const std::vector<CSVRow>& rows_;
};

// The text without the byte-order marks (U+FEFF, U+FFFE) at its start.
std::string_view WithoutByteOrderMarks(std::string_view text);

// The names of a table's columns as its header row (row 0) gives them, by column: trimmed and
// lower-cased, a CSV table's first cell without its byte-order marks; columns without a header
// cell have the empty name. No rows give no names.
std::vector<std::string> HeaderNames(const CellTable& table, TableSource source);

// The columns of a record type under `keys`: each lower-cased tag and the path of its member.
ColumnMap TableColumns(const TypeInfo& record, const TagKeys& keys);

// Fills `target`, a list of records (or of references to records), from `table`: the first row
// names the columns (matched to the members' tags under `keys`, lower-cased, alternative headers
// allowed), each later row gives one record whose cells are set by the table; cells right of the
// last header cell are ignored, and rows whose cells are all empty or blank give no record. Unknown
// headers are reported on standard error and otherwise ignored. Fails with "no data" for no rows,
// "type is not a slice" / "element type is not a struct" for other targets, and
// "setFieldFromString error in row R col C: ..." (workbooks: "row R, col C") for a bad cell,
// rows counted from 0 after the header. Before any record is built, a table whose cells, records
// and texts together would take more than the options' limit allows its input fails with
// BuildLimitError.
core::Status ReadTableInto(MutView target, const CellTable& table, const TagKeys& keys, const TableOptions& options);

// ReadTableInto of CSV rows.
core::Status ReadTableInto(MutView target, const std::vector<CSVRow>& rows, const TagKeys& keys,
                           const TableOptions& options);

}  // namespace dz::recordio
