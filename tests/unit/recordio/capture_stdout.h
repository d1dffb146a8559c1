#pragma once

// Captures what a call writes to standard output or standard error.

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace dz::recordio::testing {

// Runs `fn` with the file descriptor `fd` redirected to a temporary file; returns what was written to it.
template <class F>
std::string CaptureFd(int fd, F&& fn) {
  std::fflush(stdout);
  std::fflush(stderr);
  char path[] = "/tmp/dz-capture-XXXXXX";
  const int file = mkstemp(path);
  const int saved = dup(fd);
  dup2(file, fd);
  fn();
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(saved, fd);
  close(saved);
  close(file);
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::remove(path);
  return text.str();
}

// Runs `fn` with standard output redirected to a temporary file; returns what it wrote.
template <class F>
std::string CaptureStdout(F&& fn) {
  return CaptureFd(STDOUT_FILENO, std::forward<F>(fn));
}

// Runs `fn` with standard error redirected to a temporary file; returns what it wrote.
template <class F>
std::string CaptureStderr(F&& fn) {
  return CaptureFd(STDERR_FILENO, std::forward<F>(fn));
}

}  // namespace dz::recordio::testing
