#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dz::recordio {

// A record with more fields than its header: more than the header has, blank ones too (a cell split
// at a separator leaves a blank one where the row's last cell was empty), or, where the header ends
// in blank cells (as an office suite pads every row to the widest), a filled one under those.
struct CSVSurplus {
  // The line the record starts on, counted from 1 (the header's line).
  std::size_t line = 0;
  // The record's fields (under a header with blank cells at its end: up to its last filled one).
  std::size_t cells = 0;
  // The header's fields (where it ends in blank cells: up to its last filled one).
  std::size_t columns = 0;
};

// A record with fewer fields than the header's filled ones (up to its last cell that is not
// blank): a file that ends inside its last row, as a read cut short leaves it.
struct CSVShortRow {
  // The line the record starts on, counted from 1 (the header's line).
  std::size_t line = 0;
  // The record's fields.
  std::size_t cells = 0;
  // The header's fields up to its last filled one.
  std::size_t columns = 0;
};

// Which reading a record takes that has the header's width both with apostrophes as quotes and
// as it stands.
enum class ApostropheReading {
  // The apostrophes quote (`'Zur Linde'` is `Zur Linde`).
  Quotes,
  // The record as it stands (`'Zur Linde'` keeps its apostrophes).
  AsItStands,
};

// A record whose line ends, outside a quoted cell, before it has the header's fields, so that the
// repair joins the lines after it into it (two short rows become one record).
struct CSVJoinedRows {
  // The record's first line, counted from 1 (the header's line).
  std::size_t line = 0;
  // The last line joined into it.
  std::size_t lastLine = 0;
  // The fields of the record's lines before the first line end that was joined.
  std::size_t cells = 0;
  // The header's fields.
  std::size_t columns = 0;
};

// The line each record of the repaired text starts on in the input, counted from 1, in order (the
// header's line is not listed).
using CSVRecordLines = std::vector<std::size_t>;

// What PreProcessCSV is to tell besides the repaired text (each where its pointer is set) and how
// it reads a record that has the header's width both ways.
struct CSVRepairOptions {
  // Receives the first record with more fields than the header.
  std::optional<CSVSurplus>* surplus = nullptr;
  // Receives the first record with fewer fields than the header's filled ones.
  std::optional<CSVShortRow>* shortRow = nullptr;
  // Receives the first record made of lines joined outside a quoted cell.
  std::optional<CSVJoinedRows>* joined = nullptr;
  // Receives the line each written record starts on.
  CSVRecordLines* lines = nullptr;
  // The reading of a record that has the header's width with apostrophes as quotes and as it stands.
  ApostropheReading apostrophes = ApostropheReading::Quotes;
};

// Rewrites loosely written CSV (mixed line ends, apostrophe quotes, broken or uneven rows,
// unclosed quotes) into strict CSV: double quotes only, CR LF line ends, and every data row
// with as many fields as the header (surplus fields dropped when all are blank, else joined into
// the last). The header is read as it stands. An apostrophe at a field's start quotes only when its
// closing one follows on the same line, before the separator or the line's end; a record is read
// with such apostrophe quotes unless that reading does not give the header's number of fields and
// reading the record as it stands does, blank fields past the header's counting for neither
// (`1;'x;y';3` and `'a';'b';'c'` under `a;b;c`, but not `'t Hooft;Jens';Utrecht;3511` under four
// columns); where both readings give that number, `options.apostrophes` decides. It never fails.
// It also tells, through the pointers of `options` that are set, the first record with a surplus,
// the first with too few fields (which it fills with empty ones), the first made of lines joined
// outside a quoted cell, and the line each written record starts on.
std::string PreProcessCSV(std::string_view input, const CSVRepairOptions& options = {});

// Result of splitting one (possibly multi-line) record.
struct FlexibleSplit {
  // The record's fields in order.
  std::vector<std::string> fields;
  // False when a quoted section is still open at the end of the text.
  bool balanced = true;
};

// Splits a record at `separator`, honouring sections quoted by any of `quotes` that open at a
// field's start (leading blanks allowed; an apostrophe only when its section closes on the same
// line, before the separator or the line's end); works on code points.
FlexibleSplit splitCSVLineFlexible(std::string_view line, char32_t separator, std::u32string_view quotes);

// Writes fields as one strict CSV line joined by `separator`, quoting with double quotes.
std::string sanitizeCSVFields(const std::vector<std::string>& fields, char separator);

// Writes one field: doubled and wrapped quote characters where it holds one, wrapped where it
// holds the separator or a line feed or has blanks at an edge, bare otherwise.
std::string sanitizeCSVField(std::string_view field, char separator, char quote);

}  // namespace dz::recordio
