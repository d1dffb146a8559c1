#pragma once

#include <string>
#include <string_view>

#include "core/error.h"
#include "core/types/time.h"

namespace dz::recordio {

// A workbook stores a date or time as a number of days (the serial) and shows it through the
// number format of the cell's style. These functions tell such formats apart and turn serials
// into points in time and into the text the format shows.

// Whether a number format code shows a date or time: it holds y, m, d, h or s outside quoted
// text, escaped characters and bracketed parts, or an elapsed-time part such as [h].
bool IsDateFormatCode(std::string_view code);

// The code of a built-in number format that shows a date or time (ids 14 to 22 and 45 to 47), or
// the empty text. The short date forms that follow the viewer's locale (14 and 22) are given in
// the unambiguous year-month-day order.
std::string_view BuiltInDateFormat(int id);

// The point in time (UTC) that `serial` stands for: days since 1900-01-00 counting the
// non-existent 1900-02-29 as the spreadsheet programs do, or, with `date1904`, days since
// 1904-01-01; the fraction is the time of day, to the millisecond. Serials outside 0 to 2958465
// (the year 9999) fail with "date serial %s is out of range".
core::Result<core::Time> TimeFromSerial(double serial, bool date1904);

// The text that the date format `code` shows for `when` (the point in time of `serial`); only the
// first section of the code counts, colours and locale parts are left out, month and day names
// are English.
std::string FormatDateCell(const core::Time& when, double serial, std::string_view code);

}  // namespace dz::recordio
