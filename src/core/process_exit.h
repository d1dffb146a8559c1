#pragma once

#include <functional>

namespace dz::core {

// What ends the process with an exit status; it must not return.
using ExitHandler = std::function<void(int)>;

// Installs `handler` as the way the process ends and gives back the one it replaces. Tests install
// a handler that throws, so that code which ends the process can be run in-process. An empty
// handler restores the default (end the process at once).
ExitHandler SetExitHandler(ExitHandler handler);

// The one way the program ends early: flushes standard output and standard error, then ends the
// process with `status` through the installed handler.
[[noreturn]] void Exit(int status);

}  // namespace dz::core
