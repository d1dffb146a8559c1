#include "recordio/csv_rows.h"

#include "core/fmt.h"
#include "core/unicode.h"
#include "recordio/table_limits.h"

namespace dz::recordio {

namespace {

constexpr std::string_view kBareQuote = "bare \" in non-quoted-field";
constexpr std::string_view kQuote = "extraneous or missing \" in quoted-field";

core::Error ParseError(int startLine, int line, int column, std::string_view what) {
  if (startLine != line) {
    return core::Errorf("record on line %d; parse error on line %d, column %d: %s", startLine, line, column, what);
  }
  return core::Errorf("parse error on line %d, column %d: %s", line, column, what);
}

// Walks the input line by line; each line keeps its LF (CR LF folded to LF), the last one
// may lack it.
class LineSource {
 public:
  explicit LineSource(std::string_view input) : rest_(input) {}

  // Gives the next line, or false at the end.
  bool Next(std::string& line) {
    if (rest_.empty()) return false;
    const std::size_t end = rest_.find('\n');
    if (end == std::string_view::npos) {
      line.assign(rest_);
      rest_ = {};
      if (!line.empty() && line.back() == '\r') line.pop_back();
    } else {
      line.assign(rest_.substr(0, end + 1));
      rest_.remove_prefix(end + 1);
      if (line.size() >= 2 && line[line.size() - 2] == '\r') {
        line.erase(line.size() - 2, 1);
      }
    }
    ++number_;
    return true;
  }

  // Number of the line last given, counted from 1.
  int Number() const { return number_; }
  // Whether all input has been given out.
  bool AtEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
  int number_ = 0;
};

std::size_t LineEndLength(std::string_view s) { return !s.empty() && s.back() == '\n' ? 1 : 0; }

// Length of the leading white space of `s` in bytes.
std::size_t LeadingSpace(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b < 0x80) {
      if (b != ' ' && (b < '\t' || b > '\r')) break;
      ++pos;
      continue;
    }
    std::size_t size = 0;
    const char32_t r = core::DecodeRune(s.substr(pos), size);
    if (!core::IsSpace(r)) break;
    pos += size;
  }
  return pos;
}

}  // namespace

core::Result<std::vector<CSVRow>> ReadCSVRows(std::string_view input, char separator, std::size_t sourceBytes,
                                              const BuildLimit& limit) {
  std::vector<CSVRow> rows;
  LineSource source(input);
  std::string lineBuf;
  std::size_t width = 0;
  // What the cells take in memory; with the room of the row list, it is counted against the cap of
  // a table reading of this input.
  std::size_t bytes = 0;
  const CellBudget budget = CellBudget::For(sourceBytes != 0 ? sourceBytes : input.size(), limit);
  while (true) {
    // Skip empty lines.
    bool have = false;
    while (source.Next(lineBuf)) {
      if (lineBuf.size() != LineEndLength(lineBuf)) {
        have = true;
        break;
      }
    }
    if (!have) break;

    const int recordLine = source.Number();
    int lineNo = recordLine;
    int col = 1;
    std::string_view line = lineBuf;
    CSVRow row;
    std::string field;
    bool done = false;
    while (!done) {
      const std::size_t space = LeadingSpace(line);
      if (space == line.size()) col -= static_cast<int>(LineEndLength(line));
      line.remove_prefix(space);
      col += static_cast<int>(space);
      if (line.empty() || line.front() != '"') {
        // One pass finds the end of the cell and any quote inside it.
        std::size_t sep = std::string_view::npos;
        std::size_t quote = std::string_view::npos;
        for (std::size_t i = 0; i < line.size(); ++i) {
          if (line[i] == separator) {
            sep = i;
            break;
          }
          if (line[i] == '"' && quote == std::string_view::npos) quote = i;
        }
        std::string_view cell =
            sep == std::string_view::npos ? line.substr(0, line.size() - LineEndLength(line)) : line.substr(0, sep);
        if (quote != std::string_view::npos && quote < cell.size()) {
          return core::Fail(ParseError(recordLine, source.Number(), col + static_cast<int>(quote), kBareQuote));
        }
        row.emplace_back(cell);
        if (sep == std::string_view::npos) break;
        line.remove_prefix(sep + 1);
        col += static_cast<int>(sep + 1);
        continue;
      }
      // Quoted cell.
      line.remove_prefix(1);
      col += 1;
      field.clear();
      std::string nextLineBuf;
      while (true) {
        const std::size_t q = line.find('"');
        if (q != std::string_view::npos) {
          field.append(line.substr(0, q));
          line.remove_prefix(q + 1);
          col += static_cast<int>(q + 1);
          if (!line.empty() && line.front() == '"') {
            field.push_back('"');
            line.remove_prefix(1);
            col += 1;
          } else if (!line.empty() && line.front() == separator) {
            line.remove_prefix(1);
            col += 1;
            row.push_back(field);
            break;
          } else if (line.size() == LineEndLength(line)) {
            row.push_back(field);
            done = true;
            break;
          } else {
            return core::Fail(ParseError(recordLine, source.Number(), col - 1, kQuote));
          }
        } else if (!line.empty()) {
          field.append(line);
          col += static_cast<int>(line.size());
          if (!source.Next(nextLineBuf)) {
            // The quoted cell runs to the end of the input.
            return core::Fail(ParseError(recordLine, lineNo, col, kQuote));
          }
          lineBuf.swap(nextLineBuf);
          line = lineBuf;
          ++lineNo;
          col = 1;
        } else {
          return core::Fail(ParseError(recordLine, lineNo, col, kQuote));
        }
      }
    }
    if (width == 0) {
      width = row.size();
    } else if (row.size() != width) {
      return core::Fail(core::Errorf("record on line %d: wrong number of fields", recordLine));
    }
    if (rows.size() == kMaxTableRows) return core::Fail(TooManyRowsError());
    bytes += row.size() * sizeof(std::string);
    for (const std::string& cell : row) bytes += cell.size();
    if (!GrowWithin(rows, bytes, budget.maxBytes))
      return core::Fail(budget.Error(bytes + rows.capacity() * sizeof(CSVRow)));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace dz::recordio
