#pragma once

#include <optional>
#include <string>

#include "core/error.h"
#include "core/types/time.h"
#include "core/types/uuid.h"
#include "model/dto/dto.h"
#include "model/meta.h"
#include "recordio/list.h"
#include "recordio/type_info.h"

namespace dz::model::dto {

// The bookkeeping part of the task record: the model's bookkeeping data from ClientID to REF, and
// the tags, without the hash, the display name and the loaded records.
struct Meta {
  // The record base made for the model's bookkeeping data.
  Dto<model::Meta> dto;
  // The owning client.
  std::optional<core::UUID> ClientID;
  // The owning partner.
  std::optional<core::UUID> PartnerID;
  // The account the record is assigned to.
  std::optional<core::UUID> AssigneeID;
  // The owning account.
  std::optional<core::UUID> OwnerID;
  // The creation time.
  std::optional<core::Time> Created;
  // The creating account.
  std::optional<core::UUID> CreatorID;
  // The time of the last change.
  std::optional<core::Time> Modified;
  // The account of the last change.
  std::optional<core::UUID> ModifierID;
  // The archive time; set means archived.
  std::optional<core::Time> Archived;
  // The removal time; set means removed.
  std::optional<core::Time> Deleted;
  // The external reference.
  std::optional<std::string> REF;
  // Free tags.
  recordio::List<std::string> Tags;

  // Copies the twelve fields from the model's bookkeeping data; never fails, logs nothing.
  core::Status FromModel(const model::Meta& m);
  // Logs the error line "Meta To Model should not happen uncontrolled!", then copies the twelve
  // fields into `m` (its hash, display name and loaded records stay); never fails.
  core::Status DtoToModel(model::Meta& m) const;
  // The record base's conversion: logs "Not implemented" and leaves `m` unchanged.
  core::Status ToModel(model::Meta& m) const { return dto.ToModel(m); }
};

}  // namespace dz::model::dto

DZ_DECLARE_RECORD(dz::model::dto, Meta);
