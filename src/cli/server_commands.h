#pragma once

#include "cli/command.h"

namespace dz::cli {

// Attaches the hidden commands that switch to a fixed server: prod, app, demo, lab, local.
void AddServerProfileCommands(Command& root);
// Attaches `server`: shows the current server URL or switches to a new one.
void AddServerCommand(Command& root);

}  // namespace dz::cli
