#pragma once

#include <string>
#include <string_view>

namespace dz::recordio {

// Workbook strings hold characters that XML cannot carry (control characters) as "_xHHHH_";
// an underscore that would otherwise start such an escape is itself written "_x005F_".

// Decodes every "_xHHHH_" escape of a workbook string.
std::string DecodeXLSXEscapes(std::string text);

// Appends the text as a workbook string holds it: control characters (NUL included; tab, line
// feed and carriage return stay) as "_xHHHH_", and text that merely looks like an escape
// ("_x0041_") protected so that it reads back unchanged. The text must be valid UTF-8.
void AppendXLSXEscaped(std::string& out, std::string_view text);

}  // namespace dz::recordio
