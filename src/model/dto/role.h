#pragma once

#include "model/account.h"

namespace dz::model::dto {

// A role as the server's API hands it out: the same record, fields and tags as the model's role
// (its accounts are never written or read).
using Role = model::Role;

}  // namespace dz::model::dto
