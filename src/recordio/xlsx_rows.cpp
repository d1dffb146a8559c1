/*
 * Reads the first worksheet of an XLSX workbook into a Sheet that later fills record fields.
 * ReadXLSXSheet opens the archive and finds the part paths and date system through LocateParts. It
 * then loads the shared strings and maps cell styles to date formats. Finally it streams the sheet
 * part, turning each cell that has a value into text passed to Sheet::Add. Sheet keeps each row as
 * an entry pointing at its first cell in one flat cell list, with all cell text in one string, and
 * Sheet::Set converts a stored cell, rendering date serials through their format. One CellBudget,
 * derived from the workbook's size, caps shared strings, cells and per-cell text.
 */
#include "recordio/xlsx_rows.h"

#include <string>
#include <unordered_map>

#include "core/fmt.h"
#include "recordio/cell.h"
#include "recordio/number_text.h"
#include "recordio/xlsx_dates.h"
#include "recordio/xlsx_escapes.h"
#include "recordio/xlsx_parts.h"

namespace dz::recordio {

namespace {

// Resolves a relationship target against the xl/ folder.
std::string PartPath(std::string_view target) {
  if (!target.empty() && target.front() == '/') return std::string(target.substr(1));
  return "xl/" + std::string(target);
}

// Zero-based column of a cell reference like "AB12", or -1 when it has none.
long ColumnOf(std::string_view ref) {
  long col = 0;
  std::size_t i = 0;
  // Reads the letters as bijective base 26 over uppercase letters and stops at the first digit:
  // "A" is 0, "Z" is 25, "AA" is 26 and "AB12" is 27.
  for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) {
    col = col * 26 + (ref[i] - 'A' + 1);
    if (col > 1'000'000) return -1;
  }
  return i == 0 ? -1 : col - 1;
}

// Reads a positive decimal number, or -1.
long Number(std::string_view s) {
  // At most nine digits keep the value below 1,000,000,000, within any long; signs, spaces and the
  // empty text give -1.
  if (s.empty() || s.size() > 9) return -1;
  long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Where the parts of a workbook are, and how it counts dates.
struct WorkbookParts {
  std::string sheet;
  std::string sharedStrings = "xl/sharedStrings.xml";
  std::string styles = "xl/styles.xml";
  bool date1904 = false;
};

// Finds the parts of the first sheet, the shared strings and the styles through the workbook
// relations, and reads the date system of the workbook.
core::Result<WorkbookParts> LocateParts(zip_t* zip) {
  WorkbookParts parts;
  std::string firstSheetRel;
  PartParser workbook;
  workbook.onStart = [&](std::string_view el, const XML_Char** attrs) {
    // Only the first sheet element counts; its relationship id is resolved through the
    // relationships part below.
    if (el == "sheet" && firstSheetRel.empty()) firstSheetRel = Attribute(attrs, "id");
    if (el == "workbookPr") {
      const std::string_view date1904 = Attribute(attrs, "date1904");
      parts.date1904 = date1904 == "1" || date1904 == "true";
    }
  };
  if (auto st = workbook.Parse(zip, "xl/workbook.xml"); !st) return core::Fail(st.error());

  PartParser rels;
  rels.onStart = [&](std::string_view el, const XML_Char** attrs) {
    if (el != "Relationship") return;
    const std::string_view type = Attribute(attrs, "Type");
    if (Attribute(attrs, "Id") == firstSheetRel) parts.sheet = PartPath(Attribute(attrs, "Target"));
    if (type.ends_with("/sharedStrings")) parts.sharedStrings = PartPath(Attribute(attrs, "Target"));
    if (type.ends_with("/styles")) parts.styles = PartPath(Attribute(attrs, "Target"));
  };
  if (zip_name_locate(zip, "xl/_rels/workbook.xml.rels", 0) >= 0) {
    if (auto st = rels.Parse(zip, "xl/_rels/workbook.xml.rels"); !st) return core::Fail(st.error());
  }
  if (parts.sheet.empty()) parts.sheet = "xl/worksheets/sheet1.xml";
  return parts;
}

// The most cell styles a workbook may have; spreadsheet programs allow some 64,000.
constexpr std::size_t kMaxStyles = 65'536;
// Cell styles that show no date.
constexpr std::uint16_t kNoDate = 0xFFFF;

// For each cell style (the index a cell's "s" names), the index of its date format in
// `dateFormats`, or kNoDate. Workbooks without styles have none.
core::Result<std::vector<std::uint16_t>> ReadDateStyles(zip_t* zip, const std::string& name,
                                                        std::vector<std::string>& dateFormats) {
  std::vector<std::uint16_t> styles;
  if (zip_name_locate(zip, name.c_str(), 0) < 0) return styles;
  std::unordered_map<long, std::uint16_t> dateFormatOfId;
  const auto dateFormat = [&](long id, std::string_view code) {
    if (dateFormats.size() >= kNoDate) return;
    dateFormatOfId[id] = static_cast<std::uint16_t>(dateFormats.size());
    dateFormats.emplace_back(code);
  };
  // Built-ins go in first, so an xf naming id 14 without any numFmt still shows a date; a custom
  // numFmt with the same id replaces the mapping, or removes it when it shows no date.
  for (const int id : {14, 15, 16, 17, 18, 19, 20, 21, 22, 45, 46, 47}) dateFormat(id, BuiltInDateFormat(id));
  bool inCellStyles = false;
  PartParser parser;
  parser.onStart = [&](std::string_view el, const XML_Char** attrs) {
    if (el == "numFmt") {
      const std::string_view code = Attribute(attrs, "formatCode");
      const long id = Number(Attribute(attrs, "numFmtId"));
      if (id >= 0 && dateFormatOfId.size() < kMaxStyles) {
        if (IsDateFormatCode(code)) {
          dateFormat(id, code);
        } else {
          dateFormatOfId.erase(id);
        }
      }
    } else if (el == "cellXfs") {
      // Only xf elements inside cellXfs are cell styles; their order gives the index that a cell's
      // "s" names, and those in cellStyleXfs are skipped.
      inCellStyles = true;
    } else if (el == "xf" && inCellStyles && styles.size() < kMaxStyles) {
      const auto format = dateFormatOfId.find(Number(Attribute(attrs, "numFmtId")));
      styles.push_back(format == dateFormatOfId.end() ? kNoDate : format->second);
    }
  };
  parser.onEnd = [&](std::string_view el) {
    if (el == "cellXfs") inCellStyles = false;
  };
  if (auto st = parser.Parse(zip, name); !st) return core::Fail(st.error());
  return styles;
}

// The shared strings of a workbook; `bytes` receives what they take in memory, which counts
// against the cap of the reading.
core::Result<std::vector<std::string>> ReadSharedStrings(zip_t* zip, const std::string& name, std::size_t& bytes,
                                                         const CellBudget& budget) {
  std::vector<std::string> strings;
  // The texts of the strings read so far; the list's room is counted with them.
  std::size_t texts = 0;
  bytes = 0;
  if (zip_name_locate(zip, name.c_str(), 0) < 0) return strings;
  bool inText = false;
  int phonetic = 0;
  PartParser parser;
  parser.onStart = [&](std::string_view el, const XML_Char**) {
    if (el == "si") {
      if (!strings.empty()) texts += strings.back().capacity();
      if (!GrowWithin(strings, texts, budget.maxBytes)) {
        return parser.Stop(budget.Error(texts + 2 * strings.capacity() * sizeof(std::string)));
      }
      strings.emplace_back();
    }
    if (el == "rPh") ++phonetic;
    // Outside rPh phonetic readings, every t of one si appends to the same string, so rich-text
    // runs join into one text.
    if (el == "t" && phonetic == 0) inText = true;
  };
  parser.onEnd = [&](std::string_view el) {
    if (el == "t") inText = false;
    if (el == "rPh") --phonetic;
  };
  parser.onText = [&](std::string_view text) {
    if (!inText || strings.empty()) return;
    // A growing text may hold twice its size.
    const std::size_t listBytes = strings.capacity() * sizeof(std::string);
    // Suppose finished texts take 1,000 bytes, the list has room for 10 strings of 32 bytes, and a
    // current string of 100 bytes receives 50 more. The check is then 1,000 + 320 + 300 = 1,620.
    const std::size_t wouldTake = texts + listBytes + 2 * (strings.back().size() + text.size());
    if (wouldTake > budget.maxBytes) {
      return parser.Stop(budget.Error(wouldTake));
    }
    strings.back().append(text);
  };
  if (auto st = parser.Parse(zip, name); !st) return core::Fail(st.error());
  if (!strings.empty()) texts += strings.back().capacity();
  bytes = texts + strings.capacity() * sizeof(std::string);
  // Escapes are decoded only after parsing, once per string, so an escape split across two text
  // callbacks is still recognised.
  for (std::string& text : strings) text = DecodeXLSXEscapes(std::move(text));
  return strings;
}

}  // namespace

std::size_t Sheet::CellCount(std::size_t r) const {
  // A row's cells run from its firstCell to the next row's firstCell, or to the end of cells_ for
  // the last row: with rows starting at 0 and 3 and 5 cells in all, row 1 has 2.
  const std::size_t end = r + 1 < rows_.size() ? rows_[r + 1].firstCell : cells_.size();
  return end - rows_[r].firstCell;
}

std::string_view Sheet::Text(std::size_t r, std::size_t i) const {
  const CellEntry& cell = Cell(r, i);
  return std::string_view(text_).substr(cell.textStart, cell.textSize);
}

core::Status Sheet::Set(MutView field, std::size_t r, std::size_t i) const {
  const CellEntry& cell = Cell(r, i);
  const std::string_view text = Text(r, i);
  switch (cell.value) {
    case SheetValue::Text:
      return Parse(field, text);
    case SheetValue::Number:
      return ParseNumber(field, text);
    case SheetValue::Date:
      break;
  }
  // Date cells fall through to here; text that is no float falls back to the number parser.
  const auto serial = ParseFloatText(text, 64);
  if (!serial) return ParseNumber(field, text);
  const auto when = TimeFromSerial(*serial, date1904);
  if (!when) return core::Fail(core::Errorf("invalid date format: '%s' - %w", text, when.error()));
  // The text the cell's format would show goes along with the time and the raw serial text. Date
  // cells always carry a real format index, since ReadXLSXSheet marks a cell Date only when its
  // style has one.
  return ParseDate(field, *when, FormatDateCell(*when, *serial, dateFormats[cell.format]), text);
}

core::Status Sheet::Add(std::size_t position, std::size_t column, SheetValue value, std::uint16_t format,
                        std::string_view text) {
  const bool newRow = rows_.empty() || rows_.back().position != position;
  // The header is the first row: the very first cell, or any later cell while only one row exists
  // and the cell still belongs to it.
  const bool header = rows_.empty() || (rows_.size() == 1 && !newRow);
  if (header) {
    // Columns only increase within a row, so the last header cell sets the width: header cells in
    // columns A to C give 3.
    headerWidth_ = column + 1;
  } else if (column >= headerWidth_) {
    // Data cells to the right of the header are dropped without error; a row with only such cells
    // gets no entry.
    return {};
  }
  if (newRow) {
    if (rows_.size() == kMaxTableRows) return core::Fail(TooManyRowsError());
    rows_.push_back(RowEntry{static_cast<std::uint32_t>(position), static_cast<std::uint32_t>(cells_.size())});
    bytes_ += sizeof(RowEntry);
  }
  bytes_ += sizeof(CellEntry) + text.size();
  if (bytes_ > budget_.maxBytes) return core::Fail(budget_.Error(bytes_));
  cells_.push_back(CellEntry{static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(text.size()),
                             static_cast<std::uint16_t>(column), format, value});
  text_ += text;
  return {};
}

core::Result<Sheet> ReadXLSXSheet(std::string_view workbook) {
  auto zip = OpenZip(workbook);
  if (!zip) return core::Fail(zip.error());

  auto parts = LocateParts(zip->get());
  if (!parts) return core::Fail(parts.error());
  // The workbook's compressed size bounds what its cells may take in memory.
  const CellBudget budget = CellBudget::For(workbook.size());
  std::size_t sharedBytes = 0;
  auto shared = ReadSharedStrings(zip->get(), parts->sharedStrings, sharedBytes, budget);
  if (!shared) return core::Fail(shared.error());
  Sheet sheet(budget, sharedBytes);
  sheet.date1904 = parts->date1904;
  auto styles = ReadDateStyles(zip->get(), parts->styles, sheet.dateFormats);
  if (!styles) return core::Fail(styles.error());

  // The row and column the next row or cell takes when it names none.
  std::size_t nextRow = 0;
  std::size_t nextCol = 0;
  bool inRow = false;
  std::string cellType;
  std::uint16_t dateFormat = kNoDate;
  std::string value;
  std::string inlineText;
  bool inValue = false;
  bool inInlineText = false;
  bool hasValue = false;

  PartParser parser;
  parser.onStart = [&](std::string_view el, const XML_Char** attrs) {
    if (el == "row") {
      const long r = Number(Attribute(attrs, "r")) - 1;
      // A reference behind the last row or beyond any sheet is ignored; rows without one still
      // count, up to the sheet's limit.
      if (r >= 0 && static_cast<std::size_t>(r) < kMaxTableRows && static_cast<std::size_t>(r) > nextRow) {
        nextRow = static_cast<std::size_t>(r);
      }
      if (nextRow >= kMaxTableRows) return parser.Stop(TooManyRowsError());
      inRow = true;
      nextCol = 0;
    } else if (el == "c") {
      const long c = ColumnOf(Attribute(attrs, "r"));
      // 16383 is the last column a sheet can have. A reference only moves the column forward, so
      // "A1" then "C1" give columns 0 and 2, and a following cell without r takes 3.
      if (c >= 0 && c <= 16383 && static_cast<std::size_t>(c) > nextCol) nextCol = static_cast<std::size_t>(c);
      cellType = Attribute(attrs, "t");
      const long style = Number(Attribute(attrs, "s"));
      // A missing or out-of-range style, or a workbook without styles, means the cell has no date
      // format.
      dateFormat = style >= 0 && static_cast<std::size_t>(style) < styles->size()
                       ? (*styles)[static_cast<std::size_t>(style)]
                       : kNoDate;
      value.clear();
      inlineText.clear();
      hasValue = false;
    } else if (el == "v") {
      inValue = true;
      hasValue = true;
    } else if (el == "t") {
      inInlineText = true;
      hasValue = true;
    }
  };
  parser.onEnd = [&](std::string_view el) {
    if (el == "v") inValue = false;
    if (el == "t") inInlineText = false;
    if (el == "row") {
      inRow = false;
      ++nextRow;
    }
    if (el != "c" || !inRow) return;
    // Each cell takes its column even when it has no value, so the next cell without r lands after
    // it.
    const std::size_t column = nextCol++;
    if (!hasValue || column > 16383) return;
    SheetValue kind = SheetValue::Text;
    std::string text;
    if (cellType == "s") {
      const long index = Number(value);
      if (index < 0 || static_cast<std::size_t>(index) >= shared->size()) {
        return parser.Stop(core::Errorf("invalid shared string index %q", value));
      }
      text = (*shared)[static_cast<std::size_t>(index)];
    } else if (cellType == "inlineStr") {
      text = DecodeXLSXEscapes(inlineText);
    } else if (cellType == "b") {
      text = value == "1" ? "TRUE" : "FALSE";
    } else if (cellType.empty() || cellType == "n") {
      // Plain numbers under a date style become Date cells and keep their serial text for
      // Sheet::Set.
      kind = dateFormat == kNoDate ? SheetValue::Number : SheetValue::Date;
      text = std::move(value);
      value.clear();
    } else {
      // Other types, such as "str" formula results and "e" errors, keep their raw value text.
      text = std::move(value);
      value.clear();
    }
    // Empty texts are never stored, so empty cells and missing values look the same.
    if (text.empty()) return;
    if (auto st = sheet.Add(nextRow, column, kind, dateFormat, text); !st) parser.Stop(st.error());
  };
  parser.onText = [&](std::string_view text) {
    if (inValue) value.append(text);
    if (inInlineText) inlineText.append(text);
    // Caps the text one cell gathers before Add sees it, since Add checks the budget only when a
    // cell is stored.
    if (value.size() + inlineText.size() > budget.maxBytes) parser.Stop(budget.Error(value.size() + inlineText.size()));
  };
  if (auto st = parser.Parse(zip->get(), parts->sheet); !st) return core::Fail(st.error());
  return sheet;
}

}  // namespace dz::recordio
