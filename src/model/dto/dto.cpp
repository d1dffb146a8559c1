/*
 * Helpers behind the empty record base Dto: its type name, its log line and its description, which
 * has no members.
 */
#include "model/dto/dto.h"

#include "core/fmt.h"
#include "model/dto/platform_log.h"

namespace dz::model::dto {

std::string DtoTypeName(std::string_view model) { return core::Sprintf("*dto.Dto[model.%s]", model); }

void LogNotImplemented(std::string_view operation, std::string_view typeName) {
  PlatformLogger().Error(core::Sprintf("Not implemented: %s on %s", operation, typeName));
}

template <class M>
void describe(recordio::RecordBuilder<Dto<M>>& b) {
  (void)b;
}

}  // namespace dz::model::dto

// These instantiations match the extern declarations in the header, so other units reuse these two
// type descriptions.
template const ::dz::recordio::TypeInfo& ::dz::recordio::TypeInfoOf<dz::model::dto::Dto<dz::model::Meta>>();
template const ::dz::recordio::TypeInfo& ::dz::recordio::TypeInfoOf<dz::model::dto::Dto<dz::model::Assignment>>();
