#pragma once

#include <string>
#include <string_view>

#include "core/error.h"
#include "recordio/text_spill.h"
#include "recordio/type_info.h"

namespace dz::recordio {

// Appends a number in its shortest form (exponent below 1e-6 and from 1e21); NaN and
// infinities fail with "json: unsupported value: ...".
core::Status AppendJSONFloat(std::string& out, double v, int bits);

// Appends the compact JSON of a value: members in declaration order, embedded parts
// flattened, "omitempty" honoured, map keys ascending, absent values as null. With a `spill`,
// `out` is offered to it after each item of a list value.
core::Status AppendJSON(std::string& out, ConstView value, TextSpill* spill = nullptr);

// Re-indents compact JSON with `indent` per level; empty objects and arrays stay {} and [].
std::string IndentJSON(std::string_view compact, std::string_view indent = "  ");

// The compact JSON of a value, without a line end.
core::Result<std::string> ToJSON(ConstView value);

// The JSON of a value indented by two blanks per level, without a line end.
core::Result<std::string> ToIndentedJSON(ConstView value);

// Appends the JSON of a value as ToIndentedJSON writes it; with a `spill`, `out` is offered to it
// after each item of a list.
core::Status AppendIndentedJSON(std::string& out, ConstView value, TextSpill* spill = nullptr);

// The compact JSON of any described value.
template <class T>
core::Result<std::string> ToJSON(const T& value) {
  return ToJSON(View(value));
}

}  // namespace dz::recordio
