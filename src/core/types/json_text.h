#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace dz::core {

// Appends `text` as a JSON string the way the platform writes it: <, > and & as \u003c, \u003e
// and \u0026, U+2028 and U+2029 escaped, control characters as \b, \f, \n, \r, \t or \u00xx, and bytes
// that are no valid UTF-8 as \ufffd.
void AppendJSONString(std::string& out, std::string_view text);

// Appends a float of `bits` (64 or 32) in its shortest exact decimal form, switching to exponent
// form below 1e-6 and from 1e21 upward (1e-7, 1e+21). JSON has no form for NaN or infinities:
// they are written as null.
void AppendJSONFloat(std::string& out, double value, int bits = 64);

// Appends a generic JSON value compactly: object keys in ascending byte order, integers exactly
// as held, floats by AppendJSONFloat, texts by AppendJSONString.
void AppendJSONValue(std::string& out, const nlohmann::json& value);

}  // namespace dz::core
