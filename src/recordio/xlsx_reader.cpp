#include "recordio/xlsx_reader.h"

#include "core/fmt.h"
#include "recordio/xlsx_rows.h"

namespace dz::recordio {
namespace {

// The sheet reader's text for bytes that are no zip archive, the one failure of opening a workbook.
constexpr std::string_view kNotAZip = "zip: not a valid zip file";

}  // namespace

core::Status ReadXLSXInto(MutView target, std::string_view workbook, const TagKeys& keys,
                          const TableOptions& options) {
  auto rows = ReadXLSXRows(workbook);
  if (!rows) {
    const std::string_view wrapper = rows.error().Text() == kNotAZip ? "error opening xlsx reader: %v"
                                                                     : "error reading rows: %v";
    return core::Fail(core::Errorf(wrapper, rows.error()));
  }
  TableOptions xlsx = options;
  xlsx.source = TableSource::XLSX;
  return ReadTableInto(target, *rows, keys.empty() ? TagKeys{"xlsx", "csv"} : keys, xlsx);
}

}  // namespace dz::recordio
