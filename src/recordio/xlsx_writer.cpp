#include "recordio/xlsx_writer.h"

#include <span>

#include "core/console.h"
#include "core/fmt.h"
#include "core/unicode.h"
#include "recordio/table_columns.h"
#include "recordio/text_encoding.h"
#include "recordio/xlsx_escapes.h"
#include "recordio/zip_writer.h"

namespace dz::recordio {
namespace {

// Deflate's fastest level: a sheet of text cells repeats its markup so much that the higher levels
// shrink it little more, at several times the cost.
constexpr int kCompressionLevel = 1;
// Rows and columns a sheet holds.
constexpr std::size_t kMaxRows = 1'048'576;
constexpr std::size_t kMaxColumns = 16'384;
// The most characters (UTF-16 units) a workbook cell holds.
constexpr std::size_t kMaxCellCharacters = 32'767;
// Sheet markup is handed to the compressor in blocks of about this size.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
// The index of the style with the Text number format in the styles part.
constexpr std::string_view kTextStyle = "1";
// The width a column with a style of its own is given: a spreadsheet's default width.
constexpr std::string_view kColumnWidth = "9.140625";

#define DZ_XML_HEAD "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
#define DZ_MAIN_NS "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
#define DZ_REL_NS "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
#define DZ_PACKAGE_REL_NS "http://schemas.openxmlformats.org/package/2006/relationships"
#define DZ_REL_NS_ROOT "http://schemas.openxmlformats.org/officeDocument/2006"
#define DZ_CUSTOM_PART "docProps/custom.xml"

// A part of the workbook around the sheet.
struct FixedPart {
  std::string_view name;
  std::string_view body;
};

// The content types and the package's relationships, each split where a workbook with custom
// document properties names their part.
constexpr std::string_view kContentTypesHead = DZ_XML_HEAD
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
constexpr std::string_view kCustomContentType =
    "<Override PartName=\"/" DZ_CUSTOM_PART
    "\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.custom-properties+xml\"/>";
constexpr std::string_view kContentTypesTail = "</Types>";
constexpr std::string_view kPackageRelsHead =
    DZ_XML_HEAD "<Relationships xmlns=\"" DZ_PACKAGE_REL_NS
                "\">"
                "<Relationship Id=\"rId1\" Type=\"" DZ_REL_NS "/officeDocument\" Target=\"xl/workbook.xml\"/>";
constexpr std::string_view kCustomRel =
    "<Relationship Id=\"rId2\" Type=\"" DZ_REL_NS "/custom-properties\" Target=\"" DZ_CUSTOM_PART "\"/>";
constexpr std::string_view kPackageRelsTail = "</Relationships>";
// The custom document properties part.
constexpr std::string_view kCustomPart = DZ_CUSTOM_PART;
// The start and end of the custom document properties part, and the start of one text property.
constexpr std::string_view kCustomHead = DZ_XML_HEAD
    "<Properties xmlns=\"" DZ_REL_NS_ROOT "/custom-properties\" xmlns:vt=\"" DZ_REL_NS_ROOT "/docPropsVTypes\">";
constexpr std::string_view kCustomTail = "</Properties>";
constexpr std::string_view kPropertyHead = "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"";

// The parts of the workbook after the package's own, which do not depend on the records.
constexpr FixedPart kFixedParts[] = {
    {"xl/workbook.xml", DZ_XML_HEAD "<workbook xmlns=\"" DZ_MAIN_NS "\" xmlns:r=\"" DZ_REL_NS "\">"
                                    "<bookViews><workbookView activeTab=\"0\"/></bookViews>"
                                    "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
    {"xl/_rels/workbook.xml.rels",
     DZ_XML_HEAD "<Relationships xmlns=\"" DZ_PACKAGE_REL_NS "\">"
                 "<Relationship Id=\"rId1\" Type=\"" DZ_REL_NS "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                 "<Relationship Id=\"rId2\" Type=\"" DZ_REL_NS "/styles\" Target=\"styles.xml\"/>"
                 "</Relationships>"},
    {"xl/styles.xml", DZ_XML_HEAD
     "<styleSheet xmlns=\"" DZ_MAIN_NS "\">"
     "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
     "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
     "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
     "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
     "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
     // Style 0 is General; style 1 the Text number format ("@", built-in format 49).
     "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
     "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"
     "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
     "</styleSheet>"},
};

// The start of the sheet up to its dimension's last cell.
constexpr std::string_view kSheetHead =
    DZ_XML_HEAD "<worksheet xmlns=\"" DZ_MAIN_NS "\" xmlns:r=\"" DZ_REL_NS "\"><dimension ref=\"A1:";

#undef DZ_XML_HEAD
#undef DZ_MAIN_NS
#undef DZ_REL_NS
#undef DZ_PACKAGE_REL_NS
#undef DZ_REL_NS_ROOT
#undef DZ_CUSTOM_PART

// The letters of a column from 0 ("A", "Z", "AA").
std::string ColumnLetters(std::size_t column) {
  std::string letters;
  for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

// The number of UTF-16 units of valid UTF-8 text: one per character, two beyond U+FFFF.
std::size_t UTF16Length(std::string_view text) {
  std::size_t units = 0;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;
  }
  return units;
}

// The text with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string ValidUTF8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t size = 0;
    core::AppendRune(out, core::DecodeRune(text.substr(at), size));
    at += size;
  }
  return out;
}

// Appends text as XML character data; a carriage return goes as a reference, which XML readers
// keep, where a raw one would reach them as a line feed.
void AppendXmlText(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        out += c;
    }
  }
}

// Appends text as an XML attribute value in double quotes, without the quotes.
void AppendXmlAttribute(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (c == '"') {
      out += "&quot;";
    } else {
      AppendXmlText(out, std::string_view(&c, 1));
    }
  }
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Writes the sheet's markup, cell by cell, into the archive; a text the sheet cannot hold fails,
// invalid UTF-8 is replaced with one warning line for the first cell that has it.
class SheetWriter {
 public:
  // A sheet of as many columns as `textColumns` has entries; those set hold texts.
  SheetWriter(ZipWriter& zip, std::vector<bool> textColumns) : zip_(zip), text_(std::move(textColumns)) {
    letters_.reserve(text_.size());
    for (std::size_t c = 0; c < text_.size(); ++c) letters_.push_back(ColumnLetters(c));
    xml_.reserve(kBlockBytes + kBlockBytes / 4);
  }

  // Starts the sheet with the dimension of `rows` rows (header included). The text columns carry
  // the Text number format, so that what is typed into them, also in new rows, stays text
  // ("01069" keeps its zero).
  void Begin(std::size_t rows) {
    xml_ += kSheetHead;
    xml_ += letters_.empty() ? std::string("A") : letters_.back();
    xml_ += std::to_string(rows);
    xml_ +=
        "\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
        "<sheetFormatPr defaultRowHeight=\"15\"/>";
    AppendTextColumns();
    xml_ += "<sheetData>";
  }

  // Starts row `row` (from 0).
  void BeginRow(std::size_t row) {
    rowNumber_ = std::to_string(row + 1);
    xml_ += "<row r=\"";
    xml_ += rowNumber_;
    xml_ += "\">";
  }

  // Writes `text` into column `col` of the current row; an empty text leaves the cell out, so that
  // it reads as empty, not as an empty text. `record` (from 1, 0 for the header) and `column` name
  // the cell in errors.
  core::Status Cell(std::size_t col, std::string_view text, std::size_t record, std::string_view column) {
    if (text.empty()) return {};
    std::string valid;
    if (FirstInvalidUTF8Line(text) != 0) {
      if (!warned_) {
        core::console::Warnf("xlsx: invalid UTF-8 in record %d, column %s replaced by U+FFFD", record, column);
        warned_ = true;
      }
      valid = ValidUTF8(text);
      text = valid;
    }
    if (const std::size_t length = UTF16Length(text); length > kMaxCellCharacters) {
      return core::Fail(
          core::Errorf("xlsx: record %d, column %s: text of %d characters is longer than a cell holds (%d)", record,
                       column, length, kMaxCellCharacters));
    }
    xml_ += "<c r=\"";
    xml_ += letters_[col];
    xml_ += rowNumber_;
    if (text_[col]) {
      xml_ += "\" s=\"";
      xml_ += kTextStyle;
    }
    xml_ += "\" t=\"inlineStr\"><is><t";
    if (IsXmlSpace(text.front()) || IsXmlSpace(text.back())) xml_ += " xml:space=\"preserve\"";
    xml_ += '>';
    escaped_.clear();
    AppendXLSXEscaped(escaped_, text);
    AppendXmlText(xml_, escaped_);
    xml_ += "</t></is></c>";
    return {};
  }

  // Ends the current row; hands a full block to the archive.
  core::Status EndRow() {
    xml_ += "</row>";
    return xml_.size() >= kBlockBytes ? Flush() : core::Status{};
  }

  // Ends the sheet.
  core::Status End() {
    xml_ +=
        "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
        "footer=\"0.3\"/></worksheet>";
    return Flush();
  }

 private:
  core::Status Flush() {
    auto st = zip_.Write(xml_);
    xml_.clear();
    return st;
  }

  // Appends the column styles: one entry per run of adjacent text columns, none without any.
  void AppendTextColumns() {
    bool any = false;
    for (std::size_t c = 0; c < text_.size();) {
      if (!text_[c]) {
        ++c;
        continue;
      }
      std::size_t last = c;
      while (last + 1 < text_.size() && text_[last + 1]) ++last;
      if (!any) xml_ += "<cols>";
      any = true;
      xml_ += "<col min=\"";
      xml_ += std::to_string(c + 1);
      xml_ += "\" max=\"";
      xml_ += std::to_string(last + 1);
      xml_ += "\" width=\"";
      xml_ += kColumnWidth;
      xml_ += "\" style=\"";
      xml_ += kTextStyle;
      xml_ += "\"/>";
      c = last + 1;
    }
    if (any) xml_ += "</cols>";
  }

  ZipWriter& zip_;
  std::vector<bool> text_;
  std::vector<std::string> letters_;
  std::string rowNumber_;
  std::string xml_;
  std::string escaped_;
  bool warned_ = false;
};

// Whether `column` of a list of `record`s holds a text member (a text, or an optional one).
bool IsTextColumn(const TypeInfo* record, const FieldPath& column) {
  const Member* member = record == nullptr ? nullptr : MemberAtPath(*record, column.Path);
  if (member == nullptr) return false;
  const TypeInfo* type = &member->type();
  if (type->kind == Kind::Optional) type = &type->element();
  return type->kind == Kind::String;
}

// Writes the header and the rows of the sheet.
core::Status WriteSheet(ZipWriter& zip, const TableLayout& layout) {
  const std::size_t rows = layout.Rows();
  if (rows > kMaxRows - 1) {
    return core::Fail(core::Errorf("xlsx: %d records are more than a sheet holds (%d)", rows, kMaxRows - 1));
  }
  if (layout.columns.size() > kMaxColumns) {
    return core::Fail(
        core::Errorf("xlsx: %d columns are more than a sheet holds (%d)", layout.columns.size(), kMaxColumns));
  }
  if (auto st = zip.Begin("xl/worksheets/sheet1.xml"); !st) return st;
  const TypeInfo* record = ListRecordType(*layout.list.type);
  std::vector<bool> textColumns;
  textColumns.reserve(layout.columns.size());
  for (const FieldPath& column : layout.columns) textColumns.push_back(IsTextColumn(record, column));
  SheetWriter sheet(zip, std::move(textColumns));
  sheet.Begin(rows + 1);
  sheet.BeginRow(0);
  for (std::size_t c = 0; c < layout.columns.size(); ++c) {
    const std::string& label = layout.columns[c].Tag;
    if (auto st = sheet.Cell(c, label, 0, label); !st) return st;
  }
  if (auto st = sheet.EndRow(); !st) return st;
  std::string cell;
  for (std::size_t r = 0; r < rows; ++r) {
    const ConstView record = layout.Record(r);
    sheet.BeginRow(r + 1);
    for (std::size_t c = 0; c < layout.columns.size(); ++c) {
      cell.clear();
      appendRowValue(cell, record, layout.columns[c]);
      if (auto st = sheet.Cell(c, cell, r + 1, layout.columns[c].Tag); !st) return st;
    }
    if (auto st = sheet.EndRow(); !st) return st;
  }
  return sheet.End();
}

// Writes the custom document properties part with `properties` (text properties).
core::Status WriteCustomProperties(ZipWriter& zip, const std::vector<WorkbookProperty>& properties) {
  std::string xml(kCustomHead);
  // Property identifiers start at 2, as the format asks.
  int pid = 2;
  for (const WorkbookProperty& property : properties) {
    xml += kPropertyHead;
    xml += std::to_string(pid++);
    xml += "\" name=\"";
    AppendXmlAttribute(xml, property.Name);
    xml += "\"><vt:lpwstr>";
    AppendXmlText(xml, ValidUTF8(property.Value));
    xml += "</vt:lpwstr></property>";
  }
  xml += kCustomTail;
  return zip.Write(xml);
}

}  // namespace

core::Result<std::string> ToXLSX(ConstView data, const TagKeys& keys, EmptyTable empty,
                                 const WorkbookProperties& properties) {
  auto layout = LayoutTable(data, keys, empty);
  if (!layout) return core::Fail(layout.error());
  ZipWriter zip(kCompressionLevel);
  const bool custom = static_cast<bool>(properties);
  const std::string contentTypes =
      std::string(kContentTypesHead).append(custom ? kCustomContentType : "").append(kContentTypesTail);
  const std::string packageRels =
      std::string(kPackageRelsHead).append(custom ? kCustomRel : "").append(kPackageRelsTail);
  const FixedPart packageParts[] = {{"[Content_Types].xml", contentTypes}, {"_rels/.rels", packageRels}};
  for (const auto& parts : {std::span<const FixedPart>(packageParts), std::span<const FixedPart>(kFixedParts)}) {
    for (const FixedPart& part : parts) {
      if (auto st = zip.Begin(part.name); !st) return core::Fail(st.error());
      if (auto st = zip.Write(part.body); !st) return core::Fail(st.error());
    }
  }
  if (auto st = WriteSheet(zip, *layout); !st) return core::Fail(st.error());
  if (custom) {
    // The properties come last, made from every part before them.
    if (auto st = zip.Begin(kCustomPart); !st) return core::Fail(st.error());
    if (auto st = WriteCustomProperties(zip, properties(zip.Written())); !st) return core::Fail(st.error());
  }
  return zip.Finish();
}

}  // namespace dz::recordio
