#pragma once

// The resource handlers of the program's record types; each is instantiated once, in its own
// source file.

#include "client/handler.h"
#include "model/dto/partner.h"

extern template class dz::client::ClientHandler<dz::model::dto::Partner>;
