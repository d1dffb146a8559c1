#pragma once

#include <string>
#include <string_view>

#include "core/error.h"
#include "recordio/type_info.h"

namespace dz::recordio {

// Deepest nesting of objects and arrays that the JSON reader accepts.
inline constexpr std::size_t kMaxJSONDepth = 1000;

// Choices of a JSON reading.
struct JSONReadOptions {
  // Skip object keys that match no member instead of failing.
  bool allowUnknownKeys = false;
  // Refuse a list whose records would take more than the input may build (CheckListBudget),
  // before any is built.
  bool boundByInput = false;
  // Bytes behind the end of the input that may be read (they are never changed). With at least
  // kJSONReadTail of them the input is parsed where it lies instead of being copied first.
  std::size_t readableTail = 0;
};

// The readable tail that spares the reader its copy of the input.
inline constexpr std::size_t kJSONReadTail = 64;

// Reads the first JSON value of `input` into `target` and ignores whatever follows it; a leading
// UTF-8 byte-order mark is skipped. Object
// keys match members by their JSON key, exactly or else without regard to case; a key that
// matches no member fails with `json: unknown field "key"` unless the options allow it. A null leaves an optional member
// absent, a list or map null, hands itself to a value type's reader and leaves anything else as
// it is. A list needs an array and a record an object.
core::Status ReadJSONInto(MutView target, std::string_view input, const JSONReadOptions& options = {});

// Reads `text` as ReadJSONInto does, using it up: a JSON array read into a list is parsed a
// batch of elements at a time, so the parser needs memory for one batch instead of the whole
// text, and the text's pages are handed back to the system as they are read. `text` is empty
// afterwards, also after a failure; the bytes it may read behind its end are its capacity.
core::Status ConsumeJSONList(MutView target, std::string& text, const JSONReadOptions& options = {});

// Reads the first JSON value of `input` into a new T.
template <class T>
core::Result<T> FromJSON(std::string_view input, const JSONReadOptions& options = {}) {
  T value{};
  if (auto status = ReadJSONInto(MutableView(value), input, options); !status) return core::Fail(status.error());
  return value;
}

}  // namespace dz::recordio
