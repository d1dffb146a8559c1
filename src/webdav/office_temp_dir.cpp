/*
 * Creates and removes the private scratch folder that office saves write into, printing a console
 * line for each failure. When the folder cannot be made, callers get "/tmp" instead, and
 * RemoveOfficeTempDir recognises that exact path and skips it. So the path that creation returns
 * must be handed back unchanged for removal.
 */
#include "webdav/office_temp_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "core/console.h"

namespace dz::webdav {

namespace {

// RemoveOfficeTempDir compares against this same value, so changing it changes both the fallback
// and the path that is protected from removal.
constexpr const char* kFallbackDir = "/tmp";

}  // namespace

std::filesystem::path CreateOfficeTempDir(const std::filesystem::path& parent) {
  std::error_code ec;
  const std::filesystem::path base = parent.empty() ? std::filesystem::temp_directory_path(ec) : parent;
  if (ec) {
    core::console::Printf("[virtualfs] warning: could not create temp dir: %v\n", ec.message());
    return kFallbackDir;
  }
  std::string pattern = (base / "webdav-office-XXXXXX").string();
  // mkdtemp overwrites the trailing XXXXXX in place, so pattern must be a writable buffer and
  // already holds the created path on success.
  if (::mkdtemp(pattern.data()) == nullptr) {
    core::console::Printf("[virtualfs] warning: could not create temp dir: mkdir %s: %v\n", pattern,
                          std::strerror(errno));
    return kFallbackDir;
  }
  return pattern;
}

void RemoveOfficeTempDir(const std::filesystem::path& dir) {
  if (dir == kFallbackDir) return;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  if (ec) {
    core::console::Printf("[virtualfs] warning: could not cleanup temp dir %s: %v\n", dir.string(), ec.message());
    return;
  }
  core::console::Printf("[virtualfs] cleaned up temp dir: %s\n", dir.string());
}

}  // namespace dz::webdav
