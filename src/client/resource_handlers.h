#pragma once

// The resource handlers of the program's record types; each is instantiated once, in its own
// source file.

#include "client/handler.h"
#include "model/dto/account.h"
#include "model/dto/client.h"
#include "model/dto/partner.h"
#include "model/dto/task.h"

extern template class dz::client::ClientHandler<dz::model::dto::Account>;
extern template class dz::client::ClientHandler<dz::model::dto::Client>;
extern template class dz::client::ClientHandler<dz::model::dto::Partner>;
extern template class dz::client::ClientHandler<dz::model::dto::Task>;
