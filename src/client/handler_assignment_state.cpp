/*
 * Instantiates the handler template for assignment-state records.
 */
#include "client/resource_handlers.h"

template class dz::client::ClientHandler<dz::model::AssignmentState>;
