#include "recordio/xlsx_reader.h"

#include "core/fmt.h"
#include "recordio/xlsx_rows.h"

namespace dz::recordio {
namespace {

// The sheet reader's text for bytes that are no zip archive, the one failure of opening a workbook.
constexpr std::string_view kNotAZip = "zip: not a valid zip file";

}  // namespace

core::Status ReadXLSXInto(MutView target, std::string_view workbook, const TagKeys& keys, const TableOptions& options) {
  auto sheet = ReadXLSXSheet(workbook);
  if (!sheet) {
    const std::string_view wrapper =
        sheet.error().Text() == kNotAZip ? "error opening xlsx reader: %v" : "error reading rows: %v";
    return core::Fail(core::Errorf(wrapper, sheet.error()));
  }
  TableOptions xlsx = options;
  xlsx.source = TableSource::XLSX;
  xlsx.inputBytes = workbook.size();
  return ReadTableInto(target, *sheet, keys.empty() ? TagKeys{"xlsx", "csv"} : keys, xlsx);
}

core::Result<std::vector<std::string>> ReadXLSXHeaderNames(std::string_view workbook) {
  auto sheet = ReadXLSXSheet(workbook);
  if (!sheet) return core::Fail(sheet.error());
  return HeaderNames(*sheet, TableSource::XLSX);
}

}  // namespace dz::recordio
