#include "core/process_exit.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <utility>

namespace dz::core {

namespace {
std::mutex& HandlerMutex() {
  static std::mutex m;
  return m;
}
ExitHandler& Handler() {
  static ExitHandler handler;
  return handler;
}
}  // namespace

ExitHandler SetExitHandler(ExitHandler handler) {
  std::lock_guard lock(HandlerMutex());
  return std::exchange(Handler(), std::move(handler));
}

void Exit(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  ExitHandler handler;
  {
    std::lock_guard lock(HandlerMutex());
    handler = Handler();
  }
  if (handler) handler(status);
  // Ends without running static destructors, so threads that are still serving requests never see
  // torn-down process state.
  std::_Exit(status);
}

}  // namespace dz::core
