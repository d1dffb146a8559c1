#pragma once

#include "cli/command.h"

namespace dz::cli {

// Attaches `serve`: runs the local WebDAV bridge to the current server's records until Ctrl+C.
void AddServeCommand(Command& root);

}  // namespace dz::cli
