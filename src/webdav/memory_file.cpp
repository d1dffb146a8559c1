/*
 * Serves reads, writes and seeks over bytes in memory with one position that Read, Write and Seek
 * share, while ReadAt leaves it alone. Data picks the written copy for a writing handle and the
 * snapshot otherwise, so a writing handle reads back its own writes.
 */
#include "webdav/memory_file.h"

#include <cstdio>
#include <cstring>

#include "core/fmt.h"

namespace dz::webdav {

MemoryFile::MemoryFile(std::string name, std::shared_ptr<const std::string> snapshot, bool write, std::string initial,
                       std::uint64_t maxBytes)
    : name_(std::move(name)),
      snapshot_(std::move(snapshot)),
      write_(write),
      buffer_(std::move(initial)),
      maxBytes_(maxBytes) {}

std::string_view MemoryFile::Data() const {
  if (write_) return buffer_;
  return snapshot_ ? std::string_view(*snapshot_) : std::string_view();
}

// The position moves only by the bytes actually returned; at or past the end a read returns 0 and
// leaves it.
core::Result<std::size_t> MemoryFile::Read(std::span<char> buffer) {
  auto n = ReadAt(buffer, pos_);
  if (n) pos_ += static_cast<std::int64_t>(*n);
  return n;
}

// An offset at or past the end gives 0 bytes, not an error. With 10 bytes of data, offset 8 and a
// 5-byte buffer, 2 bytes are copied.
core::Result<std::size_t> MemoryFile::ReadAt(std::span<char> buffer, std::int64_t offset) {
  if (offset < 0) return core::Fail(core::Errorf("read %s: %w", name_, ErrInvalid()));
  const std::string_view data = Data();
  if (static_cast<std::uint64_t>(offset) >= data.size()) return 0;
  const std::size_t n = std::min(buffer.size(), data.size() - static_cast<std::size_t>(offset));
  std::memcpy(buffer.data(), data.data() + offset, n);
  return n;
}

// The cap applies to the end position, not the write's size. With a cap of 10, a 3-byte write at
// position 8 ends at 11 and is refused whole, with overflowed_ set. Writing past the end fills the
// gap with zero bytes: "ab" at position 5 of an empty copy gives 7 bytes.
core::Result<std::size_t> MemoryFile::Write(std::string_view bytes) {
  if (!write_) return core::Fail(core::Errorf("write %s: %w", name_, ErrPermission()));
  const std::uint64_t end = static_cast<std::uint64_t>(pos_) + bytes.size();
  if (end > maxBytes_) {
    overflowed_ = true;
    return core::Fail(core::Errorf("write %s: %w", name_, ErrTooLarge()));
  }
  if (end > buffer_.size()) buffer_.resize(end, '\0');
  std::memcpy(buffer_.data() + pos_, bytes.data(), bytes.size());
  pos_ = static_cast<std::int64_t>(end);
  modified_ = true;
  return bytes.size();
}

// A position past the end is allowed; reads there return 0. The check refuses a sum that would
// overflow or go below zero.
core::Result<std::int64_t> MemoryFile::Seek(std::int64_t offset, int whence) {
  std::int64_t base = 0;
  switch (whence) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = pos_;
      break;
    case SEEK_END:
      base = static_cast<std::int64_t>(Data().size());
      break;
    default:
      return core::Fail(core::Error("invalid whence", ErrInvalid()));
  }
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) {
    return core::Fail(core::Error("negative position", ErrInvalid()));
  }
  pos_ = base + offset;
  return pos_;
}

}  // namespace dz::webdav
