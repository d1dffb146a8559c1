#pragma once

#include <string_view>

#include "core/error.h"

namespace dz::core {

// Writes all of `bytes` to the file descriptor `fd`, retrying short and interrupted writes; fails
// with the system's reason. C stdio buffers are left alone.
Status WriteAllBytes(int fd, std::string_view bytes);

// Writes all of `text` to the file descriptor `fd`, retrying short and interrupted writes; a
// failure is ignored (output is best effort). Pending C stdio output on that stream is flushed
// first, so lines keep their call order.
void WriteAll(int fd, std::string_view text);
// Writes `text` to standard output (see WriteAll).
void WriteStdout(std::string_view text);
// Writes `text` to standard error (see WriteAll).
void WriteStderr(std::string_view text);

}  // namespace dz::core
