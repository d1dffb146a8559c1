#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace dz::recordio {

// Whether `c` is whitespace between JSON tokens.
inline bool IsJSONSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where the JSON value that starts at `start` (no whitespace) ends, found by a scan that knows
// strings and brackets only: one past its last byte, or npos when it runs to the end of `s`
// without closing. A scalar ends before whitespace, ',', ':' or a closing bracket.
std::size_t JSONValueEnd(std::string_view s, std::size_t start);

// The first JSON value of `s` after leading whitespace; when the value does not end, everything
// from its start (so that the parser reports what is wrong).
std::string_view FirstJSONValue(std::string_view s);

// The positions of the structure of a top-level JSON array: its '[', then the ',' or ']' after
// each element, so element i lies between positions i and i + 1 (an empty array gives its '['
// alone). Nothing when `s` (after whitespace) is no array whose brackets, strings and commas
// balance, or when it is larger than the positions can count; the elements themselves are not
// checked.
std::optional<std::vector<std::uint32_t>> JSONArraySeparators(std::string_view s);

}  // namespace dz::recordio
