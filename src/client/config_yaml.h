#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/error.h"

namespace dz::client {

// Writes a settings tree as the configuration file's YAML: mappings nested with four blanks
// per level, keys in the tree's (ascending) order, every text double-quoted, numbers,
// booleans and null plain, lists as block sequences.
std::string EmitConfigYaml(const nlohmann::json& tree);

// The largest configuration file that is read; a larger one counts as unreadable.
inline constexpr std::size_t kMaxConfigYamlBytes = 256 * 1024;

// Reads the configuration file's YAML into a settings tree: mapping keys lower-cased, quoted
// scalars as texts, plain scalars resolved as record YAML resolves them (null, booleans,
// integers, floats) when EmitConfigYaml writes the value back as the same text, and kept as
// texts in any other spelling ("0123", "0x10", "1e3", digits beyond 64 bits). An empty document
// gives an empty tree; a document that is not a mapping, a file over kMaxConfigYamlBytes and a
// document whose aliases stand for far more than the file (see recordio::YamlLimits) are errors.
core::Result<nlohmann::json> ParseConfigYaml(std::string_view text);

// EmitConfigYaml of `tree` when ParseConfigYaml reads that text back as the same settings;
// otherwise the reason it would not (too large, or read differently).
core::Result<std::string> EmitReadableConfigYaml(const nlohmann::json& tree);

}  // namespace dz::client
