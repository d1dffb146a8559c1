#pragma once

#include <optional>
#include <string>

#include "core/types/time.h"
#include "core/types/uuid.h"
#include "model/history.h"
#include "recordio/type_info.h"

namespace dz::model::dto {

// One entry of a record's history as the server's API hands it out; it has no identifier.
struct HistoryEntry {
  // The identifier of the record the entry belongs to.
  std::string EntityID;
  // When the change happened.
  core::Time Timestamp;
  // The kind of change.
  model::HistoryType Type;
  // The kind of record.
  std::string EntityType;
  // The acting account.
  core::UUID AccountID;
  // The acting account's display name.
  std::string AccountDisplayName;
  // Details of the change.
  std::optional<std::string> Value;
};

}  // namespace dz::model::dto

DZ_DECLARE_RECORD(dz::model::dto, HistoryEntry);
