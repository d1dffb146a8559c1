#pragma once

#include <cstddef>
#include <string>

#include "client/http_transport.h"
#include "core/error.h"
#include "recordio/type_info.h"

namespace dz::client {

// The compact JSON of a list, exactly as recordio::ToJSON writes it, as a request body that is
// written a batch of items at a time while it is sent: the body of a large import is never held
// whole beside its records.
class JSONListUpload : public BodySource {
 public:
  // The most bytes written ahead of what was sent (a last item may go beyond it).
  static constexpr std::size_t kPieceBytes = 64 << 10;

  // The body of `list`, which must stay unchanged until the upload has been read. Writes it once
  // to learn its length, so a list that cannot be written fails here, as ToJSON fails.
  static core::Result<JSONListUpload> For(recordio::ConstView list);

  std::size_t Size() const override { return size_; }
  core::Result<std::size_t> Read(char* into, std::size_t room) override;

 private:
  explicit JSONListUpload(recordio::ConstView list);
  // Writes the next items (or the list's start or end) into piece_.
  core::Status WriteNextPiece();

  recordio::ConstView list_;
  std::size_t count_ = 0;
  std::size_t size_ = 0;
  // The next item to write, and whether "[" and "]" (or "null") were written.
  std::size_t next_ = 0;
  bool opened_ = false;
  bool closed_ = false;
  // What was written and not yet read, from `at_` on.
  std::string piece_;
  std::size_t at_ = 0;
};

}  // namespace dz::client
