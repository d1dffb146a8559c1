#pragma once

#include <string>
#include <vector>

namespace dz::core {

// Start-up step 1: the loggers exist at level INFO; "--debug" and "--trace" are taken out of
// `args` (the program's arguments, program name first) and set the log level.
void StartLogging(std::vector<std::string>& args);

// Start-up step 2: the common catalogue files are loaded, then "--language <code>" is taken out
// of `args` and makes the code current.
void StartCatalogue(std::vector<std::string>& args);

// Start-up step 3: the build facts are read and the version texts composed.
void StartBuildInfo();

// Start-up step 5: loads the connector catalogue file; later calls do nothing.
void LoadConnectorCatalogue();

// Start-up step 7: loads the client catalogue files; later calls do nothing.
void LoadClientCatalogue();

}  // namespace dz::core
