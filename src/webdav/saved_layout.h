#pragma once

#include <string_view>

namespace dz::webdav {

// Whether table bytes a client saved in `format` have the header and rows of what this program
// writes: their header names the columns of `written` (what it writes for the resource without
// records, the header alone), no fewer, no others, in any order and letter case, and no row
// below it is blank (no cell holds more than white space). Always for formats other than "csv"
// and "xlsx"; never for bytes whose rows cannot be told (CSV whose double quotes leave the
// reading in doubt, a workbook that does not read). CSV cells are split as an office program's
// default import splits them (OfficeImportRows).
bool LaidOutAsWritten(std::string_view format, std::string_view bytes, std::string_view written);

}  // namespace dz::webdav
