#pragma once

#include <nlohmann/json.hpp>

#include "cli/command.h"

namespace dz::cli {

// Attaches `bearer`: prints the current session identifier without a line end.
void AddBearerCommand(Command& root);
// Attaches `config`: prints the configuration file's path and the settings, secrets masked.
void AddConfigCommand(Command& root);
// Attaches `language`: makes a supported language current and stores it.
void AddLanguageCommand(Command& root);
// Attaches `reset`: removes the configuration folder.
void AddResetCommand(Command& root);
// Attaches `uuid`: prints a new random UUID.
void AddUuidCommand(Command& root);

// The settings with every context's private key and session identifier replaced by a mask
// (empty values stay empty, so the output still tells whether they exist) and the password of
// every context's URL shown as "xxxxx".
nlohmann::json MaskSecrets(nlohmann::json settings);

}  // namespace dz::cli
