#include "webdav/record_codec.h"

#include "core/fmt.h"
#include "core/unicode.h"
#include "recordio/csv_reader.h"
#include "recordio/csv_writer.h"
#include "recordio/json_reader.h"
#include "recordio/json_writer.h"
#include "recordio/xlsx_reader.h"
#include "recordio/xlsx_writer.h"
#include "recordio/yaml_reader.h"
#include "recordio/yaml_writer.h"

namespace dz::webdav {

namespace {

core::Result<std::string> Encode(recordio::ConstView list, std::string_view format) {
  // A resource without records is an empty table: the header row alone.
  if (format == "xlsx") return recordio::ToXLSX(list, {"xlsx", "csv"}, recordio::EmptyTable::HeaderOnly);
  if (format == "csv") return recordio::ToCSV(list, {"csv"}, recordio::EmptyTable::HeaderOnly);
  if (format == "json") return recordio::ToJSON(list);
  if (format == "yaml") return recordio::ToYAML(list);
  return core::Fail(core::Errorf("unknown format: %s", format));
}

core::Status Decode(recordio::MutView list, std::string_view bytes, std::string_view format) {
  if (format == "csv") return recordio::ReadCSVInto(list, bytes, {});
  if (format == "json") return recordio::ReadJSONInto(list, bytes);
  if (format == "xlsx") return recordio::ReadXLSXInto(list, bytes, {});
  if (format == "yaml") return recordio::ReadYAMLInto(list, bytes);
  return core::Fail(core::Errorf("unknown format: %s", format));
}

}  // namespace

core::Result<std::string> EncodeRecords(recordio::ConstView list, std::string_view format, std::string_view plural) {
  auto bytes = Encode(list, format);
  if (!bytes) return core::Fail(core::Errorf("failed to convert %s to %s: %w", plural, core::ToUpper(format), bytes.error()));
  return bytes;
}

core::Status DecodeRecords(recordio::MutView list, std::string_view bytes, std::string_view format) {
  if (auto decoded = Decode(list, bytes, format); !decoded) {
    return core::Fail(core::Errorf("failed to parse %s: %w", format, decoded.error()));
  }
  return {};
}

}  // namespace dz::webdav
