/*
 * Streams a list's compact JSON as a request body. For writes the whole text once through a
 * TextSpill whose callback only adds up piece lengths, so Size is known before sending. Read then
 * hands out bytes from piece_, refilling it through WriteNextPiece: first "[" (or "null" for a
 * null list), then items until about kPieceBytes, then "]" once every item is written.
 */
#include "client/json_list_upload.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "recordio/json_writer.h"
#include "recordio/text_spill.h"

namespace dz::client {

JSONListUpload::JSONListUpload(recordio::ConstView list) : list_(list), count_(list.type->size(list.data)) {}

core::Result<JSONListUpload> JSONListUpload::For(recordio::ConstView list) {
  JSONListUpload upload(list);
  // Only the length is kept: the text is counted a piece at a time and dropped.
  std::size_t size = 0;
  recordio::TextSpill counter(
      [&size](std::string_view piece) {
        size += piece.size();
        return core::Status{};
      },
      kPieceBytes);
  std::string out;
  if (auto st = recordio::AppendJSON(out, list, &counter); !st) return core::Fail(st.error());
  if (auto st = counter.Finish(out); !st) return core::Fail(st.error());
  upload.size_ = size;
  return upload;
}

core::Status JSONListUpload::WriteNextPiece() {
  piece_.clear();
  at_ = 0;
  const recordio::TypeInfo& t = *list_.type;
  if (!opened_) {
    opened_ = true;
    if (t.listIsNull(list_.data)) {
      piece_ = "null";
      closed_ = true;
      return {};
    }
    piece_ += '[';
  }
  // An empty list gives "[]" in the first piece; the last item may push a piece past kPieceBytes.
  while (next_ < count_ && piece_.size() < kPieceBytes) {
    // next_ survives across pieces, so a comma precedes every item but the first, even at a
    // piece's start.
    if (next_ > 0) piece_ += ',';
    if (auto st = recordio::AppendJSON(piece_, recordio::ConstView{&t.element(), t.listAt(list_.data, next_)}); !st) {
      return st;
    }
    ++next_;
  }
  if (next_ == count_) {
    piece_ += ']';
    closed_ = true;
  }
  return {};
}

core::Result<std::size_t> JSONListUpload::Read(char* into, std::size_t room) {
  // piece_ starts empty, so the first Read writes the opening piece; 0 is returned only after "]"
  // or "null" is fully read.
  while (at_ == piece_.size()) {
    if (closed_) return std::size_t{0};
    if (auto st = WriteNextPiece(); !st) return core::Fail(st.error());
  }
  const std::size_t n = std::min(room, piece_.size() - at_);
  std::memcpy(into, piece_.data() + at_, n);
  at_ += n;
  return n;
}

}  // namespace dz::client
