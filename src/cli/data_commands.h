#pragma once

#include "cli/command.h"

namespace dz::cli {

// Attaches `sync`: sends standard input to the global sync and writes the answer.
void AddSyncCommand(Command& root);
// Attaches `updates`: writes the global changes of every resource (--since).
void AddUpdatesCommand(Command& root);

}  // namespace dz::cli
