/*
 * Names a column value's held type by its variant index.
 */
#include "model/database_value.h"

#include <array>

namespace dz::model {

std::string_view DatabaseValueTypeName(const DatabaseValue& value) {
  static constexpr std::array<std::string_view, 7> kNames = {"<nil>",   "string", "[]uint8",  "int64",
                                                             "float64", "bool",   "time.Time"};
  // Names follow the variant order, so an int64, at index 3, gives "int64".
  return kNames[value.index()];
}

}  // namespace dz::model
