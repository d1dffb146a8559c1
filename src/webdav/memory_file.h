#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "webdav/file_system.h"

namespace dz::webdav {

// The common part of file handles over bytes held in memory: a reading handle serves the snapshot
// it was opened on, a writing handle its own copy, which grows as it is written and which the
// concrete handle stores on Close.
class MemoryFile : public File {
 public:
  core::Result<std::size_t> Read(std::span<char> buffer) override;
  core::Result<std::size_t> ReadAt(std::span<char> buffer, std::int64_t offset) override;
  core::Result<std::size_t> Write(std::string_view bytes) override;
  core::Result<std::int64_t> Seek(std::int64_t offset, int whence) override;

 protected:
  // A reading handle (over `snapshot`, which may be absent for no bytes) or a writing handle (starting
  // from `initial`, refusing to grow beyond `maxBytes`); `name` appears in error texts.
  MemoryFile(std::string name, std::shared_ptr<const std::string> snapshot, bool write, std::string initial,
             std::uint64_t maxBytes);

  // The bytes the handle shows: the snapshot, or the written copy.
  std::string_view Data() const;

  const std::string name_;
  const std::shared_ptr<const std::string> snapshot_;
  const bool write_;
  // The written copy of a writing handle.
  std::string buffer_;
  // Whether anything was written.
  bool modified_ = false;
  // Whether a write was refused for going beyond the size cap.
  bool overflowed_ = false;

 private:
  const std::uint64_t maxBytes_;
  std::int64_t pos_ = 0;
};

}  // namespace dz::webdav
