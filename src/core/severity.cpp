/*
 * Maps a severity's value to its display name; values outside 1 to 4 read as Unknown.
 */
#include "core/severity.h"

namespace dz::core {

std::string_view Severity::String() const {
  switch (value_) {
    case 1:
      return "OK";
    case 2:
      return "Info";
    case 3:
      return "Warning";
    case 4:
      return "Fatal";
    default:
      return "Unknown";
  }
}

}  // namespace dz::core
