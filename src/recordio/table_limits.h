#pragma once

#include <cstddef>

#include "core/error.h"
#include "recordio/type_info.h"

namespace dz::recordio {

// What one reading of an input (a table, a JSON or YAML list) may build, so that a small hostile
// file cannot cost gigabytes.

// The most rows one table reading takes, the header included: as many as a sheet can hold.
inline constexpr std::size_t kMaxTableRows = 1'048'576;
// The most bytes the cells of one table reading may take in memory, bookkeeping included.
inline constexpr std::size_t kMaxTableBytes = 256u << 20;

// Inputs up to this size may build kSmallInputBuildBytes, whatever they hold.
inline constexpr std::size_t kSmallInputBytes = 1u << 20;
// What a reading of a small input may build: records, cells and texts.
inline constexpr std::size_t kSmallInputBuildBytes = 16u << 20;
// What a reading may build in addition per byte of input beyond kSmallInputBytes: a sheet row
// takes a few bytes in a compressed workbook and a record some thousand in memory.
inline constexpr std::size_t kBuildBytesPerInputByte = 256;

// The most bytes of records, cells and texts a reading of `inputBytes` of input may build.
std::size_t BuildBudget(std::size_t inputBytes);

// The error of a table beyond kMaxTableRows: "table too large: more than 1048576 rows".
core::Error TooManyRowsError();
// The error of a table beyond kMaxTableBytes: "table too large: more than 256 MiB of cells".
core::Error TooManyCellBytesError();
// The error of a reading that would build more than BuildBudget(inputBytes) from `inputBytes`:
// "input too small for what it holds: N bytes of input may build at most M MiB".
core::Error BuildBudgetError(std::size_t inputBytes);

// Checks, before a list of type `list` gets `count` elements from `inputBytes` of input, that
// they take at most BuildBudget(inputBytes) (an element held by reference counts with the
// record it holds); fails with BuildBudgetError.
core::Status CheckListBudget(const TypeInfo& list, std::size_t count, std::size_t inputBytes);

// Makes room for one more element at the end of `list` the way a vector grows (doubling), unless
// the new room plus `otherBytes` would pass `maxBytes`; the room it holds is then what the list
// really takes, not only its elements. Returns whether there is room.
template <class Vector>
bool GrowWithin(Vector& list, std::size_t otherBytes, std::size_t maxBytes) {
  if (list.size() < list.capacity()) return true;
  const std::size_t room = list.capacity() < 16 ? 16 : 2 * list.capacity();
  if (otherBytes > maxBytes || room > (maxBytes - otherBytes) / sizeof(typename Vector::value_type)) return false;
  list.reserve(room);
  return true;
}

// The cap on the cells of a table read from `inputBytes` of input, and its error.
struct CellBudget {
  // The input's size.
  std::size_t inputBytes = 0;
  // The most bytes the cells may take: BuildBudget of the input, at most kMaxTableBytes.
  std::size_t maxBytes = kMaxTableBytes;

  // The cap for an input of `inputBytes`.
  static CellBudget For(std::size_t inputBytes);
  // The error of cells beyond maxBytes: the one of the cap that binds.
  core::Error Error() const;
};

}  // namespace dz::recordio
