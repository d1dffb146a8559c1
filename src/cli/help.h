#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace dz::cli {

class Command;

// The usage text of a command: usage lines, aliases, examples, listed subcommands and options.
std::string UsageText(const Command& cmd);

// The help text of a command: its long help (or short help) followed by its usage text.
std::string HelpText(const Command& cmd);

// The error for a word that names no subcommand of `cmd`, with suggestions when there are any.
core::Error UnknownCommandError(const Command& cmd, std::string_view word);

}  // namespace dz::cli
