#pragma once

// Captures what a call writes to standard output (file descriptor 1).

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace dz::recordio::testing {

// Runs `fn` with standard output redirected to a temporary file; returns what it wrote.
template <class F>
std::string CaptureStdout(F&& fn) {
  std::fflush(stdout);
  char path[] = "/tmp/dz-stdout-XXXXXX";
  const int fd = mkstemp(path);
  const int saved = dup(STDOUT_FILENO);
  dup2(fd, STDOUT_FILENO);
  fn();
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(fd);
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::remove(path);
  return text.str();
}

}  // namespace dz::recordio::testing
