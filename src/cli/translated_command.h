#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "cli/command.h"

namespace dz::cli {

// A new command with the usage `use`, its short and long help translated now from the
// catalogue keys `<name>_short` and `<name>_long`, and the example lines `example`.
std::unique_ptr<Command> NewTranslatedCommand(std::string use, std::string_view name, std::string example);

}  // namespace dz::cli
