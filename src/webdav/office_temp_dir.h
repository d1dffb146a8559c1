#pragma once

#include <filesystem>

namespace dz::webdav {

// Creates the private folder that keeps the temporary files office applications write while
// saving: "webdav-office-" and a random part, owner-only, in `parent` (the system's temporary
// folder when empty). When that fails it prints a [virtualfs] warning and gives "/tmp", which it
// does not create.
std::filesystem::path CreateOfficeTempDir(const std::filesystem::path& parent = {});

// Removes the folder with everything in it and prints the [virtualfs] cleanup line, or a warning
// line when that fails; the path "/tmp" itself is never removed.
void RemoveOfficeTempDir(const std::filesystem::path& dir);

}  // namespace dz::webdav
