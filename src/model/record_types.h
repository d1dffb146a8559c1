#pragma once

#include <span>

#include "recordio/type_info.h"

namespace dz::model {

// The descriptions of every model record type, for checks that sweep them all.
std::span<const recordio::TypeInfoFn> AllRecordTypes();

}  // namespace dz::model
