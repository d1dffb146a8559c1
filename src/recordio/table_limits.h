#pragma once

#include <cstddef>

#include "core/error.h"

namespace dz::recordio {

// What one reading of a table (CSV or workbook) may build, so that a small hostile file cannot
// cost gigabytes.

// The most rows one table reading takes, the header included: as many as a sheet can hold.
inline constexpr std::size_t kMaxTableRows = 1'048'576;
// The most bytes the cells of one table reading may take in memory, bookkeeping included.
inline constexpr std::size_t kMaxTableBytes = 256u << 20;

// The error of a table beyond kMaxTableRows: "table too large: more than 1048576 rows".
core::Error TooManyRowsError();
// The error of a table beyond kMaxTableBytes: "table too large: more than 256 MiB of cells".
core::Error TooManyCellBytesError();

}  // namespace dz::recordio
