#pragma once

#include <optional>
#include <string>

#include "core/error.h"
#include "recordio/type_info.h"

namespace dz::model::dto {

// The external-reference part of a transfer record.
struct BaseModelRef {
  // The external reference.
  std::optional<std::string> REF;

  // The external reference.
  const std::optional<std::string>& GetREF() const { return REF; }
  // Stores the external reference; never fails.
  core::Status SetREF(std::optional<std::string> ref) {
    REF = std::move(ref);
    return {};
  }
};

}  // namespace dz::model::dto

DZ_DECLARE_RECORD(dz::model::dto, BaseModelRef);
