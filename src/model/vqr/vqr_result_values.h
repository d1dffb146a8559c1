#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "core/types/boolean.h"
#include "core/types/currency.h"
#include "core/types/date_de.h"

namespace dz::model::vqr {

// The readers of one value of a service's result map, by kind. `value` is the entry under `key`,
// or nullptr when the map has none; a missing entry and a null give absent in every reader.

// A text trimmed of white space; absent when nothing is left or the value is no text.
std::optional<std::string> readString(const nlohmann::json* value);
// A date: a blank text is absent; another text is read by ParseDateDE (untrimmed), whose error is
// given; any other value fails with "unsupported type %T for date field %s".
core::Result<std::optional<core::DateDE>> readDate(const nlohmann::json* value, std::string_view key);
// An amount: a number rounded to cents; a blank text is absent; another text is read by
// ParseCurrencyDE (untrimmed); any other value fails with "unsupported type %T for currency field %s".
core::Result<std::optional<core::CurrencyDE>> readCurrency(const nlohmann::json* value, std::string_view key);
// An integer: an integer number as it is, a floating-point number truncated toward zero; a blank
// text is absent; another text is read as a decimal integer (untrimmed); any other value fails with
// "unsupported type %T for int field %s".
core::Result<std::optional<std::int64_t>> readInt(const nlohmann::json* value, std::string_view key);
// A flag: a boolean; a number is true when not zero; a text is lower-cased and trimmed, then
// "1" "t" "y" "j" "ja" "yes" "true" are true and "" "0" "f" "n" "no" "nein" "false" are false, any
// other text fails with "invalid Bool10 value %q"; any other value fails with
// "unsupported type %T for bool field %s".
core::Result<std::optional<core::Bool10>> readBool10(const nlohmann::json* value, std::string_view key);

// The type name of a result value as %T shows it ("string", "float64", "bool", ...).
std::string ResultValueTypeName(const nlohmann::json& value);

}  // namespace dz::model::vqr
