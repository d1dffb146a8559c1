/*
 * Maps disk files in a private temporary folder onto the bridge's File interface and sorts out
 * names the bridge meets. OpenTempFile wraps a raw descriptor in TempFile, whose writes enforce a
 * byte cap and whose Close keeps the file on disk. StatTempFile, RemoveTempFile and ReadTempFile
 * act on paths directly. Every system failure goes through SystemError, which turns errno into the
 * file system's error kinds via KindOf, so callers can test the kind instead of the text.
 */
#include "webdav/temp_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>

#include "core/console.h"
#include "core/fmt.h"
#include "webdav/log_line.h"

namespace dz::webdav {

namespace {

// The file system's error kind for a system error number, if one fits.
const core::Error* KindOf(int errnum) {
  // EACCES and EPERM both become ErrPermission, and EINVAL and ENAMETOOLONG both become
  // ErrInvalid; any other number, such as EIO, gets no kind, and SystemError then returns a plain
  // error.
  switch (errnum) {
    case ENOENT:
      return &ErrNotExist();
    case EEXIST:
      return &ErrExist();
    case EACCES:
    case EPERM:
      return &ErrPermission();
    case EISDIR:
      return &ErrIsDir();
    case ENOTDIR:
      return &ErrNotDir();
    case EFBIG:
      return &ErrTooLarge();
    case EINVAL:
    case ENAMETOOLONG:
      return &ErrInvalid();
    default:
      return nullptr;
  }
}

FileInfo InfoOf(const struct stat& st, std::string_view name) {
  FileInfo info;
  info.Name = std::string(name);
  info.IsDir = S_ISDIR(st.st_mode);
  // Directories report size 0 whatever st_size says, and only the permission bits are kept, so a
  // mode of 0100644 becomes 0644.
  info.Size = info.IsDir ? 0 : static_cast<std::int64_t>(st.st_size);
  info.Mode = st.st_mode & 0777;
  info.ModTime = core::Time::Unix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return info;
}

// A file on disk in the private temporary folder.
class TempFile : public File {
 public:
  // writtenBy may be empty, and SaveFrom then does nothing; the handle owns fd and closes it once,
  // in Close or else in the destructor.
  TempFile(int fd, std::string path, std::size_t maxBytes, std::function<void(const ClientIdentity&)> writtenBy = {})
      : fd_(fd), path_(std::move(path)), maxBytes_(maxBytes), writtenBy_(std::move(writtenBy)) {}
  ~TempFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  core::Result<std::size_t> Read(std::span<char> buffer) override {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return core::Fail(SystemError("read", path_, errno));
    }
  }

  // Unlike Read, this keeps calling pread until the buffer is full or the file ends, so a short
  // count means end of file; pread leaves the descriptor's position unchanged.
  core::Result<std::size_t> ReadAt(std::span<char> buffer, std::int64_t offset) override {
    if (offset < 0) return core::Fail(core::Error(core::Sprintf("read %s: negative offset", path_), ErrInvalid()));
    std::size_t done = 0;
    while (done < buffer.size()) {
      const ssize_t n = ::pread(fd_, buffer.data() + done, buffer.size() - done, offset + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return core::Fail(SystemError("read", path_, errno));
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  core::Result<std::size_t> Write(std::string_view data) override {
    // The cap is checked against the current position plus the new bytes: with maxBytes 100 and
    // position 90, a 20-byte write gives 110 and fails before anything is written. The descriptor
    // stays open after the file is truncated and unlinked.
    const off_t pos = ::lseek(fd_, 0, SEEK_CUR);
    if (pos < 0) return core::Fail(SystemError("write", path_, errno));
    if (static_cast<std::uint64_t>(pos) + data.size() > maxBytes_) {
      // An over-large upload leaves nothing behind that a later rename could import.
      (void)::ftruncate(fd_, 0);
      (void)::unlink(path_.c_str());
      return core::Fail(core::Errorf("write %s: %w", path_, ErrTooLarge()));
    }
    std::size_t done = 0;
    // write may store fewer bytes than asked, so the loop resumes after the stored part and
    // restarts on EINTR.
    while (done < data.size()) {
      const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return core::Fail(SystemError("write", path_, errno));
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  core::Result<std::int64_t> Seek(std::int64_t offset, int whence) override {
    const off_t pos = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (pos < 0) return core::Fail(SystemError("seek", path_, errno));
    return static_cast<std::int64_t>(pos);
  }

  core::Status Close() override {
    // A second Close finds fd_ at -1 and fails with ErrInvalid, instead of closing a descriptor
    // number that may by then belong to another file.
    if (fd_ < 0) return core::Fail(core::Errorf("close %s: %w", path_, ErrInvalid()));
    const int rc = ::close(fd_);
    // errno is saved before the log line, which may overwrite it.
    const int errnum = errno;
    fd_ = -1;
    logline::Printf("[virtualfs] closed temp file: %s (keeping for Excel rename)\n", path_);
    if (rc != 0) return core::Fail(SystemError("close", path_, errnum));
    return {};
  }

  core::Result<std::vector<FileInfo>> Readdir(int) override { return core::Fail(ErrNotDir()); }

  core::Result<FileInfo> Stat() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return core::Fail(SystemError("stat", path_, errno));
    // The name is the part after the last slash; with no slash, rfind gives npos and npos + 1
    // wraps to 0, so the whole path becomes the name.
    return InfoOf(st, path_.substr(path_.rfind('/') + 1));
  }

  void SaveFrom(const ClientIdentity& client, std::string_view) override {
    if (writtenBy_) writtenBy_(client);
  }

 private:
  int fd_;
  const std::string path_;
  const std::size_t maxBytes_;
  const std::function<void(const ClientIdentity&)> writtenBy_;
};

}  // namespace

bool IsExcelTempFile(std::string_view name) {
  // Prefixes are tested first, then infixes, then suffixes, and the first match wins; for example,
  // "report.tmp.xlsx" is caught by the ".tmp" infix.
  static constexpr std::array<std::string_view, 5> kPrefixes = {"~$", "._", ".~lock.", "Word_", "Excel_"};
  static constexpr std::array<std::string_view, 3> kInfixes = {".tmp", ".temp", ".sb-"};
  static constexpr std::array<std::string_view, 4> kSuffixes = {".bak", ".backup", "~", ".TMP"};
  for (std::string_view p : kPrefixes) {
    if (name.starts_with(p)) return true;
  }
  for (std::string_view p : kInfixes) {
    if (name.find(p) != std::string_view::npos) return true;
  }
  for (std::string_view p : kSuffixes) {
    if (name.ends_with(p)) return true;
  }
  return false;
}

bool IsOfficeLockFile(std::string_view name) {
  // The length tests demand a document name after the marker: ".~lock." plus "#" is 8 characters,
  // so ".~lock.a#" (9) matches but ".~lock.#" does not, and "~$" alone does not either.
  return (name.starts_with(".~lock.") && name.ends_with('#') && name.size() > 8) ||
         (name.starts_with("~$") && name.size() > 2);
}

bool IsSinglePathElement(std::string_view name) {
  // The explicit length 3 puts NUL into the set; built from the literal alone, the view would stop
  // at the NUL.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

core::Error SystemError(std::string_view op, std::string_view path, int errnum) {
  const std::string text = core::Sprintf("%s %s: %s", op, path, std::strerror(errnum));
  if (const core::Error* kind = KindOf(errnum)) return core::Error(text, *kind);
  return core::NewError(text);
}

core::Result<std::unique_ptr<File>> OpenTempFile(const std::string& path, int flags, std::uint32_t mode,
                                                 std::size_t maxBytes,
                                                 std::function<void(const ClientIdentity&)> writtenBy) {
  // O_CLOEXEC is added to every open so that programs the process starts do not inherit the
  // descriptor.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return core::Fail(SystemError("open", path, errno));
  return std::unique_ptr<File>(std::make_unique<TempFile>(fd, path, maxBytes, std::move(writtenBy)));
}

core::Result<FileInfo> StatTempFile(const std::string& path, std::string_view name) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return core::Fail(SystemError("stat", path, errno));
  return InfoOf(st, name);
}

core::Status RemoveTempFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return core::Fail(SystemError("remove", path, errno));
  return {};
}

core::Result<std::string> ReadTempFile(const std::string& path, std::size_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return core::Fail(SystemError("open", path, errno));
  // The TempFile on the stack closes the descriptor when the function returns, on success and
  // failure alike.
  TempFile file(fd, path, maxBytes);
  auto content = ReadAll(file, maxBytes);
  // A failure with no cause gets the path prefixed, as "read <path>: ..."; a failure that already
  // wraps a cause is returned unchanged.
  if (!content && !content.error().HasCause()) return core::Fail(core::Errorf("read %s: %w", path, content.error()));
  return content;
}

}  // namespace dz::webdav
