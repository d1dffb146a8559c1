#include "recordio/csv_reader.h"

#include <algorithm>
#include <optional>

#include "core/fmt.h"
#include "core/unicode.h"
#include "recordio/csv_repair.h"
#include "recordio/csv_rows.h"
#include "recordio/read_input.h"
#include "recordio/text_encoding.h"

namespace dz::recordio {

char SeparatorOf(std::string_view header) {
  return std::ranges::count(header, ';') > std::ranges::count(header, ',') ? ';' : ',';
}

std::string_view FirstLineOf(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

namespace {

// Reads the first line as readFirstLine does and appends every byte taken from the stream,
// the line end included, to `consumed`.
core::Result<std::string> TakeFirstLine(std::istream& in, std::string& consumed) {
  std::string line;
  char c = 0;
  while (in.get(c)) {
    consumed += c;
    if (c == '\n' || c == '\r') return line;
    line += c;
  }
  if (in.bad()) return core::Fail(core::NewError("read error"));
  return line;
}

// Reads the rows of the whole CSV text, whose first line is `header`, with the separator the
// header suggests; the text was made from `sourceBytes` of input, which bound what the reading may
// build.
core::Result<std::vector<CSVRow>> ReadCSVTextRows(std::string_view input, std::string_view header,
                                                  const TableOptions& options, std::size_t sourceBytes) {
  // Byte-order marks go before the strict reader sees the text, so that a quoted first header
  // cell after one is still a quoted cell.
  return ReadCSVRows(WithoutByteOrderMarks(input), SeparatorOf(header), sourceBytes, options.limit);
}

// Reads `rows`, read from `sourceBytes` of input, into records.
core::Status ReadRowsInto(MutView target, const std::vector<CSVRow>& rows, const TagKeys& keys,
                          const TableOptions& options, std::size_t sourceBytes) {
  TableOptions sized = options;
  sized.inputBytes = sourceBytes;
  return ReadTableInto(target, rows, keys.empty() ? TagKeys{"csv"} : keys, sized);
}

}  // namespace

core::Result<std::string> readFirstLine(std::istream& in) {
  std::string consumed;
  return TakeFirstLine(in, consumed);
}

core::Status ReadCSVStreamInto(MutView target, std::istream& in, const TagKeys& keys, const TableOptions& options) {
  std::string input;
  auto header = TakeFirstLine(in, input);
  if (!header) return core::Fail(core::Errorf("csv: could not read header line: %w", header.error()));
  if (auto status = AppendStream(in, input); !status) return status;
  auto text = AsUTF8OrWindows1252(input);
  if (!text) return core::Fail(text.error());
  // The header as the decoded text has it: the bytes of UTF-16 are no line of their own.
  auto rows = ReadCSVTextRows(*text, FirstLineOf(*text), options, input.size());
  if (!rows) return core::Fail(rows.error());
  return ReadRowsInto(target, *rows, keys, options, input.size());
}

namespace {

// The failure that names the first uneven row of `surplus`, `shortRow` and `joined` in the file (a
// record whose lines would be joined before the other faults of that record), if any.
core::Status RefuseUnevenRow(const std::optional<CSVSurplus>& surplus, const std::optional<CSVShortRow>& shortRow,
                             const std::optional<CSVJoinedRows>& joined) {
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  const std::size_t surplusLine = surplus ? surplus->line : kNone;
  const std::size_t shortLine = shortRow ? shortRow->line : kNone;
  if (joined && joined->line <= std::min(surplusLine, shortLine)) {
    const std::string with = joined->lastLine == joined->line + 1
                                 ? core::Sprintf("row %d", joined->lastLine)
                                 : core::Sprintf("rows %d to %d", joined->line + 1, joined->lastLine);
    return core::Fail(
        core::Errorf("row %d has %d cells, fewer than the %d of the header (row 1), and would be joined "
                     "with %s",
                     joined->line, joined->cells, joined->columns, with));
  }
  if (surplus && surplusLine <= shortLine) {
    return core::Fail(core::Errorf("row %d has %d cells, more than the %d of the header (row 1)", surplus->line,
                                   surplus->cells, surplus->columns));
  }
  if (shortRow) {
    return core::Fail(core::Errorf("row %d has %d cells, fewer than the %d of the header (row 1)", shortRow->line,
                                   shortRow->cells, shortRow->columns));
  }
  return {};
}

// ReadCSVCells, with the line each row after the header starts on in `lines` when given.
core::Result<CSVCells> ReadCSVCellsAt(std::string_view input, const TableOptions& options, CSVRecordLines* lines) {
  auto text = AsUTF8OrWindows1252(input);
  if (!text) return core::Fail(text.error());
  std::optional<CSVSurplus> surplus;
  std::optional<CSVShortRow> shortRow;
  std::optional<CSVJoinedRows> joined;
  const bool refuse = options.refuseUnevenRows;
  const std::string repaired = PreProcessCSV(*text, {.surplus = refuse ? &surplus : nullptr,
                                                     .shortRow = refuse ? &shortRow : nullptr,
                                                     .joined = refuse ? &joined : nullptr,
                                                     .lines = lines,
                                                     .apostrophes = options.apostrophes});
  if (auto even = RefuseUnevenRow(surplus, shortRow, joined); !even) return core::Fail(even.error());
  auto rows = ReadCSVTextRows(repaired, FirstLineOf(repaired), options, input.size());
  if (!rows) return core::Fail(rows.error());
  return CSVCells{std::move(*text), std::move(*rows)};
}

}  // namespace

core::Result<CSVCells> ReadCSVCells(std::string_view input, const TableOptions& options) {
  return ReadCSVCellsAt(input, options, nullptr);
}

core::Status ReadCSVInto(MutView target, std::string_view input, const TagKeys& keys, const TableOptions& options) {
  CSVRecordLines lines;
  auto cells = ReadCSVCellsAt(input, options, options.recordRows != nullptr ? &lines : nullptr);
  if (!cells) return core::Fail(cells.error());
  const std::size_t before = options.recordRows != nullptr ? options.recordRows->size() : 0;
  if (auto read = ReadRowsInto(target, cells->rows, keys, options, input.size()); !read) return read;
  // The rows of the repaired text, counted from 1, become the lines their records start on.
  if (options.recordRows != nullptr) {
    for (std::size_t i = before; i < options.recordRows->size(); ++i) {
      std::size_t& row = (*options.recordRows)[i];
      if (row >= 2 && row - 2 < lines.size()) row = lines[row - 2];
    }
  }
  return {};
}

core::Result<std::vector<std::string>> ReadCSVHeaderNames(std::string_view input) {
  // The whole input decides its encoding, as it does for ReadCSVInto; the check reads, the
  // conversion takes what is read only. UTF-16 has its line ends in its own code units.
  const std::size_t sourceBytes = input.size();
  std::string decoded;
  if (HasUTF16ByteOrderMark(input)) {
    auto text = FromUTF16(input);
    if (!text) return core::Fail(text.error());
    decoded = std::move(*text);
    input = decoded;
  }
  const auto asText = [&](std::string_view part) {
    return !decoded.empty() || FirstInvalidUTF8Line(input) == 0 ? std::string(part) : FromWindows1252(part);
  };
  // A blank first line gives the separator and the repair, and the rows after it the header: then
  // the header is what the reading of the whole text makes of it.
  const bool blankFirstLine = core::TrimSpace(WithoutByteOrderMarks(FirstLineOf(input))).empty();
  const std::string repaired = PreProcessCSV(asText(blankFirstLine ? input : FirstLineOf(input)));
  const std::string_view read = blankFirstLine ? std::string_view(repaired) : FirstLineOf(repaired);
  auto rows = ReadCSVRows(WithoutByteOrderMarks(read), SeparatorOf(FirstLineOf(repaired)), sourceBytes);
  if (!rows) return core::Fail(rows.error());
  return HeaderNames(CSVTable(*rows), TableSource::CSV);
}

}  // namespace dz::recordio
