#pragma once

#include <string_view>

namespace dz::webdav {

// Whether two texts read as the same decimal number to 15 significant digits, as a spreadsheet
// that reads a text column as numbers writes them back: a leading "+", leading zeros, an exponent
// and trailing decimal zeros make no difference ("+4930" and "4930", "12E3" and "12000", "1.10"
// and "1.1", "1234567890123456789" and "1.23456789012346E+018"). A number is an optional sign,
// digits with at most one decimal point, and an optional exponent; texts that are not numbers are
// never the same number.
bool SameNumberText(std::string_view a, std::string_view b);

}  // namespace dz::webdav
