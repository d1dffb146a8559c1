#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace dz::client {

// Creates `dir` and its missing parents, each accessible to the owner only, and takes the
// permissions of group and others from the folder itself. A folder its owner may not write (made
// read-only on purpose) is left as it is and reported, since any write into it would fail or
// override that choice.
core::Status MakePrivateDir(const std::filesystem::path& dir);

// The file a write of `path` must replace: the target of a symbolic link, followed link by link
// (relative links against the link's folder), so that the link stays and its target gets the
// new content; `path` itself when it is no link.
std::filesystem::path WriteThroughTarget(const std::filesystem::path& path);

// Writes `content` to a new temporary file (0600) beside `target`, then renames it over
// `target`, so that a reader sees the old or the new content, never a torn one.
core::Status ReplaceFile(const std::filesystem::path& target, std::string_view content);

// Whether ReplaceFile could write beside `target`: makes and removes one of its temporary files.
core::Status CheckReplaceable(const std::filesystem::path& target);

// Removes the temporary files that ReplaceFile left beside `target` when a process ended in the
// middle of a write. Only call it under the folder's lock, where no other write is under way.
void RemoveLeftoverTemporaryFiles(const std::filesystem::path& target);

// How long FolderLock waits by default for another process to give the lock back: writes hold
// it for milliseconds, so only a stopped or hung process holds it this long.
inline constexpr std::chrono::milliseconds kFolderLockWait{10000};

// Holds an exclusive lock on a folder while it lives, so that processes changing files in the
// folder take turns (nothing when the folder cannot be opened). The folder locked is the one at
// the path when the lock is had: one removed or replaced meanwhile (by a reset in another process)
// is let go, and the lock is taken on what stands at the path now.
class FolderLock {
 public:
  // Takes the folder's lock, waiting at most `wait` for another process to give it back.
  explicit FolderLock(const std::filesystem::path& dir, std::chrono::milliseconds wait = kFolderLockWait);
  // Fails when another process kept the lock for the whole wait.
  core::Status Held() const;
  // Whether no folder stood at the path (any more) when the lock was to be taken.
  bool Gone() const { return gone_; }
  // Gives the lock back.
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  std::filesystem::path dir_;
  int fd_;
  bool timedOut_ = false;
  bool gone_ = false;
};

// Creates `dir` as MakePrivateDir does and takes its lock in `lock`. A folder removed before its
// lock was had is made anew (a few times at most), so that what is written under the lock lands
// in the folder that stands at the path.
core::Status LockPrivateDir(const std::filesystem::path& dir, std::optional<FolderLock>& lock);

// What reading a file with ReadRegularFile found.
struct FileContent {
  // Whether there was no file, a file that was read, something else than a regular file, or a
  // regular file that could not be read.
  enum class State { Missing, Read, NotRegular, Unreadable };
  // What was found.
  State state = State::Missing;
  // The bytes read (State::Read).
  std::string bytes;
  // Why the file could not be used (State::NotRegular and State::Unreadable).
  std::string problem;
};

// Reads a regular file, at most `maxBytes` + 1 bytes of it (one more than a caller accepts tells
// that it is too large). Anything else in its place (a folder, a FIFO, a device) is reported
// without being read, so that it can neither block nor flood the reader.
FileContent ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace dz::client
