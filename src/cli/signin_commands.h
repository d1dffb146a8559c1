#pragma once

#include "cli/command.h"

namespace dz::cli {

// Attaches `health`: asks the server's health and ends with status 1 when it does not answer.
void AddHealthCommand(Command& root);
// Attaches `login`: signs the registered device in.
void AddLoginCommand(Command& root);
// Attaches `logout`: ends the current session.
void AddLogoutCommand(Command& root);
// Attaches `register <token>`: registers this device with a registration token.
void AddRegisterCommand(Command& root);
// Attaches `version`: prints the server's and this client's version.
void AddVersionCommand(Command& root);

}  // namespace dz::cli
