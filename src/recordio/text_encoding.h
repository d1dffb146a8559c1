#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/error.h"

namespace dz::recordio {

// The line (from 1) of the first byte of `text` that is not part of valid UTF-8, or 0 when the
// whole text is valid UTF-8.
std::size_t FirstInvalidUTF8Line(std::string_view text);

// The text of Windows-1252 bytes in UTF-8 (the code page of spreadsheets saved on German and
// other Western European systems; its five unassigned bytes stand for the C1 controls).
std::string FromWindows1252(std::string_view bytes);

// The text of UTF-16 bytes in UTF-8: `bytes` begins with a byte-order mark, FF FE (little endian)
// or FE FF (big endian), which is not part of the text. Fails with "input is not valid UTF-16
// (line N)" for an odd number of bytes or a surrogate without its other half.
core::Result<std::string> FromUTF16(std::string_view bytes);

// Whether `bytes` begin with a UTF-16 byte-order mark (either byte order).
bool HasUTF16ByteOrderMark(std::string_view bytes);

// Text input as UTF-8: UTF-16 with its byte-order mark (as spreadsheets save "Unicode text")
// decoded by FromUTF16; valid UTF-8 as it is; anything else is read as Windows-1252, and one
// warning line "input is not valid UTF-8 (line N): read as Windows-1252" goes to standard error.
core::Result<std::string> AsUTF8OrWindows1252(std::string_view input);

// Fails with "<format>: invalid UTF-8 on line N" unless `input` is valid UTF-8.
core::Status RequireUTF8(std::string_view input, std::string_view format);

}  // namespace dz::recordio
