/*
 * Writes records as CSV with a fixed ";" separator. ToCSVWriter lays the table out through
 * LayoutTable, writes a header line of column tags, then one line per record. Every cell is
 * appended raw to `out` and then quoted in place by QuoteTail when NeedsQuotes asks for it. ToCSV
 * runs the writer on a fresh string with no spill.
 */
#include "recordio/csv_writer.h"

#include "core/unicode.h"
#include "recordio/buffer_reserve.h"
#include "recordio/table_columns.h"

namespace dz::recordio {
namespace {

bool NeedsQuotes(std::string_view field, char separator, CSVQuoting quoting) {
  // An empty field is left bare, so it reads back as an empty cell between two separators.
  if (field.empty()) return false;
  // A leading apostrophe could open a quoted section for a reader that takes apostrophes for
  // quotes as well, as the repair of loose CSV does ('a' would lose its apostrophes).
  if (field == "\\." || field.front() == '\'') return true;
  const bool anySeparator = quoting == CSVQuoting::AnySeparator;
  for (char c : field) {
    if (c == '\n' || c == '\r' || c == '"' || c == separator) return true;
    if (anySeparator && (c == ',' || c == '\t' || c == ';')) return true;
  }
  std::size_t size = 0;
  // Only the first rune is decoded. A field that opens with white space, ASCII or not, is quoted
  // so that a reader that drops leading space, as ReadCSVRows does, keeps it.
  return core::IsSpace(core::DecodeRune(field, size));
}

// Quotes the field that starts at `start` in `out` when it needs quotes.
void QuoteTail(std::string& out, std::size_t start, char separator, CSVQuoting quoting) {
  if (!NeedsQuotes(std::string_view(out).substr(start), separator, quoting)) return;
  // The tail is copied before `out` is cut back, because it is rewritten in place; e.g. with start
  // 2, a;x"y becomes a;"x""y".
  const std::string field = out.substr(start);
  out.resize(start);
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

constexpr char kSeparator = ';';

}  // namespace

void AppendCSVField(std::string& out, std::string_view field, char separator, CSVQuoting quoting) {
  const std::size_t start = out.size();
  out += field;
  QuoteTail(out, start, separator, quoting);
}

core::Status ToCSVWriter(ConstView data, std::string& out, const TagKeys& keys, EmptyTable empty, TextSpill* spill,
                         CSVQuoting quoting) {
  auto layout = LayoutTable(data, keys, empty);
  if (!layout) return core::Fail(layout.error());
  for (std::size_t c = 0; c < layout->columns.size(); ++c) {
    if (c > 0) out += kSeparator;
    AppendCSVField(out, layout->columns[c].Tag, kSeparator, quoting);
  }
  out += '\n';
  const std::size_t rows = layout->Rows();
  const std::size_t firstRow = out.size();
  for (std::size_t r = 0; r < rows; ++r) {
    // From the second row on, the bytes of the first row serve as the per-row estimate given to
    // ReserveForItems for all rows; this happens only without a spill.
    if (r == 1 && spill == nullptr) ReserveForItems(out, out.size() - firstRow, rows);
    const ConstView record = layout->Record(r);
    for (std::size_t c = 0; c < layout->columns.size(); ++c) {
      if (c > 0) out += kSeparator;
      const std::size_t start = out.size();
      appendRowValue(out, record, layout->columns[c]);
      QuoteTail(out, start, kSeparator, quoting);
    }
    out += '\n';
    if (spill != nullptr) {
      // A failing offer stops the writing, and its status is returned.
      if (auto st = spill->Offer(out); !st) return st;
    }
  }
  return {};
}

core::Result<std::string> ToCSV(ConstView data, const TagKeys& keys, EmptyTable empty, CSVQuoting quoting) {
  std::string out;
  if (auto st = ToCSVWriter(data, out, keys, empty, nullptr, quoting); !st) return core::Fail(st.error());
  return out;
}

}  // namespace dz::recordio
