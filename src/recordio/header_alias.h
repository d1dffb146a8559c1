#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace dz::recordio {

// Maps lower-cased column names of a record type to the paths of their members.
using ColumnMap = std::map<std::string, std::vector<int>, std::less<>>;

// A copy of `aliases` with every key and value lower-cased (Unicode lower-casing).
std::map<std::string, std::string> NormalizeAliasMap(const std::map<std::string, std::string>& aliases);

// The table of alternative column headers (German and legacy names) to column names, lower-cased;
// built on first use and read-only afterwards.
const std::map<std::string, std::string, std::less<>>& headerAliases();

// The column name under which `header` is looked up in `columns`: the lower-cased header when it
// names a column, else its alias when the alias names a column, else the lower-cased header.
std::string resolveFieldName(std::string_view header, const ColumnMap& columns);

}  // namespace dz::recordio
