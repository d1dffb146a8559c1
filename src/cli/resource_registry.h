#pragma once

#include "cli/command.h"

namespace dz::cli {

// Attaches the resource commands to `root` in registry order, each with its aliases, its group
// and its subcommands, all working through the resource's own handler.
void AddResourceCommands(Command& root);

}  // namespace dz::cli
