#pragma once

#include <string_view>

#include "core/error.h"
#include "core/types/time.h"
#include "recordio/type_info.h"

namespace dz::recordio {

// Sets one member from the text of a spreadsheet or CSV cell. The text is trimmed; empty text
// or "NULL" makes an optional member absent and any other member its zero value; a list of texts
// takes the ";"-separated parts; numbers, booleans and the value types are converted by their
// notation and fail with "invalid <kind> format: '<text>' - <cause>"; integers of every width
// fail when the text is outside the member's range. Members of types that cells do not fill
// (enumerations, records, maps) are left as they are.
core::Status Parse(MutView field, std::string_view text);

// Sets one member from a number as a workbook stores it ("1.234", "1.5E+3"): numeric members take
// its value, with no thousands grouping (integers only a whole value that fits); every other member
// reads the text as Parse does.
core::Status ParseNumber(MutView field, std::string_view number);

// Sets one member from a workbook number shown as a date or time: time and date members take the
// point in time `when`, text members the `shown` text, every other member the stored `number` as
// ParseNumber reads it.
core::Status ParseDate(MutView field, const core::Time& when, std::string_view shown, std::string_view number);

// Reads a spreadsheet yes/no word (case and surrounding white space ignored). True: 1 t x y j
// ja yes true wahr richtig; false: 0 - f n no nein false nicht falsch. Anything else fails with
// "invalid boolean value: <text as given>".
core::Result<bool> ParseBool(std::string_view text);

// Reads a number written with a decimal comma or point and optional thousands grouping, to the
// given width (32 or 64). A point or comma groups thousands only when every group of digits after
// it has exactly three digits and the leading group is not zero ("1.234" is 1234, "0,125" is
// 0.125, "3.14159" is 3.14159); when both appear, the last one is the decimal separator.
// Blanks and no-break spaces are ignored; empty text fails with "empty string".
core::Result<double> parseFloat(std::string_view text, int bits);

}  // namespace dz::recordio
