/*
 * Declares ClientHandler for 22 record types as extern templates. This stops every file that
 * includes the header from instantiating the handler's non-inline members for these types. Each
 * listed type therefore needs exactly one matching explicit definition, `template class
 * ClientHandler<T>;`, or linking fails. A new record type needs its model header added above, a
 * line here, and that definition.
 */
#pragma once

// The resource handlers of the program's record types; each is instantiated once, in its own
// source file.

#include "client/handler.h"
#include "model/assignment.h"
#include "model/business.h"
#include "model/dto/account.h"
#include "model/dto/client.h"
#include "model/dto/partner.h"
#include "model/dto/registration.h"
#include "model/dto/registration_token.h"
#include "model/dto/role.h"
#include "model/dto/service.h"
#include "model/dto/session.h"
#include "model/dto/task.h"
#include "model/rights.h"
#include "model/state.h"
#include "model/vqr/vqr_records.h"

// The record types come from three namespaces: model::vqr, model::dto and model. The template
// argument must name the same type as the matching definition, namespace included.
extern template class dz::client::ClientHandler<dz::model::vqr::VQR1>;
extern template class dz::client::ClientHandler<dz::model::vqr::VQR2>;
extern template class dz::client::ClientHandler<dz::model::vqr::VQR3>;
extern template class dz::client::ClientHandler<dz::model::vqr::VQRPLZ>;
extern template class dz::client::ClientHandler<dz::model::dto::Partner>;
extern template class dz::client::ClientHandler<dz::model::dto::Client>;
extern template class dz::client::ClientHandler<dz::model::dto::Task>;
extern template class dz::client::ClientHandler<dz::model::dto::Account>;
extern template class dz::client::ClientHandler<dz::model::Right>;
extern template class dz::client::ClientHandler<dz::model::dto::Role>;
extern template class dz::client::ClientHandler<dz::model::dto::Registration>;
extern template class dz::client::ClientHandler<dz::model::dto::Session>;
extern template class dz::client::ClientHandler<dz::model::dto::RegistrationToken>;
extern template class dz::client::ClientHandler<dz::model::Assignment>;
extern template class dz::client::ClientHandler<dz::model::Region>;
extern template class dz::client::ClientHandler<dz::model::dto::Service>;
extern template class dz::client::ClientHandler<dz::model::AssignmentType>;
extern template class dz::client::ClientHandler<dz::model::AssignmentState>;
extern template class dz::client::ClientHandler<dz::model::AssignmentPhase>;
extern template class dz::client::ClientHandler<dz::model::Creditor>;
extern template class dz::client::ClientHandler<dz::model::Debtor>;
extern template class dz::client::ClientHandler<dz::model::Document>;
