/*
 * Reads a table of cells whose first row names the columns into a list of records. HeaderNames
 * normalizes the header row, and TableColumns maps lower-cased tags to member paths. ReadTableInto
 * matches each header to a path, then builds one record per non-blank row and sets each cell
 * through the table's own Set. CheckTableBuild charges cells, records and copied texts against the
 * build limit before the target is touched.
 */
#include "recordio/table_reader.h"

#include <limits>
#include <string>

#include "core/console.h"
#include "core/fmt.h"
#include "core/i18n.h"
#include "core/unicode.h"
#include "recordio/cell.h"
#include "recordio/header_alias.h"

namespace dz::recordio {
namespace {

void ReportUnknown(const std::vector<std::string>& unknown, TableSource source) {
  std::string joined;
  for (std::size_t i = 0; i < unknown.size(); ++i) {
    if (i > 0) joined += ", ";
    joined += unknown[i];
  }
  // CSV warnings go through a message key of the i18n layer; workbook ones use fixed English text.
  const std::string line = source == TableSource::CSV ? core::i18n::Sprintf("unknown_header|%s", joined)
                                                      : core::Sprintf("unknown header(s): %s", joined);
  core::console::Warnf("%s", line);
}

// A new record at the end of the list, created inside a reference where the elements are references.
MutView AppendRecord(MutView list) {
  const TypeInfo& element = list.type->element();
  // For references or optionals the appended slot is a box, so the record is created inside it and
  // the returned view points at the record, not the box.
  void* slot = list.type->listAppend(list.data);
  if (element.kind == Kind::Ref || element.kind == Kind::Optional) {
    return MutView{&element.element(), element.boxEmplace(slot)};
  }
  return MutView{&element, slot};
}

// Checks, before any record is built, that the cells, a record for every row after the header and
// a copy of every long cell text fit what the input may build.
core::Status CheckTableBuild(MutView target, const CellTable& table, const TableOptions& options) {
  BuildAccount account(options.limit, options.inputBytes);
  if (auto st = account.Charge(table.Bytes()); !st) return st;
  // ReadTableInto returns "no data" for a table without rows before calling this, so the
  // subtraction does not wrap; the header row gets no record.
  const std::size_t records = table.Rows() - 1;
  const std::size_t perRecord = ListElementBytes(*target.type);
  // An overflowing product is charged as the largest size rather than the wrapped one, so it fails
  // wherever the allowance is below that size.
  if (records > std::numeric_limits<std::size_t>::max() / perRecord) {
    return account.Charge(std::numeric_limits<std::size_t>::max());
  }
  if (auto st = account.Charge(records * perRecord); !st) return st;
  // Only the data rows' texts are counted, as those are what the records copy.
  std::size_t texts = 0;
  for (std::size_t r = 1; r < table.Rows(); ++r) {
    for (std::size_t i = 0; i < table.CellCount(r); ++i) texts += TextHeapBytes(table.Text(r, i).size());
  }
  return account.Charge(texts);
}

}  // namespace

std::string_view WithoutByteOrderMarks(std::string_view text) {
  constexpr std::string_view kBOM = "\xEF\xBB\xBF";         // U+FEFF
  constexpr std::string_view kSwappedBOM = "\xEF\xBF\xBE";  // U+FFFE
  while (text.starts_with(kBOM) || text.starts_with(kSwappedBOM)) text.remove_prefix(3);
  return text;
}

std::vector<std::string> HeaderNames(const CellTable& table, TableSource source) {
  if (table.Rows() == 0) return {};
  const std::size_t headerCells = table.CellCount(0);
  // Columns grow within a row, so the last header cell's column plus one is the width; columns a
  // sparse header skips keep the empty name.
  std::vector<std::string> headers(headerCells == 0 ? 0 : table.Column(0, headerCells - 1) + 1);
  for (std::size_t i = 0; i < headerCells; ++i) {
    const std::size_t column = table.Column(0, i);
    // Byte-order marks are stripped only from a CSV's first column; workbook cells keep them.
    const bool first = column == 0 && source == TableSource::CSV;
    const std::string_view text = first ? WithoutByteOrderMarks(table.Text(0, i)) : table.Text(0, i);
    headers[column] = core::ToLower(core::TrimSpace(text));
  }
  return headers;
}

ColumnMap TableColumns(const TypeInfo& record, const TagKeys& keys) {
  ColumnMap columns;
  for (FieldPath& entry : getTaggedFieldPaths(record, keys)) {
    // A later member whose tag lower-cases to the same name replaces the earlier one.
    columns[core::ToLower(entry.Tag)] = std::move(entry.Path);
  }
  return columns;
}

core::Status CSVTable::Set(MutView field, std::size_t r, std::size_t i) const { return Parse(field, rows_[r][i]); }

std::size_t CSVTable::Bytes() const {
  std::size_t bytes = rows_.capacity() * sizeof(CSVRow);
  for (const CSVRow& row : rows_) {
    bytes += row.capacity() * sizeof(std::string);
    for (const std::string& cell : row) bytes += TextHeapBytes(cell.size());
  }
  return bytes;
}

core::Status ReadTableInto(MutView target, const std::vector<CSVRow>& rows, const TagKeys& keys,
                           const TableOptions& options) {
  // The CSVTable only views `rows`, which outlive it for the whole call.
  return ReadTableInto(target, CSVTable(rows), keys, options);
}

core::Status ReadTableInto(MutView target, const CellTable& table, const TagKeys& keys, const TableOptions& options) {
  if (table.Rows() == 0) return core::Fail(core::NewError("no data"));
  if (table.Rows() > kMaxTableRows) return core::Fail(TooManyRowsError());
  const std::vector<std::string> headers = HeaderNames(table, options.source);
  if (target.type->kind != Kind::List) return core::Fail(core::NewError("type is not a slice"));
  const TypeInfo* record = ListRecordType(*target.type);
  if (record == nullptr) return core::Fail(core::NewError("element type is not a struct"));

  if (options.inputBytes > 0) {
    if (auto st = CheckTableBuild(target, table, options); !st) return st;
  }
  const ColumnMap columns = TableColumns(*record, keys);
  std::vector<const std::vector<int>*> paths;
  std::vector<std::string> unknown;
  bool anyKnown = false;
  for (const std::string& header : headers) {
    // headers is indexed by column, so paths[c] is the member path of column c, or null for an
    // unknown or blank header.
    const auto column = columns.find(resolveFieldName(header, columns));
    paths.push_back(column == columns.end() ? nullptr : &column->second);
    if (column != columns.end() && options.namedColumns != nullptr) options.namedColumns->push_back(column->second);
    anyKnown = anyKnown || column != columns.end();
    // Blank CSV headers pass silently, but in a workbook a blank one, such as a column the header
    // row skips, is reported as unknown too.
    if (column == columns.end() && (!header.empty() || options.source == TableSource::XLSX)) unknown.push_back(header);
  }
  if (options.requireKnownHeader && !anyKnown) {
    return core::Fail(core::NewError("no header names a column"));
  }
  if (!unknown.empty()) ReportUnknown(unknown, options.source);

  const std::string_view rowError = options.source == TableSource::CSV
                                        ? "setFieldFromString error in row %d col %d: %w"
                                        : "setFieldFromString error in row %d, col %d: %w";
  // The list is emptied first, so any records already in the target are replaced, not added to.
  target.type->listSetEmpty(target.data);
  // Room for every row at once: a list grown by doubling would hold its old and new room together.
  target.type->listReserve(target.data, table.Rows() - 1);
  for (std::size_t r = 1; r < table.Rows(); ++r) {
    // The cells of the row that lie under a header; blank ones are empty, as the cell parser reads them.
    std::size_t cells = 0;
    bool empty = true;
    // Since columns grow within a row, the first cell right of the last header column ends the
    // count; a row blank under every header gets no record and no recordRows entry.
    for (; cells < table.CellCount(r) && table.Column(r, cells) < paths.size(); ++cells) {
      empty = empty && core::TrimSpace(table.Text(r, cells)).empty();
    }
    if (empty) continue;
    if (options.recordRows != nullptr) options.recordRows->push_back(table.Position(r) + 1);
    const MutView item = AppendRecord(target);
    // Counted from 0 after the header in the source: with the header at position 0 and the row at
    // position 3, the error says row 2.
    const std::size_t number = table.Position(r) - table.Position(0) - 1;
    for (std::size_t i = 0; i < cells; ++i) {
      const std::size_t c = table.Column(r, i);
      if (paths[c] == nullptr) continue;
      const MutView field = getFieldByPathForSetting(item, *paths[c]);
      if (!field) continue;
      // A bad cell fails at once; the records appended before it stay in the list.
      if (auto st = table.Set(field, r, i); !st) return core::Fail(core::Errorf(rowError, number, c, st.error()));
    }
  }
  return {};
}

}  // namespace dz::recordio
