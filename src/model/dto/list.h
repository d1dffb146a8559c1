#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace dz::model::dto {

// A free-form map from text to any value, written and read as a JSON or YAML object.
using List = std::map<std::string, nlohmann::json>;

}  // namespace dz::model::dto
