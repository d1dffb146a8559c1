#pragma once

#include <string>

#include "core/error.h"
#include "recordio/type_info.h"

namespace dz::recordio {

// The TOML document of a value under the members' own names: a record or map is
// the top table (plain values first, then sub-tables and arrays of tables in
// member order), a list of records an array of tables named after the record
// type. Absent values are left out; value types are written as their text.
core::Result<std::string> ToTOML(ConstView value);

// The TOML document of any described value.
template <class T>
core::Result<std::string> ToTOML(const T& value) {
  return ToTOML(View(value));
}

}  // namespace dz::recordio
