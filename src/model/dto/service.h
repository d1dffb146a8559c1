#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/assignment.h"
#include "model/parts.h"
#include "recordio/type_info.h"

namespace dz::model::dto {

// A service that can be booked on assignments, as the server's API hands it out.
struct Service {
  // The text key.
  model::BaseModelID key;
  // The name.
  std::string Name;
  // The short name.
  std::string ShortName;
  // The description.
  std::optional<std::string> Description;
  // Whether the service is optional.
  std::optional<bool> Optional;
  // The definitions of the service's result fields.
  model::FieldConfigs FieldConfig;
  // The position in sorted lists.
  std::optional<std::int64_t> SortOrder;

  // The text key, unchanged.
  std::string GetID() const { return key.GetID(); }
};

}  // namespace dz::model::dto

DZ_DECLARE_RECORD(dz::model::dto, Service);
