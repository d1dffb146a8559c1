/*
 * Builds a zip archive in out_, with every entry deflated. Begin writes a local header whose CRC
 * and size fields are zero. Write feeds bytes through the CRC and a raw deflate stream straight
 * into out_, and End finishes the stream and patches the CRC and both sizes into that header at
 * the entry's recorded offset. Finish ends any open entry, then appends one central directory
 * record per entry and the end record; so Write needs a Begin first, and nothing may follow
 * Finish. Every offset and size must fit in 32 bits, or the call fails with TooLarge.
 */
#include "recordio/zip_writer.h"

#include <limits>

#include "core/fmt.h"

namespace dz::recordio {
namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint16_t kVersion = 20;  // 2.0: deflate
constexpr std::uint16_t kDeflated = 8;
// 1980-01-01 00:00, the earliest time a zip entry can carry: the same content gives the same bytes.
constexpr std::uint16_t kDosTime = 0;
// A DOS date holds the day in bits 0-4, the month from bit 5 and the years since 1980 from bit 9;
// this value is day 1, month 1, year 0.
constexpr std::uint16_t kDosDate = (1 << 5) | 1;
// Offsets of the CRC in a local header; the two sizes follow it.
constexpr std::size_t kLocalCrcAt = 14;
// Size of a local header without its name.
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::uint64_t kMaxZip32 = std::numeric_limits<std::uint32_t>::max();

void Put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Overwrites four little-endian bytes already written at `at`; End uses it to fill the local
// header once the entry's values are known.
void Set32(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

core::Error TooLarge() { return core::NewError("zip: archive larger than 4 GiB"); }

}  // namespace

// A failed init leaves streamReady_ false; the writer is still built, and Begin reports the
// failure.
ZipWriter::ZipWriter(int level) {
  // Raw deflate: the zip headers carry what a zlib wrapper would.
  streamReady_ = deflateInit2(&stream_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

ZipWriter::~ZipWriter() {
  if (streamReady_) deflateEnd(&stream_);
}

core::Status ZipWriter::Begin(std::string_view name) {
  if (!streamReady_) return core::Fail(core::NewError("zip: cannot start the compressor"));
  if (open_) {
    if (auto st = End(); !st) return st;
  }
  // The entry's offset is stored in 32 bits, so out_ must not already be past that range.
  if (out_.size() > kMaxZip32) return core::Fail(TooLarge());
  entries_.push_back(Entry{std::string(name), static_cast<std::uint32_t>(out_.size()), 0, 0, 0});
  Put32(out_, kLocalHeader);
  Put16(out_, kVersion);
  Put16(out_, 0);
  Put16(out_, kDeflated);
  Put16(out_, kDosTime);
  Put16(out_, kDosDate);
  Put32(out_, 0);  // CRC and sizes are filled in when the entry ends
  Put32(out_, 0);
  Put32(out_, 0);
  Put16(out_, static_cast<std::uint16_t>(name.size()));
  Put16(out_, 0);
  out_ += name;
  open_ = true;
  entrySize_ = 0;
  // Each entry gets a fresh deflate stream, which ends with its own final block.
  deflateReset(&stream_);
  return {};
}

core::Status ZipWriter::Deflate(std::string_view bytes, int flush) {
  constexpr std::size_t kRoom = std::size_t{1} << 16;
  stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream_.avail_in = static_cast<uInt>(bytes.size());
  // Each round grows out_ by kRoom, lets deflate write into that room, then trims out_ to what was
  // produced: if deflate leaves avail_out at 65000, out_ keeps 536 new bytes.
  for (;;) {
    const std::size_t used = out_.size();
    out_.resize(used + kRoom);
    stream_.next_out = reinterpret_cast<Bytef*>(out_.data() + used);
    stream_.avail_out = static_cast<uInt>(kRoom);
    const int rc = deflate(&stream_, flush);
    out_.resize(used + kRoom - stream_.avail_out);
    if (rc == Z_STREAM_END) return {};
    // Z_BUF_ERROR only means that no progress was possible this round; it is not a failure.
    if (rc != Z_OK && rc != Z_BUF_ERROR) return core::Fail(core::Errorf("zip: compressing failed (%d)", rc));
    // Room left over means the compressor took all input and holds back only what it may.
    if (flush != Z_FINISH && stream_.avail_out != 0) return {};
  }
}

core::Status ZipWriter::Write(std::string_view bytes) {
  if (!open_) return core::Fail(core::NewError("zip: no entry started"));
  // zlib counts in 32 bits: long texts go in slices.
  constexpr std::size_t kSlice = std::size_t{1} << 30;
  while (!bytes.empty()) {
    const std::string_view slice = bytes.substr(0, kSlice);
    Entry& e = entries_.back();
    // The CRC chains across slices, starting from the entry's initial value of 0, so the result
    // equals one crc32 over all the bytes.
    e.crc = static_cast<std::uint32_t>(
        crc32(e.crc, reinterpret_cast<const Bytef*>(slice.data()), static_cast<uInt>(slice.size())));
    entrySize_ += slice.size();
    if (auto st = Deflate(slice, Z_NO_FLUSH); !st) return st;
    bytes.remove_prefix(slice.size());
  }
  return {};
}

core::Status ZipWriter::End() {
  if (auto st = Deflate({}, Z_FINISH); !st) return st;
  Entry& e = entries_.back();
  // The compressed size is what follows the header and name: offset 0, name "a.txt" and out_ at
  // 135 bytes give 135 - 0 - 30 - 5 = 100.
  const std::uint64_t compressed = out_.size() - e.offset - kLocalHeaderSize - e.name.size();
  // These checks run before any cast, so no size is silently cut to 32 bits.
  if (entrySize_ > kMaxZip32 || compressed > kMaxZip32 || out_.size() > kMaxZip32) return core::Fail(TooLarge());
  e.size = static_cast<std::uint32_t>(entrySize_);
  e.compressed = static_cast<std::uint32_t>(compressed);
  Set32(out_, e.offset + kLocalCrcAt, e.crc);
  Set32(out_, e.offset + kLocalCrcAt + 4, e.compressed);
  Set32(out_, e.offset + kLocalCrcAt + 8, e.size);
  open_ = false;
  return {};
}

core::Result<std::string> ZipWriter::Finish() {
  if (open_) {
    if (auto st = End(); !st) return core::Fail(st.error());
  }
  // The directory starts where the last entry ends; its offset and size go into the end record.
  const std::size_t directory = out_.size();
  for (const Entry& e : entries_) {
    Put32(out_, kCentralHeader);
    Put16(out_, kVersion);
    Put16(out_, kVersion);
    Put16(out_, 0);
    Put16(out_, kDeflated);
    Put16(out_, kDosTime);
    Put16(out_, kDosDate);
    Put32(out_, e.crc);
    Put32(out_, e.compressed);
    Put32(out_, e.size);
    Put16(out_, static_cast<std::uint16_t>(e.name.size()));
    Put16(out_, 0);  // extra field
    Put16(out_, 0);  // comment
    Put16(out_, 0);  // disk
    Put16(out_, 0);  // internal attributes
    Put32(out_, 0);  // external attributes
    Put32(out_, e.offset);
    out_ += e.name;
  }
  if (out_.size() > kMaxZip32) return core::Fail(TooLarge());
  const auto directorySize = static_cast<std::uint32_t>(out_.size() - directory);
  Put32(out_, kEndOfDirectory);
  Put16(out_, 0);
  Put16(out_, 0);
  Put16(out_, static_cast<std::uint16_t>(entries_.size()));
  Put16(out_, static_cast<std::uint16_t>(entries_.size()));
  Put32(out_, directorySize);
  Put32(out_, static_cast<std::uint32_t>(directory));
  Put16(out_, 0);
  // out_ is moved out, which is why the writer is spent afterwards.
  return std::move(out_);
}

}  // namespace dz::recordio
