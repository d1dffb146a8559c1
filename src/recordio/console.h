#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "recordio/field_paths.h"
#include "recordio/text_spill.h"

namespace dz::recordio {

// The smallest n >= 2 at which the first n bytes of the texts are pairwise
// distinct (a shorter text being its own prefix); the longest length when there
// is none (texts shorter than 2 bytes, or two equal texts); 0 for no texts.
std::size_t minUniquePrefixLength(std::vector<std::string_view> texts);

// Appends the console form of a value under `keys`: for a list, a column table
// (labels from the catalogue, shortened identifier columns, padded cells); for a
// record, one "label: value" line per column, or with `header` false one line of
// its values. With a `spill`, `out` is offered to it after each line of a table.
core::Status writeTagged(ConstView value, std::string& out, const TagKeys& keys, bool header,
                         TextSpill* spill = nullptr);

// The console form of a value as bytes (nothing on error).
core::Result<std::string> ToTagged(ConstView value, const TagKeys& keys, bool header);

// Renders a record, a reference to one or a list of records in `format` (case-
// insensitive: human, wide, list, quiet, json, jsonp/pjson/jsonpretty/prettyjson,
// yaml/yml, toml, xml, csv, xlsx) and writes the rendering to standard output: TOML and XLSX
// in one write, the others in pieces as they are rendered. Nothing is written when the value
// is refused.
core::Status Print(ConstView value, std::string_view format);

// Print for any described value.
template <class T>
core::Status Print(const T& value, std::string_view format) {
  return Print(View(value), format);
}

// Writes a JSON object as YAML to standard output, followed by an empty line.
void PrettyPrint(const nlohmann::json& object);

}  // namespace dz::recordio
