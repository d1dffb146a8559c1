#pragma once

#include <string>
#include <string_view>

#include "core/error.h"
#include "recordio/type_info.h"

namespace dz::recordio {

// Replaces a vague format ("human", "wide" or the empty text) by the one the file
// name's extension names (csv, xml, json, xlsx, yaml; yml gives yaml); any other
// format, an empty file name or another extension leaves the format unchanged.
std::string GuessFormatByExtension(std::string_view format, std::string_view fileName);

// Renders a value in `format` (exact spellings: csv, xlsx, json, jsonp/pjson/jsonpretty/
// prettyjson, xml, yaml/yml/human/wide) and writes it to the file `fileName` (created
// or cut to length, mode 0644; CSV gets a UTF-8 byte-order mark) or, without a file
// name, to standard output. Nothing is written when rendering fails.
core::Status WriteOutput(ConstView value, std::string_view format, std::string_view fileName = {});

// WriteOutput for any described value.
template <class T>
core::Status WriteOutput(const T& value, std::string_view format, std::string_view fileName = {}) {
  return WriteOutput(View(value), format, fileName);
}

}  // namespace dz::recordio
