#pragma once

#include <string>
#include <string_view>

#include "core/error.h"
#include "recordio/type_info.h"
#include "recordio/xlsx_writer.h"

namespace dz::webdav {

// Encodes a list of records as the content of a table file in `format`: "xlsx", "csv" (without a
// byte-order mark; cells holding a comma or a tab quoted as well), "json" (compact) or "yaml"; an
// empty list is the header row alone in CSV and XLSX. Failures read "failed to convert <plural> to <FORMAT>: ..." (for
// example "failed to convert accounts to XLSX: xlsx: record 3, column note: text of ... characters is longer than a
// cell holds"). A workbook carries the custom document properties that `properties` make, when given.
core::Result<std::string> EncodeRecords(recordio::ConstView list, std::string_view format, std::string_view plural,
                                        const recordio::WorkbookProperties& properties = {});

// Decodes the content of a table file in `format` ("csv", "json", "xlsx" or "yaml", default tag
// keys) into a list of records. Failures read "failed to parse <format>: ...".
core::Status DecodeRecords(recordio::MutView list, std::string_view bytes, std::string_view format);

}  // namespace dz::webdav
