#pragma once

#include <vector>

#include "recordio/type_info.h"

namespace dz::recordio {

// The keyed members of a record type as one format writes them, in order:
// embedded parts flattened (YAML: only parts tagged "inline"; other parts
// become a member keyed by the part's lower-cased type name), members tagged
// "-" left out, and of several members with the same key the shallowest (or
// the only tagged one among equally shallow ones) kept. Computed once per
// type and format; safe to call from any thread.
const std::vector<KeyedField>& KeyedFields(const TypeInfo& record, Format format);

}  // namespace dz::recordio
