#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "recordio/table_reader.h"

namespace dz::recordio {

// How a workbook cell holds its value.
enum class SheetValue : std::uint8_t {
  Text,    // a string, a boolean ("TRUE"/"FALSE"), an error or a formula's text
  Number,  // a number as stored ("1.234", "1.5E+3")
  Date,    // a number whose style shows it as a date or time
};

// The non-empty cells of a workbook's first sheet, kept compactly: a row without cells takes no
// room and a cell only what its text needs. The first row kept is the header; cells of later rows
// right of its last cell are not kept.
class Sheet : public CellTable {
 public:
  // An empty sheet whose cells may take `budget`; `bytesTaken` is what the reading already holds
  // (its shared strings), counted against it.
  explicit Sheet(CellBudget budget = {}, std::size_t bytesTaken = 0) : budget_(budget), bytes_(bytesTaken) {}

  std::size_t Rows() const override { return rows_.size(); }
  std::size_t CellCount(std::size_t r) const override;
  std::size_t Column(std::size_t r, std::size_t i) const override { return Cell(r, i).column; }
  std::string_view Text(std::size_t r, std::size_t i) const override;
  std::size_t Position(std::size_t r) const override { return rows_[r].position; }
  // Text cells go through the cell parser, numbers through ParseNumber and dates through ParseDate
  // (a serial out of range fails with "invalid date format: '<serial>' - ...").
  core::Status Set(MutView field, std::size_t r, std::size_t i) const override;
  std::size_t Bytes() const override { return bytes_; }

  // Adds a non-empty cell at row `position` (from 0, not below the last one added) and `column`
  // (from 0, beyond the last one of that row); `format` names the cell's date format in
  // `dateFormats`. Cells right of the header are dropped. Fails when the sheet grows beyond what
  // one table reading may take.
  core::Status Add(std::size_t position, std::size_t column, SheetValue value, std::uint16_t format,
                   std::string_view text);

  // Whether date serials count from 1904 instead of 1900.
  bool date1904 = false;
  // The codes of the date formats that the workbook's styles use.
  std::vector<std::string> dateFormats;

 private:
  struct RowEntry {
    std::uint32_t position;
    std::uint32_t firstCell;
  };
  struct CellEntry {
    std::uint32_t textStart;
    std::uint32_t textSize;
    std::uint16_t column;
    std::uint16_t format;
    SheetValue value;
  };
  const CellEntry& Cell(std::size_t r, std::size_t i) const { return cells_[rows_[r].firstCell + i]; }

  // Deques grow in blocks, without the spare half that a growing vector may hold.
  std::deque<RowEntry> rows_;
  std::deque<CellEntry> cells_;
  std::string text_;
  std::size_t headerWidth_ = 0;
  CellBudget budget_;
  std::size_t bytes_;
};

// Reads the non-empty cells of the first sheet of an XLSX workbook. Shared and inline strings
// (rich text runs joined) and booleans ("TRUE"/"FALSE") are text; numbers keep their stored text
// and are dates when their style's number format (built-in or the workbook's own) shows a date or
// time. Decompressed parts are capped in size, the sheet in rows and in cell bytes by the
// workbook's compressed size (table_limits.h).
core::Result<Sheet> ReadXLSXSheet(std::string_view workbook);

}  // namespace dz::recordio
