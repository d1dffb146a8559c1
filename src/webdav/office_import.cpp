/*
 * Decides whether a CSV file reads into the same cells in an office suite's import as in the csv
 * reader. The import is modelled by OfficeImportRows, where any comma, semicolon or tab ends a
 * cell. Both results are compared as sheets, ignoring trailing empty cells and empty rows. Cells
 * that a two-decimal scientific format would show rounded fail outright. Formats other than csv
 * always pass.
 */
#include "webdav/office_import.h"

#include <algorithm>
#include <string>

#include "recordio/csv_reader.h"
#include "recordio/table_reader.h"
#include "webdav/number_text.h"

namespace dz::webdav {

namespace {

using recordio::CSVRow;

bool IsOfficeSeparator(char c) { return c == ',' || c == ';' || c == '\t'; }

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// The length of the line end at the start of `text` (CR LF, LF or CR), 0 when there is none.
std::size_t LineEndLength(std::string_view text) {
  if (text.starts_with("\r\n")) return 2;
  return !text.empty() && IsLineEnd(text.front()) ? 1 : 0;
}

// `text` with every line end as LF.
std::string WithLineFeeds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t end = LineEndLength(text.substr(i));
    out.push_back(end > 0 ? '\n' : text[i]);
    i += end > 0 ? end : 1;
  }
  return out;
}

// `rows` as a sheet holds them: without empty cells at a row's end and without rows that hold no
// filled cell.
std::vector<CSVRow> AsSheet(std::vector<CSVRow> rows) {
  std::vector<CSVRow> sheet;
  sheet.reserve(rows.size());
  for (CSVRow& row : rows) {
    while (!row.empty() && row.back().empty()) row.pop_back();
    if (!row.empty()) sheet.push_back(std::move(row));
  }
  return sheet;
}

}  // namespace

// A quote opens a quoted cell only at the start of a cell; elsewhere it is ordinary text. Inside
// quotes, a doubled quote is one quote and line ends become LF. An unclosed quote gives nothing,
// and so does text after the closing quote other than a separator or line end, as in "ab"c.
std::optional<std::vector<CSVRow>> OfficeImportRows(std::string_view text) {
  std::vector<CSVRow> rows;
  CSVRow row;
  std::string cell;
  bool atCellStart = true;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (atCellStart && c == '"') {
      for (++i;;) {
        const std::size_t quote = text.find('"', i);
        if (quote == std::string_view::npos) return std::nullopt;
        cell += WithLineFeeds(text.substr(i, quote - i));
        i = quote + 1;
        if (i == text.size() || text[i] != '"') break;
        cell.push_back('"');
        ++i;
      }
      if (i < text.size() && !IsOfficeSeparator(text[i]) && !IsLineEnd(text[i])) return std::nullopt;
      atCellStart = false;
    } else if (IsOfficeSeparator(c)) {
      row.push_back(std::move(cell));
      cell.clear();
      atCellStart = true;
      ++i;
    } else if (const std::size_t end = LineEndLength(text.substr(i)); end > 0) {
      row.push_back(std::move(cell));
      cell.clear();
      rows.push_back(std::move(row));
      row.clear();
      atCellStart = true;
      i += end;
    } else {
      cell.push_back(c);
      atCellStart = false;
      ++i;
    }
  }
  // A trailing line end already closed the last row, so "a,b\n" and "a,b" each give one row. "a,"
  // still gives the row "a" and an empty cell.
  if (!atCellStart || !row.empty()) {
    row.push_back(std::move(cell));
    rows.push_back(std::move(row));
  }
  return rows;
}

// Byte order marks are stripped only for the import model. AsSheet on both sides makes trailing
// empty cells and blank rows irrelevant to the comparison.
bool OfficeReadsCellsAlike(std::string_view format, std::string_view bytes) {
  if (format != "csv") return true;
  auto read = recordio::ReadCSVCells(bytes);
  if (!read) return false;
  const auto rounds = [](const CSVRow& row) { return std::ranges::any_of(row, ScientificFormRounds); };
  if (std::ranges::any_of(read->rows, rounds)) return false;
  auto office = OfficeImportRows(recordio::WithoutByteOrderMarks(read->text));
  return office && AsSheet(std::move(*office)) == AsSheet(std::move(read->rows));
}

}  // namespace dz::webdav
