#pragma once

#include <functional>
#include <iostream>
#include <string>
#include <string_view>

#include "core/error.h"
#include "recordio/type_info.h"

namespace dz::recordio {

// The most bytes one input (a file or standard input) may have: more than any sheet-sized import
// needs, and a bound on what an endless stream costs.
inline constexpr std::size_t kMaxInputBytes = std::size_t{512} << 20;

// The error of an input beyond `maxBytes`: "input too large: more than 512 MiB".
core::Error InputTooLargeError(std::size_t maxBytes = kMaxInputBytes);

// Appends every remaining byte of `in` to `out`. A stream that breaks (a file that is a
// directory, a device error) fails with "read error" instead of throwing; one that holds more than
// `maxBytes` fails with InputTooLargeError.
core::Status AppendStream(std::istream& in, std::string& out, std::size_t maxBytes = kMaxInputBytes);

// Looks at the bytes of a table ("csv" or "xlsx") before they are taken for records; a failure
// ends the reading with its error.
using TableCheck = std::function<core::Status(std::string_view format, std::string_view bytes)>;

// Reads the file `fileName` (or, without a name, all of `stdinStream`) and decodes it into
// `target` by `format`, compared exactly: "csv", "xml", "yaml"/"yml", "json"/"jsonp"/"pjson"/
// "jsonpretty", "xlsx"; "human" and the empty format try JSON, YAML, XML, then CSV (CSV only when
// a header names a column). A file name first refines "human", "wide" and the empty format by its
// extension. Failures: "error reading file %s: %w", "error reading stdin: %w", "invalid <FORMAT>:
// %w", "input is neither valid JSON nor YAML nor CSV nor XML", "unknown format: %s". A file or
// standard input beyond kMaxInputBytes is refused before it is decoded. `check`, when given, sees
// a table before it is read (and a guessed CSV once it read), and its failure is the reading's.
core::Status ReadInputInto(MutView target, std::string_view format, std::string_view fileName,
                           std::istream& stdinStream, const TableCheck& check = {});

// Reads a new T from the file `fileName` or from standard input by `format` (see ReadInputInto).
template <class T>
core::Result<T> ReadInput(std::string_view format, std::string_view fileName = {},
                          std::istream& stdinStream = std::cin) {
  T value{};
  if (auto status = ReadInputInto(MutableView(value), format, fileName, stdinStream); !status) {
    return core::Fail(status.error());
  }
  return value;
}

}  // namespace dz::recordio
