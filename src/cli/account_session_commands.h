#pragma once

#include <memory>

#include "cli/command.h"

namespace dz::cli {

// token <ID> [ID...] (under account): a new registration token for each account.
std::unique_ptr<Command> GetAccountTokenCmd();
// expire <ID> [ID...] (under session): expires each session.
std::unique_ptr<Command> GetSessionExpireCmd();
// prolong <ID> [ID...] (under session): prolongs each session.
std::unique_ptr<Command> GetSessionProlongCmd();

}  // namespace dz::cli
