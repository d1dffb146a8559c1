#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/types/time.h"

namespace dz::core {

// The RFC 3339 layout with whole seconds.
inline constexpr std::string_view kLayoutRFC3339 = "2006-01-02T15:04:05Z07:00";
// The HTTP date layout (to be used with a time in UTC).
inline constexpr std::string_view kLayoutHTTP = "Mon, 02 Jan 2006 15:04:05 GMT";

// Writes calendar fields by a layout that shows the reference time Mon Jan 2 15:04:05 MST 2006
// (offset -0700) the way the result should look. Elements: 2006 06 (year), January Jan 1 01
// (month), Monday Mon (weekday), 2 _2 02 (day), __2 002 (day of year), 15 3 03 (hour), 4 04
// (minute), 5 05 (second), PM pm, MST (zone name: "UTC" at offset 0, else the numeric offset),
// Z07:00 Z0700 Z07 Z07:00:00 Z070000 (offset, "Z" for UTC), -07:00 -0700 -07 -07:00:00 -070000
// (offset), and .000 or .999 (or with a comma) for fractions of a second with fixed or trimmed
// digits. Everything else is copied.
std::string FormatLayout(const CivilTime& fields, std::string_view layout);

// Appends `value` in decimal, zero-padded to `width` digits, with a leading "-" when negative.
void AppendPaddedInt(std::string& out, std::int64_t value, int width);

}  // namespace dz::core
