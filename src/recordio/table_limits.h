#pragma once

#include <cstddef>
#include <string_view>

#include "core/error.h"
#include "recordio/type_info.h"

namespace dz::recordio {

// What one reading of an input (a table, a JSON, YAML or XML list, a list answer) may build, so
// that a small hostile input cannot cost gigabytes while every genuine one is read.

// The most rows one table reading takes, the header included: as many as a sheet can hold.
inline constexpr std::size_t kMaxTableRows = 1'048'576;
// The most records one import takes in any format: the rows of a sheet below its header.
inline constexpr std::size_t kMaxImportRecords = kMaxTableRows - 1;
// The most bytes the cells of one table reading may take in memory, bookkeeping included.
inline constexpr std::size_t kMaxTableBytes = 256u << 20;
// The deepest nesting of collections or elements an import reads: records nest a few levels,
// with free-form values inside them some more.
inline constexpr std::size_t kMaxImportNesting = 100;

// How much a reading may build from its input: `floorBytes` whatever the input, and
// `bytesPerInputByte` more for every byte of it. What is built counts records, cells, texts and
// nested values as they lie in memory.
struct BuildLimit {
  std::size_t floorBytes = 0;
  std::size_t bytesPerInputByte = 0;

  // The most bytes a reading of `inputBytes` may build (saturating).
  std::size_t For(std::size_t inputBytes) const;
};

// An import of a file or of standard input: its peak stays within 128 MiB plus 100 bytes per
// byte of input, the process's own start (about 30 MiB), the input itself, its parser and the
// request that sends the records (written while it is sent) included.
inline constexpr BuildLimit kImportLimit{96u << 20, 80};
// A list answer of the server, decoded as it arrives: its peak stays within 128 MiB plus 32
// bytes per byte of the answer, the process's own start included.
inline constexpr BuildLimit kAnswerLimit{96u << 20, 28};

// The error of a table beyond kMaxTableRows: "table too large: more than 1048576 rows".
core::Error TooManyRowsError();
// The error of a list beyond kMaxImportRecords: "too many records: more than 1048575".
core::Error TooManyRecordsError();
// The error of a table beyond kMaxTableBytes: "table too large: more than 256 MiB of cells".
core::Error TooManyCellBytesError();
// The error of nesting beyond kMaxImportNesting: "nested too deeply: more than 100 levels".
core::Error TooDeepError();
// The error of a reading of `inputBytes` of `what` ("input", "answer") that would build at least
// `wouldBuild` bytes, more than `limit` allows it, saying by how much.
core::Error BuildLimitError(const BuildLimit& limit, std::size_t inputBytes, std::size_t wouldBuild,
                            std::string_view what = "input");
// Whether `error` (or an error it wraps) is one of the errors above: the input is well formed
// but holds more than a reading of its size may take.
bool IsSizeLimitError(const core::Error& error);

// What a reading has built so far, against its limit.
class BuildAccount {
 public:
  // An account without a bound.
  BuildAccount() = default;
  // An account of a reading of `inputBytes` of `what` bounded by `limit`.
  BuildAccount(const BuildLimit& limit, std::size_t inputBytes, std::string_view what = "input")
      : limit_(limit), bounded_(true), inputBytes_(inputBytes), what_(what) {}

  // Counts `bytes` more as built; fails with BuildLimitError once the limit is passed.
  core::Status Charge(std::size_t bytes);
  // Counts `bytes` counted before as no longer held (room given back).
  void Release(std::size_t bytes) { built_ -= bytes < built_ ? bytes : built_; }
  // How many bytes more may be counted before the limit is passed (all there are without one).
  std::size_t Left() const;
  // Tells that the input has grown to `inputBytes` (an answer still arriving).
  void SetInputBytes(std::size_t inputBytes) { inputBytes_ = inputBytes; }
  // What was counted so far.
  std::size_t Built() const { return built_; }

 private:
  BuildLimit limit_{};
  bool bounded_ = false;
  std::size_t inputBytes_ = 0;
  std::string_view what_ = "input";
  std::size_t built_ = 0;
};

// The bytes a text of `size` bytes takes on the heap beside its own object (short texts none).
std::size_t TextHeapBytes(std::size_t size);
// The bytes one entry of a map (or of a free-form object) takes besides its value: the links of
// its node in the map's ordered tree and its key of `keySize` bytes.
std::size_t MapEntryBytes(std::size_t keySize);
// The bytes one element of the list type `list` takes (an element held by reference counts with
// the record it holds).
std::size_t ListElementBytes(const TypeInfo& list);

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
  // The limit of the reading.
  BuildLimit limit = kImportLimit;
  // The input's size.
  std::size_t inputBytes = 0;
  // The most bytes the cells may take: what the limit allows the input, at most kMaxTableBytes.
  std::size_t maxBytes = kMaxTableBytes;

  // The cap for an input of `inputBytes` under `limit`.
  static CellBudget For(std::size_t inputBytes, const BuildLimit& limit = kImportLimit);
  // The error of `wouldBuild` bytes of cells, beyond maxBytes: the one of the cap that binds.
  core::Error Error(std::size_t wouldBuild) const;
};

}  // namespace dz::recordio
