#pragma once

#include <string_view>

#include "cli/command.h"
#include "core/error.h"

namespace dz::cli {

// IDs of the six command groups of the root, in the order they are attached.
inline constexpr std::string_view kGroupLegacy = "legacy";
inline constexpr std::string_view kGroupSession = "session";
inline constexpr std::string_view kGroupAdmin = "admin";
inline constexpr std::string_view kGroupDto = "dto";
inline constexpr std::string_view kGroupModel = "model";
inline constexpr std::string_view kGroupReference = "reference";

// The root of the command tree; top-level commands are attached to it during start-up.
Command& RootCmd();

// Start-up step 9: translates the root's help texts and attaches the groups and the
// top-level commands in their fixed order.
void BuildCommandTree();

// Registers the four global options on `root`, translating their descriptions now.
void AddGlobalOptions(Command& root);

// The pre-run step: stores --url (switching the server context), --quiet, --dry (printing
// "DRY RUN") and --format into the process-wide settings.
void PreRun(Command& cmd, const Args& args);

// Registers the global options and the pre-run step on RootCmd, then parses `args` (the
// argument list without the program name) and runs the chosen command.
core::Status Execute(const Args& args);

}  // namespace dz::cli
