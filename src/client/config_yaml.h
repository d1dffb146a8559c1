#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/error.h"

namespace dz::client {

// Writes a settings tree as the configuration file's YAML: mappings nested with four blanks
// per level, keys in the tree's (ascending) order, every text double-quoted, numbers,
// booleans and null plain, lists as block sequences.
std::string EmitConfigYaml(const nlohmann::json& tree);

// Reads the configuration file's YAML into a settings tree: mapping keys lower-cased, quoted
// scalars as texts, plain scalars resolved to null, booleans, integers, floats or texts.
// An empty document gives an empty tree; a document that is not a mapping is an error.
core::Result<nlohmann::json> ParseConfigYaml(std::string_view text);

}  // namespace dz::client
