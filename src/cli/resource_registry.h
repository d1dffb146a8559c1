#pragma once

#include "cli/command.h"
#include "recordio/table_owner.h"

namespace dz::cli {

// Attaches the resource commands to `root` in registry order, each with its aliases, its group
// and its subcommands, all working through the resource's own handler.
void AddResourceCommands(Command& root);

// The columns of every resource's tables, by resource ("partner"), built on first use: for telling
// an imported table of one resource from another's.
const recordio::TableOwners& ResourceTables();

}  // namespace dz::cli
