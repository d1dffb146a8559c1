#pragma once

#include <filesystem>

namespace dz::webdav {

// Creates the private folder that keeps the temporary files office applications write while
// saving: "webdav-office-" and a random part, in the system's temporary folder, owner-only. When
// that fails it prints a [virtualfs] warning and gives "/tmp", which it does not create.
std::filesystem::path CreateOfficeTempDir();

// Removes the folder with everything in it and prints the [virtualfs] cleanup line, or a warning
// line when that fails; the path "/tmp" itself is never removed.
void RemoveOfficeTempDir(const std::filesystem::path& dir);

}  // namespace dz::webdav
