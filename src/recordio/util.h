#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dz::recordio {

// Escapes a query parameter value: letters, digits and "-_.~" stay, a blank becomes "+", every
// other byte "%XX" with upper-case hexadecimal digits.
std::string QueryEscape(std::string_view value);

// The URL with "name=value" (value query-escaped) appended after "?" or, when the URL already
// has a query, "&"; unchanged when the value is absent, blank or the nil-UUID text.
std::string AppendUrlParam(std::string_view url, std::string_view name, const std::optional<std::string>& value);

// The text with its first character in upper case; a first byte that starts no valid UTF-8
// character becomes U+FFFD.
std::string CapitalizeFirst(std::string_view text);

}  // namespace dz::recordio
