#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dz::recordio {

// The most bytes the custom document properties part of a workbook may take when it is read.
inline constexpr std::size_t kMaxCustomPropertiesBytes = 1u << 20;
// The most bytes a custom document property's value may have when it is read.
inline constexpr std::size_t kMaxCustomPropertyBytes = 4096;

// The text of the custom document property `name` of an XLSX workbook (the part that the
// package's relationships name as its custom properties); nothing when the workbook has none of
// that name, or it cannot be read within kMaxCustomPropertiesBytes and kMaxCustomPropertyBytes.
std::optional<std::string> ReadXLSXCustomProperty(std::string_view workbook, std::string_view name);

}  // namespace dz::recordio
