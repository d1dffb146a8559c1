#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/error.h"
#include "recordio/table_limits.h"
#include "recordio/type_info.h"

namespace dz::recordio {

// Deepest nesting of objects and arrays that the JSON reader accepts.
inline constexpr std::size_t kMaxJSONDepth = 1000;

// Choices of a JSON reading.
struct JSONReadOptions {
  // Skip object keys that match no member instead of failing.
  bool allowUnknownKeys = false;
  // Refuse an input whose records, texts and nested values would take more than `limit` allows
  // its size, and a list of more than kMaxImportRecords records (ReadJSONInto). For a text that
  // arrives in pieces (JSONListDecoder) the size is the one announced or, beyond it, the bytes
  // that arrived; the list is refused as soon as what was built passes the limit.
  bool boundByInput = false;
  // What the input may build, with boundByInput.
  BuildLimit limit = kImportLimit;
  // Bytes behind the end of the input that may be read (they are never changed). With at least
  // kJSONReadTail of them the input is parsed where it lies instead of being copied first.
  std::size_t readableTail = 0;
};

// The readable tail that spares the reader its copy of the input.
inline constexpr std::size_t kJSONReadTail = 64;

// Reads the first JSON value of `input` into `target` and ignores whatever follows it; a leading
// UTF-8 byte-order mark is skipped. Object
// keys match members by their JSON key, exactly or else without regard to case; a key that
// matches no member fails with `a partner has no member "key"` unless the options allow it. A null leaves an optional
// member absent, a list or map null, hands itself to a value type's reader and leaves anything else as it is. A list
// needs an array and a record an object.
core::Status ReadJSONInto(MutView target, std::string_view input, const JSONReadOptions& options = {});

// Reads a JSON text that arrives in pieces into a target, with the outcome ReadJSONInto gives
// for the whole text. An array read into a list is parsed a batch of elements at a time as soon
// as they have arrived, so the text is never held whole and the parser needs memory for one
// batch only; anything else is collected and read whole at the end. A fault found
// after the first batch was read is told of the part that follows it.
class JSONListDecoder {
 public:
  // A decoder that fills `target`.
  JSONListDecoder(MutView target, const JSONReadOptions& options);
  ~JSONListDecoder();
  JSONListDecoder(const JSONListDecoder&) = delete;
  JSONListDecoder& operator=(const JSONListDecoder&) = delete;

  // Tells how many bytes the whole text will have, so that the list can take its room at once.
  void ExpectBytes(std::size_t total);
  // Takes the next piece of the text; a failure ends the reading.
  core::Status Take(std::string_view piece);
  // Ends the text and gives the reading's outcome.
  core::Status Finish();
  // Whether the reading failed already.
  bool Failed() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Reads the first JSON value of `input` into a new T.
template <class T>
core::Result<T> FromJSON(std::string_view input, const JSONReadOptions& options = {}) {
  T value{};
  if (auto status = ReadJSONInto(MutableView(value), input, options); !status) return core::Fail(status.error());
  return value;
}

}  // namespace dz::recordio
