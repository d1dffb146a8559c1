#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "core/severity.h"

namespace dz::webdav {

// A function offered to page templates: generic values in, one generic value out.
using TemplateFunction = std::function<core::Result<nlohmann::json>(std::span<const nlohmann::json>)>;

// A map from the pairs of `values` (key, value, key, value, ...); a later key replaces an earlier
// one. Fails with "invalid dict call" for an odd count, "dict keys must be strings" for a key
// that is no text.
core::Result<nlohmann::json> dict(std::span<const nlohmann::json> values);

// The display class of a severity: bg-success, bg-primary, "bg-warning text-dark", bg-danger,
// or "bg-light text-dark" for an unknown one.
std::string_view badgeClass(core::Severity severity);

// The text without blanks (other white space stays).
std::string noBlanks(std::string_view text);

// The text unchanged.
std::string url_for(std::string_view text);

// The template functions by name: dict, badgeClass (of a severity number), noBlanks and url_for.
// Built once, read-only afterwards.
const std::map<std::string, TemplateFunction, std::less<>>& templateFunctions();

}  // namespace dz::webdav
