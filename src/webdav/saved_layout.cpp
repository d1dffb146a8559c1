#include "webdav/saved_layout.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/unicode.h"
#include "recordio/table_reader.h"
#include "recordio/text_encoding.h"
#include "recordio/xlsx_rows.h"
#include "webdav/office_import.h"

namespace dz::webdav {

namespace {

using recordio::CellTable;
using recordio::TableSource;

// What a table's layout is compared by: its column names, sorted, without empty ones, and whether
// a row below the header is blank.
struct Layout {
  std::vector<std::string> columns;
  bool blankRows = false;

  bool operator==(const Layout&) const = default;
};

bool IsBlankCell(std::string_view text) { return core::TrimSpace(text).empty(); }

// Whether row `r` of `table` holds no cell with more than white space.
bool IsBlankRow(const CellTable& table, std::size_t r) {
  for (std::size_t i = 0; i < table.CellCount(r); ++i) {
    if (!IsBlankCell(table.Text(r, i))) return false;
  }
  return true;
}

// The layout of `table`, read from `source`; a row its source holds but the table left out (a
// workbook keeps no row without cells) is blank.
Layout LayoutOf(const CellTable& table, TableSource source) {
  Layout layout;
  layout.columns = recordio::HeaderNames(table, source);
  std::erase(layout.columns, std::string());
  std::ranges::sort(layout.columns);
  for (std::size_t r = 0; r < table.Rows() && !layout.blankRows; ++r) {
    layout.blankRows = table.Position(r) != r || (r > 0 && IsBlankRow(table, r));
  }
  return layout;
}

// The layout of table bytes in `format` ("csv" or "xlsx"), when their rows can be told.
std::optional<Layout> LayoutOfBytes(std::string_view format, std::string_view bytes) {
  if (format == "xlsx") {
    auto sheet = recordio::ReadXLSXSheet(bytes);
    if (!sheet) return std::nullopt;
    return LayoutOf(*sheet, TableSource::XLSX);
  }
  auto text = recordio::AsUTF8OrWindows1252(bytes);
  if (!text) return std::nullopt;
  auto rows = OfficeImportRows(recordio::WithoutByteOrderMarks(*text));
  if (!rows) return std::nullopt;
  return LayoutOf(recordio::CSVTable(*rows), TableSource::CSV);
}

}  // namespace

bool LaidOutAsWritten(std::string_view format, std::string_view bytes, std::string_view written) {
  if (format != "csv" && format != "xlsx") return true;
  const std::optional<Layout> saved = LayoutOfBytes(format, bytes);
  const std::optional<Layout> ours = LayoutOfBytes(format, written);
  return saved && ours && *saved == *ours;
}

}  // namespace dz::webdav
