#include "recordio/xlsx_writer.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <xlsxwriter.h>

#include "core/console.h"
#include "core/fmt.h"
#include "core/unicode.h"
#include "recordio/table_columns.h"
#include "recordio/text_encoding.h"
#include "recordio/xlsx_escapes.h"

namespace dz::recordio {
namespace {

constexpr const char* kSheetName = "Sheet1";

core::Error XlsxError(std::string_view step, lxw_error err) {
  return core::Errorf("xlsx: %s: %s", step, std::string_view(lxw_strerror(err)));
}

// A temporary file that is removed when it goes out of scope.
class TempFile {
 public:
  TempFile() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "davezuz-xlsx-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd >= 0) {
      close(fd);
      path_ = std::move(pattern);
    }
  }
  ~TempFile() {
    if (!path_.empty()) std::remove(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

core::Result<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in.good() && !in.eof()) return core::Fail(core::Errorf("xlsx: reading the workbook %s failed", path));
  return std::move(bytes).str();
}

// The most characters (UTF-16 units) a workbook cell holds.
constexpr std::size_t kMaxCellCharacters = 32'767;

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

// Writes cells into the sheet; a text the sheet cannot hold fails, invalid UTF-8 is replaced with
// one warning line for the first cell that has it.
class SheetFiller {
 public:
  explicit SheetFiller(lxw_worksheet* sheet) : sheet_(sheet) {}

  // Writes `text` at (`row`, `col`); `record` (from 1, 0 for the header) and `column` name the cell in errors.
  core::Status Write(std::size_t row, std::size_t col, std::string_view text, std::size_t record,
                     std::string_view column) {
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
      return core::Fail(core::Errorf("xlsx: record %d, column %s: text of %d characters is longer than a cell holds (%d)",
                                     record, column, length, kMaxCellCharacters));
    }
    const std::string escaped = EscapeXLSXText(text);
    const lxw_error err = worksheet_write_string(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                                                 escaped.c_str(), nullptr);
    if (err != LXW_NO_ERROR) {
      return core::Fail(core::Errorf("xlsx: record %d, column %s: %s", record, column, std::string_view(lxw_strerror(err))));
    }
    return {};
  }

 private:
  lxw_worksheet* sheet_;
  bool warned_ = false;
};

// Writes the header and the rows into the sheet.
core::Status FillSheet(lxw_worksheet* sheet, const TableLayout& layout) {
  const std::size_t rows = layout.Rows();
  if (rows > LXW_ROW_MAX - 1) {
    return core::Fail(core::Errorf("xlsx: %d records are more than a sheet holds (%d)", rows, LXW_ROW_MAX - 1));
  }
  if (layout.columns.size() > LXW_COL_MAX) {
    return core::Fail(core::Errorf("xlsx: %d columns are more than a sheet holds (%d)", layout.columns.size(), LXW_COL_MAX));
  }
  SheetFiller filler(sheet);
  for (std::size_t c = 0; c < layout.columns.size(); ++c) {
    const std::string& label = layout.columns[c].Tag;
    if (auto st = filler.Write(0, c, label, 0, label); !st) return st;
  }
  std::string cell;
  for (std::size_t r = 0; r < rows; ++r) {
    const ConstView record = layout.Record(r);
    for (std::size_t c = 0; c < layout.columns.size(); ++c) {
      cell.clear();
      appendRowValue(cell, record, layout.columns[c]);
      if (auto st = filler.Write(r + 1, c, cell, r + 1, layout.columns[c].Tag); !st) return st;
    }
  }
  return {};
}

}  // namespace

core::Result<std::string> ToXLSX(ConstView data, const TagKeys& keys, EmptyTable empty) {
  auto layout = LayoutTable(data, keys, empty);
  if (!layout) return core::Fail(layout.error());
  TempFile file;
  if (file.Path().empty()) return core::Fail(core::NewError("xlsx: cannot create a temporary file"));

  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* workbook = workbook_new_opt(file.Path().c_str(), &options);
  if (workbook == nullptr) return core::Fail(core::NewError("xlsx: cannot create the workbook"));
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, kSheetName);
  if (sheet == nullptr) {
    workbook_close(workbook);
    return core::Fail(core::NewError("xlsx: cannot add the sheet"));
  }
  if (auto st = FillSheet(sheet, *layout); !st) {
    workbook_close(workbook);
    return core::Fail(st.error());
  }
  lxw_worksheet* active = workbook_get_worksheet_by_name(workbook, kSheetName);
  if (active == nullptr) {
    workbook_close(workbook);
    return core::Fail(core::Errorf("xlsx: sheet %s does not exist", kSheetName));
  }
  worksheet_activate(active);
  if (const lxw_error err = workbook_close(workbook); err != LXW_NO_ERROR) {
    return core::Fail(XlsxError("writing the workbook", err));
  }
  return ReadFile(file.Path());
}

}  // namespace dz::recordio
