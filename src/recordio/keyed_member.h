#pragma once

#include "recordio/type_info.h"

namespace dz::recordio {

// The writable member that `field` names inside `record` (a record of the field's plan); absent
// references to embedded parts on the way are first filled with default values.
MutView KeyedMemberForWriting(void* record, const KeyedField& field);

}  // namespace dz::recordio
