#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dz::webdav {

// The number `text` reads as, as a key that two texts share exactly when a spreadsheet computes
// them equal: each read as the nearest double, the two equal at 15 significant digits (the double
// written with the fewest digits that read back as it, rounded half up). So "+4930" and "4930",
// "12E3" and "12000", "1,10" and "1.1", and "9876543210987654321" (9876543210987655168 as a
// double) and "9.87654321098766E+018" share a key. Nothing when the text is no number: a number
// is an optional sign, digits with at most one decimal mark ("." or ","), and an optional
// exponent, within a double's range.
std::optional<std::string> NumberKey(std::string_view text);

// Whether `text` is written the way a spreadsheet writes a number: no leading "+", no leading
// zeros (a single "0" before the decimal mark aside) and no trailing decimal zeros; plain with at
// most 15 significant digits ("4109", "0.5") or a whole number below 2^53 with all its digits
// ("1234567890123445"), or in exponent form with at most 17 ("1.23456789012346E+018",
// "1,2345678901234568E+18"), whose fraction may end in zeros as a scientific format writes it
// ("1.20E+04", "1,00E+05", zero as "0.00E+00"); the decimal mark "." or ",".
bool IsSpreadsheetNumber(std::string_view text);

// Whether `text` is a number in exponent form that a spreadsheet's scientific format of two
// decimals, which an office import gives every such cell, shows rounded: more than three
// significant digits ("9.87654321098766E+018", shown and stored again as "9.88E+18"; not "12E3",
// "1.20E+04").
bool ScientificFormRounds(std::string_view text);

// Whether `saved` is what a spreadsheet that read the text `base` as a number writes back for
// it: a spreadsheet's form of a number that a spreadsheet computes equal to `base` (NumberKey):
// "04109" saved as "4109", "+4930" as "4930", "9876543210987654321" as "9.87654321098766E+018".
// One way only: "4109" saved as "04109" is another text.
bool SpreadsheetWroteNumber(std::string_view saved, std::string_view base);

}  // namespace dz::webdav
