#pragma once

#include <functional>
#include <optional>

#include "core/process_exit.h"

namespace dz::core::testing_support {

// Thrown by the test exit handler in place of ending the process.
struct ExitRequested {
  int status;
};

// Runs `body` with an exit handler that throws instead of ending the process; gives the exit
// status it asked for, or nothing when `body` returned normally.
inline std::optional<int> RunCatchingExit(const std::function<void()>& body) {
  ExitHandler previous = SetExitHandler([](int status) { throw ExitRequested{status}; });
  std::optional<int> status;
  try {
    body();
  } catch (const ExitRequested& e) {
    status = e.status;
  }
  SetExitHandler(std::move(previous));
  return status;
}

}  // namespace dz::core::testing_support
