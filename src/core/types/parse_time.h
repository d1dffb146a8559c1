#pragma once

#include <string_view>

#include "core/error.h"
#include "core/types/time.h"

namespace dz::core {

// Reads a point in time from text people and systems write. White space around the text is
// ignored; empty text gives the zero Time. A whole decimal integer in the signed 64-bit range
// is Unix milliseconds (UTC). Otherwise the text must match one of these notations, tried in
// order: RFC 3339 ("2024-08-04T10:15:30Z", "...30.25+02:00"), "2024-08-04 10:15:30" with and
// without zone, "2024-08-04", month-first "08-04-2024" and "08-04-24", and the German day.month.year
// forms with one- or two-digit day and month, two- or four-digit year and optional time of day.
// Seconds may carry a fraction after a point or comma; a zone offset is kept as a fixed zone;
// texts without zone are UTC. Fails with "cannot parse time string: %q".
Result<Time> ParseTime(std::string_view text);

}  // namespace dz::core
