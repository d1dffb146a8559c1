#include "recordio/xlsx_writer.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <xlsxwriter.h>

#include "core/fmt.h"
#include "recordio/table_columns.h"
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

// Writes the header and the rows into the sheet; cells that cannot be placed are left out.
void FillSheet(lxw_worksheet* sheet, const TableLayout& layout) {
  std::string cell;
  for (std::size_t c = 0; c < layout.columns.size(); ++c) {
    const std::string label = EscapeXLSXLookalikes(layout.columns[c].Tag);
    worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), label.c_str(), nullptr);
  }
  const std::size_t rows = layout.Rows();
  for (std::size_t r = 0; r < rows && r + 1 <= LXW_ROW_MAX - 1; ++r) {
    const ConstView record = layout.Record(r);
    for (std::size_t c = 0; c < layout.columns.size(); ++c) {
      cell.clear();
      appendRowValue(cell, record, layout.columns[c]);
      if (cell.find("_x") != std::string::npos) cell = EscapeXLSXLookalikes(cell);
      worksheet_write_string(sheet, static_cast<lxw_row_t>(r + 1), static_cast<lxw_col_t>(c), cell.c_str(), nullptr);
    }
  }
}

}  // namespace

core::Result<std::string> ToXLSX(ConstView data, const TagKeys& keys) {
  auto layout = LayoutTable(data, keys);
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
  FillSheet(sheet, *layout);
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
