/*
 * Writes text to file descriptors in full, looping over short and interrupted writes; WriteAll
 * first flushes C stdio for standard output or error and drops any failure.
 */
#include "core/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace dz::core {

Status WriteAllBytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(NewError(std::strerror(errno)));
    }
    // A short write drops the bytes written and loops for the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

void WriteAll(int fd, std::string_view text) {
  if (fd == STDOUT_FILENO) std::fflush(stdout);
  if (fd == STDERR_FILENO) std::fflush(stderr);
  (void)WriteAllBytes(fd, text);
}

void WriteStdout(std::string_view text) { WriteAll(STDOUT_FILENO, text); }

void WriteStderr(std::string_view text) { WriteAll(STDERR_FILENO, text); }

}  // namespace dz::core
