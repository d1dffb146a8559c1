/*
 * Handles files in an owner-only folder through POSIX calls. MakePrivateDir creates owner-only
 * folders, and LockPrivateDir pairs it with a flock-based FolderLock that rechecks which folder it
 * locked. ReplaceFile writes the new content to a temporary file, syncs it and renames it over the
 * target, while CheckReplaceable and RemoveLeftoverTemporaryFiles use the same "<name>.tmp-"
 * prefix from TemporaryPrefix. ReadRegularFile reads a bounded number of bytes and refuses
 * anything that is not a regular file.
 */
#include "client/private_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "core/fmt.h"

namespace dz::client {

namespace fs = std::filesystem;

namespace {

// The prefix of the temporary files ReplaceFile makes beside `target`.
std::string TemporaryPrefix(const fs::path& target) { return target.filename().string() + ".tmp-"; }

std::string ErrnoText(int err) { return std::generic_category().message(err); }

}  // namespace

core::Status MakePrivateDir(const fs::path& dir) {
  fs::path partial;
  for (const auto& part : dir) {
    partial /= part;
    // Each prefix of the path is made with 0700 (the umask can narrow it further). EEXIST is
    // accepted, so parents that already exist keep their own mode; only `dir` itself is checked
    // and tightened below.
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      return core::Fail(core::Errorf("mkdir %s: %s", partial.string(), ErrnoText(errno)));
    }
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return core::Fail(core::Errorf("stat %s: %s", dir.string(), ErrnoText(errno)));
  // Something other than a folder at `dir` is reported with the EEXIST text, as a failed mkdir
  // would report it.
  if (!S_ISDIR(st.st_mode)) return core::Fail(core::Errorf("mkdir %s: %s", dir.string(), ErrnoText(EEXIST)));
  const unsigned mode = st.st_mode & 07777;
  if ((mode & S_IWUSR) == 0) {
    return core::Fail(core::Errorf("the folder %s is read-only (mode %04o); it is left as it is", dir.string(), mode));
  }
  // This clears only the group and other bits: 0755 becomes 0700, and 0700 skips the chmod call.
  if ((mode & 077) != 0 && ::chmod(dir.c_str(), mode & ~077u) != 0) {
    return core::Fail(core::Errorf("chmod %s: %s", dir.string(), ErrnoText(errno)));
  }
  return {};
}

fs::path WriteThroughTarget(const fs::path& path) {
  // As many links as the system itself follows; a longer chain is left for the read to report.
  constexpr int kMaxLinks = 40;
  fs::path at = path;
  for (int n = 0; n < kMaxLinks; ++n) {
    std::error_code ec;
    // read_symlink fails when `at` is not a link or does not exist, and that ends the walk. A
    // relative target is joined to the link's folder without normalising, so a link /a/cfg
    // pointing to ../x gives /a/../x.
    const fs::path next = fs::read_symlink(at, ec);
    if (ec) break;
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return at;
}

namespace {

// Makes a new temporary file beside `target` (its path in `pattern`), or fails.
core::Result<int> MakeTemporaryFile(const fs::path& target, std::string& pattern) {
  pattern = (target.parent_path() / (TemporaryPrefix(target) + "XXXXXX")).string();
  // mkstemp replaces the XXXXXX in place, which is why `pattern` must be a writable std::string,
  // and it creates a new file that no other process can have opened.
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return core::Fail(core::Errorf("open %s: %s", pattern, ErrnoText(errno)));
  return fd;
}

}  // namespace

core::Status CheckReplaceable(const fs::path& target) {
  std::string pattern;
  auto fd = MakeTemporaryFile(target, pattern);
  if (!fd) return core::Fail(fd.error());
  ::close(*fd);
  ::unlink(pattern.c_str());
  return {};
}

core::Status ReplaceFile(const fs::path& target, std::string_view content) {
  std::string pattern;
  auto made = MakeTemporaryFile(target, pattern);
  if (!made) return core::Fail(made.error());
  const int fd = *made;
  auto fail = [&](std::string_view what) {
    // errno is saved first because close and unlink may overwrite it before the message is built.
    const int err = errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    return core::Fail(core::Errorf("%s %s: %s", what, pattern, ErrnoText(err)));
  };
  if (::fchmod(fd, 0600) != 0) return fail("chmod");
  std::size_t done = 0;
  // write may store fewer bytes than asked, so the loop continues from `done`. A write interrupted
  // by a signal (EINTR) is retried.
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("write");
    }
    done += static_cast<std::size_t>(n);
  }
  // The data is synced before the rename, so the target never names a file whose content is not
  // yet on disk.
  if (::fsync(fd) != 0) return fail("sync");
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(pattern.c_str());
    return core::Fail(core::Errorf("close %s: %s", pattern, ErrnoText(err)));
  }
  // The temporary file is in the target's own folder, so rename stays on one file system and
  // replaces the target in one step.
  if (::rename(pattern.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(pattern.c_str());
    return core::Fail(core::Errorf("rename %s: %s", target.string(), ErrnoText(err)));
  }
  return {};
}

void RemoveLeftoverTemporaryFiles(const fs::path& target) {
  const std::string prefix = TemporaryPrefix(target);
  std::error_code ec;
  // Using error codes means an unreadable folder simply ends the loop. Failed unlinks are ignored.
  for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (path.filename().string().starts_with(prefix)) ::unlink(path.c_str());
  }
}

namespace {

// Whether the open folder `fd` is the one that stands at `dir` now.
bool StandsAt(int fd, const fs::path& dir) {
  struct stat held {};
  struct stat now {};
  // The folder is the same one when the device and inode of the open descriptor equal those now
  // found at the path.
  return ::fstat(fd, &held) == 0 && ::stat(dir.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
         held.st_ino == now.st_ino;
}

}  // namespace

// Each round opens the folder and polls a non-blocking flock every 10 ms until `deadline`, which
// is about 1000 tries with the default wait. Once locked, it checks that the folder still stands
// at the path; if not, it reopens whatever stands there now.
FolderLock::FolderLock(const fs::path& dir, std::chrono::milliseconds wait) : dir_(dir), fd_(-1) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
      gone_ = errno == ENOENT || errno == ENOTDIR;
      return;
    }
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) return;
      if (std::chrono::steady_clock::now() >= deadline) {
        timedOut_ = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (StandsAt(fd_, dir)) return;
    // The folder was removed or replaced while this process waited: its lock guards nothing.
    ::close(fd_);
    fd_ = -1;
  }
}

// Only a timeout is reported as a failure here. A vanished folder is read through Gone().
core::Status FolderLock::Held() const {
  if (!timedOut_) return {};
  return core::Fail(core::Errorf("the folder %s is kept locked by another process", dir_.string()));
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

core::Status LockPrivateDir(const fs::path& dir, std::optional<FolderLock>& lock) {
  // Each round but the last lost the folder to a reset in the moment between making and locking it.
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    // Resetting first releases the previous round's lock before the folder is made again.
    lock.reset();
    if (auto st = MakePrivateDir(dir); !st) return st;
    lock.emplace(dir);
    if (auto st = lock->Held(); !st) return st;
    // Gone means the folder vanished between mkdir and open, so the next round makes it again;
    // after 5 such losses the call fails.
    if (!lock->Gone()) return {};
  }
  return core::Fail(core::Errorf("the folder %s cannot be locked: it is removed as soon as it is made", dir.string()));
}

FileContent ReadRegularFile(const fs::path& path, std::size_t maxBytes) {
  FileContent out;
  // Opening without waiting: a FIFO in the file's place must not block until a writer comes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return out;
    struct stat st {};
    // The open failed, so stat tells the two cases apart: something that is not a regular file is
    // reported as such, and anything else is reported with the error text from open.
    const bool other = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    out.state = other ? FileContent::State::NotRegular : FileContent::State::Unreadable;
    out.problem = other ? "not a regular file" : ErrnoText(err);
    return out;
  }
  struct stat st {};
  // fstat checks the file that was actually opened, not whatever may stand at the path later, so a
  // folder that opened without error is still refused here.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    out.state = FileContent::State::NotRegular;
    out.problem = "not a regular file";
    return out;
  }
  out.state = FileContent::State::Read;
  // The buffer holds one byte more than the limit: with maxBytes 1024, up to 1025 bytes are read,
  // and a 1025-byte result tells the caller the file is too large.
  out.bytes.resize(maxBytes + 1);
  std::size_t done = 0;
  while (done < out.bytes.size()) {
    const ssize_t n = ::read(fd, out.bytes.data() + done, out.bytes.size() - done);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      out.state = FileContent::State::Unreadable;
      out.problem = ErrnoText(errno);
      out.bytes.clear();
      ::close(fd);
      return out;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // The buffer is shrunk to the bytes actually read; a short file ends the loop at the first
  // zero-byte read.
  out.bytes.resize(done);
  return out;
}

}  // namespace dz::client
