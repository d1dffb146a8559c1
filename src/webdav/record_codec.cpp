#include "webdav/record_codec.h"

#include "core/fmt.h"
#include "core/unicode.h"
#include "recordio/csv_writer.h"
#include "recordio/formats.h"
#include "recordio/table_limits.h"
#include "recordio/xlsx_writer.h"

namespace dz::webdav {

namespace {

core::Error UnknownFormat(std::string_view format) { return core::Errorf("unknown format: %s", format); }

core::Result<std::string> Encode(recordio::ConstView list, std::string_view format,
                                 const recordio::WorkbookProperties& properties) {
  const recordio::RecordFormat* file = recordio::FindFormat(format, recordio::FormatUse::Serve);
  if (file == nullptr) return core::Fail(UnknownFormat(format));
  // A resource without records is an empty table: the header row alone.
  if (file->name == "xlsx")
    return recordio::ToXLSX(list, {"xlsx", "csv"}, recordio::EmptyTable::HeaderOnly, properties);
  // Office suites split a CSV file at commas and tabs as well as at semicolons unless told
  // otherwise: a cell holding one is quoted, so that it stays one cell there.
  if (file->name == "csv") {
    return recordio::ToCSV(list, {"csv"}, recordio::EmptyTable::HeaderOnly, recordio::CSVQuoting::AnySeparator);
  }
  return file->write(list);
}

core::Status Decode(recordio::MutView list, std::string_view bytes, std::string_view format) {
  const recordio::RecordFormat* file = recordio::FindFormat(format, recordio::FormatUse::Serve);
  if (file == nullptr) return core::Fail(UnknownFormat(format));
  return file->read(list, bytes);
}

}  // namespace

core::Result<std::string> EncodeRecords(recordio::ConstView list, std::string_view format, std::string_view plural,
                                        const recordio::WorkbookProperties& properties) {
  auto bytes = Encode(list, format, properties);
  if (!bytes)
    return core::Fail(core::Errorf("failed to convert %s to %s: %w", plural, core::ToUpper(format), bytes.error()));
  return bytes;
}

core::Status DecodeRecords(recordio::MutView list, std::string_view bytes, std::string_view format) {
  if (auto decoded = Decode(list, bytes, format); !decoded) {
    // A well-formed file that holds more than its size allows is told so, not as a parse failure.
    if (recordio::IsSizeLimitError(decoded.error())) {
      return core::Fail(core::Errorf("failed to read %s: %w", format, decoded.error()));
    }
    return core::Fail(core::Errorf("failed to parse %s: %w", format, decoded.error()));
  }
  return {};
}

}  // namespace dz::webdav
