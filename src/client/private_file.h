#pragma once

#include <filesystem>
#include <string_view>

#include "core/error.h"

namespace dz::client {

// Creates `dir` and its missing parents, each accessible to the owner only, and narrows the
// folder itself to its owner.
core::Status MakePrivateDir(const std::filesystem::path& dir);

// Writes `content` to a new temporary file (0600) beside `target`, then renames it over
// `target`, so that a reader sees the old or the new content, never a torn one.
core::Status ReplaceFile(const std::filesystem::path& target, std::string_view content);

}  // namespace dz::client
