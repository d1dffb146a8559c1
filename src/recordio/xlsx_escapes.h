#pragma once

#include <string>
#include <string_view>

namespace dz::recordio {

// Workbook strings hold characters that XML cannot carry (control characters) as "_xHHHH_";
// an underscore that would otherwise start such an escape is itself written "_x005F_".

// Decodes every "_xHHHH_" escape of a workbook string.
std::string DecodeXLSXEscapes(std::string text);

// Protects text that merely looks like an escape ("_x0041_") so that it reads back unchanged;
// the workbook library escapes the control characters itself.
std::string EscapeXLSXLookalikes(std::string_view text);

}  // namespace dz::recordio
