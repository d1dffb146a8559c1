#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "core/error.h"

namespace dz::recordio {

// Builds a zip archive in memory, one deflated entry after the other, each entry's bytes streamed
// through the compressor as they come so that only the compressed archive is held.
class ZipWriter {
 public:
  // A writer whose entries are deflated at `level` (1 fastest .. 9 smallest).
  explicit ZipWriter(int level);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Starts the entry `name` (ASCII); ends the entry before it, if any.
  core::Status Begin(std::string_view name);
  // Adds bytes to the current entry.
  core::Status Write(std::string_view bytes);
  // The archive's bytes before the current entry: every entry before it, complete.
  std::string_view Written() const {
    return std::string_view(out_).substr(0, open_ ? entries_.back().offset : out_.size());
  }
  // Ends the last entry and gives the archive's bytes; the writer is spent.
  core::Result<std::string> Finish();

 private:
  // Where an entry lies and what it holds, for the central directory.
  struct Entry {
    std::string name;
    std::uint32_t offset = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressed = 0;
    std::uint32_t size = 0;
  };
  core::Status End();
  core::Status Deflate(std::string_view bytes, int flush);

  z_stream stream_{};
  bool streamReady_ = false;
  bool open_ = false;
  std::uint64_t entrySize_ = 0;
  std::string out_;
  std::vector<Entry> entries_;
};

}  // namespace dz::recordio
