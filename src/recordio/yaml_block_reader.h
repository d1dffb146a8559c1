#pragma once

#include <optional>
#include <string_view>

#include "recordio/yaml_tree.h"

namespace dz::recordio {

// Reads a YAML document written in the plain block style record files use: block mappings and
// sequences indented by spaces, one-line plain, single- and double-quoted scalars (simple escapes
// only), and empty "[]" / "{}". Absent when the input uses anything else (comments, anchors, tags,
// document markers, multi-line scalars, flow collections, tabs, ...) or is malformed; such input
// must be read by the general parser, which gives the same tree for everything read here.
std::optional<YamlTree> ReadBlockYaml(std::string_view input);

}  // namespace dz::recordio
