#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "recordio/text_spill.h"
#include "recordio/type_info.h"

namespace dz::recordio {

// Appends a text as a YAML scalar: plain when it reads back as the same text,
// double-quoted when it would read back as another type (null, booleans old and
// new, numbers, timestamps) or holds characters that need escapes, single-quoted
// when only YAML's indicators forbid the plain form.
void AppendYAMLString(std::string& out, std::string_view s);

// Whether a plain (unquoted) scalar with this text would read back as something other than a
// text: null, a boolean old or new, a number or a timestamp.
bool PlainScalarReadsAsOtherType(std::string_view s);

// The YAML document of a value: four blanks per level, members in declaration
// order, embedded parts inline only when tagged so (others nested under the
// part's lower-cased type name), unset values as null, floats in shortest form.
core::Result<std::string> ToYAML(ConstView value);

// Appends the YAML document of a value as ToYAML writes it; with a `spill`, `out` is offered to
// it after each item of a list.
core::Status AppendYAML(std::string& out, ConstView value, TextSpill* spill = nullptr);

// The YAML document of any described value.
template <class T>
core::Result<std::string> ToYAML(const T& value) {
  return ToYAML(View(value));
}

// The YAML document of a JSON value (object keys in ascending order).
std::string JSONToYAML(const nlohmann::json& value);

}  // namespace dz::recordio
