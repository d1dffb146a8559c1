#pragma once

#include <cstddef>
#include <string_view>

namespace dz::recordio {

// Whether the YAML text `input` certainly nests collections deeper than `maxDepth` levels, told
// by one pass over its characters before any parser builds a node: block nodes count by their
// indentation and by the "- ", "? " and "key: " indicators that open one inside another on a
// line, flow collections by their brackets. Block scalars, quoted scalars and comments are
// skipped; where the pass cannot be sure a bracket opens a collection it does not count it, so a
// document it finds too deep is too deep for every parser.
bool YamlNestsDeeperThan(std::string_view input, std::size_t maxDepth);

}  // namespace dz::recordio
