#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/types/time.h"

namespace dz::model {

// A column value as a database driver hands it over for scanning: none, a text, raw bytes, an
// integer, a float, a boolean or a time.
using DatabaseValue =
    std::variant<std::monostate, std::string, std::vector<std::uint8_t>, std::int64_t, double, bool, core::Time>;

// The type name that %T prints for the held value ("string", "[]uint8", "int64", "float64", "bool", "time.Time",
// "<nil>").
std::string_view DatabaseValueTypeName(const DatabaseValue& value);

}  // namespace dz::model
