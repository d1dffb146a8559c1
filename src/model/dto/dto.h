#pragma once

#include <string>
#include <string_view>

#include "core/error.h"
#include "recordio/type_info.h"

namespace dz::model {
struct Meta;
struct Assignment;
}  // namespace dz::model

namespace dz::model::dto {

// The type name (as %T prints it) of the record base made for the model record type `model`
// ("*dto.Dto[model.Meta]").
std::string DtoTypeName(std::string_view model);

// Writes the platform logger's line "Not implemented: <operation> on <type name>".
void LogNotImplemented(std::string_view operation, std::string_view typeName);

// A record base without fields, made for the model record type M: it gives a transfer record the
// two conversions below, which records with a conversion of their own replace. It adds nothing to
// the record formats except, in YAML, the key dto with an empty mapping.
template <class M>
struct Dto {
  // Writes the "Not implemented" line and leaves `model` unchanged.
  core::Status ToModel(M& model) const {
    (void)model;
    LogNotImplemented("ToModel", DtoTypeName(recordio::UnqualifiedTypeName<M>()));
    return {};
  }
  // Writes the "Not implemented" line and changes nothing.
  core::Status FromModel(const M& model) {
    (void)model;
    LogNotImplemented("FromModel", DtoTypeName(recordio::UnqualifiedTypeName<M>()));
    return {};
  }
};

// Describes the record base (no members; its record name is "Dto").
template <class M>
void describe(recordio::RecordBuilder<Dto<M>>& b);

}  // namespace dz::model::dto

extern template const ::dz::recordio::TypeInfo& ::dz::recordio::TypeInfoOf<dz::model::dto::Dto<dz::model::Meta>>();
extern template const ::dz::recordio::TypeInfo& ::dz::recordio::TypeInfoOf<
    dz::model::dto::Dto<dz::model::Assignment>>();
