/*
 * Defines the file system's error kinds, helpers that re-kind an error while keeping its text, the
 * content hash and a whole-file reader. Each kind is a function-local static, created once on
 * first use, and every call returns that same object.
 */
#include "webdav/file_system.h"

#include <cstdio>

#include "core/crypto.h"
#include "core/fmt.h"

namespace dz::webdav {

// Each kind is one error value so that Error::Is finds it through any wrapping.
const core::Error& ErrNotExist() {
  static const core::Error err("file does not exist");
  return err;
}

const core::Error& ErrExist() {
  static const core::Error err("file already exists");
  return err;
}

const core::Error& ErrPermission() {
  static const core::Error err("permission denied");
  return err;
}

const core::Error& ErrTooLarge() {
  static const core::Error err("file too large");
  return err;
}

const core::Error& ErrNotDir() {
  static const core::Error err("not a directory");
  return err;
}

const core::Error& ErrIsDir() {
  static const core::Error err("is a directory");
  return err;
}

const core::Error& ErrInvalid() {
  static const core::Error err("invalid argument");
  return err;
}

const core::Error& ErrConflict() {
  static const core::Error err("content rejected");
  return err;
}

const core::Error& ErrBadGateway() {
  static const core::Error err("upstream server failed");
  return err;
}

const core::Error& ErrBusy() {
  static const core::Error err("service unavailable");
  return err;
}

core::Error AsConflict(const core::Error& err) { return core::Error(err.Text(), ErrConflict()); }

core::Error AsBadGateway(const core::Error& err) { return core::Error(err.Text(), ErrBadGateway()); }

// Sixteen bytes of the digest printed in hexadecimal give 32 characters.
std::string ContentHashOf(std::string_view content) { return core::Sprintf("%x", core::Sha256(content).substr(0, 16)); }

core::Result<std::string> ReadAll(File& file, std::size_t maxBytes) {
  // ReadAll seeks to the start first, so a handle that was already read from still yields the
  // whole content.
  if (auto pos = file.Seek(0, SEEK_SET); !pos) return core::Fail(pos.error());
  std::string out;
  char buffer[64 * 1024];
  for (;;) {
    auto n = file.Read(buffer);
    if (!n) return core::Fail(n.error());
    // A read of zero bytes marks the end of the file.
    if (*n == 0) return out;
    // The check comes before the append, so the result never exceeds maxBytes; a file of exactly
    // maxBytes is read whole.
    if (out.size() + *n > maxBytes) return core::Fail(ErrTooLarge());
    out.append(buffer, *n);
  }
}

}  // namespace dz::webdav
