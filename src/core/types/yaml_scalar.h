#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/types/value_traits.h"

namespace dz::core {

// The integer a plain (unquoted) YAML scalar stands for: decimal with an optional sign, or
// "0x", "0o", "0b" and leading-zero octal forms, underscores between digits ignored.
// Absent for quoted scalars, other nodes and other texts.
std::optional<std::int64_t> YamlInt(const YamlToken& token);

// The unsigned integer a plain YAML scalar stands for, in the forms of YamlInt without a minus
// sign, over the whole unsigned 64-bit range. Absent for quoted scalars, other nodes and other texts.
std::optional<std::uint64_t> YamlUint(const YamlToken& token);

// The number a plain YAML scalar stands for: an integer form, a decimal float
// (optional sign, digits with optional point and exponent), or ".inf", "-.inf", ".nan" in
// their usual spellings. Absent for quoted scalars, other nodes and other texts.
std::optional<double> YamlFloat(const YamlToken& token);

// The boolean a YAML scalar stands for: plain true/True/TRUE and false/False/FALSE, and, for a
// boolean target, the older words y/yes/on and n/no/off in lower, capitalised or upper case.
std::optional<bool> YamlBool(const YamlToken& token);

// The resolved tag of a YAML node as "!!str", "!!int", "!!float", "!!bool", "!!null", "!!map" or "!!seq".
std::string_view YamlTag(const YamlToken& token);

}  // namespace dz::core
