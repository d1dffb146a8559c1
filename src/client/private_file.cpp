#include "client/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "core/fmt.h"

namespace dz::client {

namespace fs = std::filesystem;

core::Status MakePrivateDir(const fs::path& dir) {
  fs::path partial;
  for (const auto& part : dir) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      return core::Fail(core::Errorf("mkdir %s: %s", partial.string(), std::generic_category().message(errno)));
    }
  }
  if (::chmod(dir.c_str(), 0700) != 0) {
    return core::Fail(core::Errorf("chmod %s: %s", dir.string(), std::generic_category().message(errno)));
  }
  return {};
}

core::Status ReplaceFile(const fs::path& target, std::string_view content) {
  std::string pattern = target.string() + ".tmp-XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    return core::Fail(core::Errorf("open %s: %s", pattern, std::generic_category().message(errno)));
  }
  auto fail = [&](std::string_view what) {
    const int err = errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    return core::Fail(core::Errorf("%s %s: %s", what, pattern, std::generic_category().message(err)));
  };
  if (::fchmod(fd, 0600) != 0) return fail("chmod");
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("write");
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("sync");
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(pattern.c_str());
    return core::Fail(core::Errorf("close %s: %s", pattern, std::generic_category().message(err)));
  }
  if (::rename(pattern.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(pattern.c_str());
    return core::Fail(core::Errorf("rename %s: %s", target.string(), std::generic_category().message(err)));
  }
  return {};
}

}  // namespace dz::client
