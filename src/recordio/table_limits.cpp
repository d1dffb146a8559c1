/*
 * Builds the errors of a reading's size limits and does the arithmetic that keeps a reading within
 * them. BuildLimit::For turns an input size into a byte allowance, and BuildAccount charges built
 * bytes against that allowance. CellBudget caps table cells at the smaller of that allowance and
 * kMaxTableBytes. Every limit error wraps one shared mark, which IsSizeLimitError looks for.
 */
#include "recordio/table_limits.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/fmt.h"

namespace dz::recordio {
namespace {

constexpr std::size_t kMiB = 1u << 20;

// The cause every size-limit error wraps, so that callers can tell it from a malformed input.
const core::Error& SizeLimitMark() {
  // A single static instance, so every wrapped error points at the same mark that Is compares
  // against.
  static const core::Error mark("size limit");
  return mark;
}

core::Error SizeLimit(std::string text) { return core::Error(std::move(text), SizeLimitMark()); }

// `bytes` in whole MiB, rounded up, so that an excess is never shown as none.
std::size_t CeilMiB(std::size_t bytes) { return bytes / kMiB + (bytes % kMiB != 0 ? 1 : 0); }

}  // namespace

std::size_t BuildLimit::For(std::size_t inputBytes) const {
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  // Saturates instead of wrapping: under kImportLimit, 1 MiB of input allows 96 MiB + 80 MiB = 176
  // MiB, while an input whose product would pass the largest size_t gets that largest value.
  if (bytesPerInputByte != 0 && inputBytes > (kMax - floorBytes) / bytesPerInputByte) return kMax;
  return floorBytes + inputBytes * bytesPerInputByte;
}

core::Error TooManyRowsError() { return SizeLimit(core::Sprintf("table too large: more than %d rows", kMaxTableRows)); }

core::Error TooManyRecordsError() {
  return SizeLimit(core::Sprintf("too many records: more than %d", kMaxImportRecords));
}

core::Error TooManyCellBytesError() {
  return SizeLimit(core::Sprintf("table too large: more than %d MiB of cells", kMaxTableBytes >> 20));
}

core::Error TooDeepError() {
  return SizeLimit(core::Sprintf("nested too deeply: more than %d levels", kMaxImportNesting));
}

core::Error BuildLimitError(const BuildLimit& limit, std::size_t inputBytes, std::size_t wouldBuild,
                            std::string_view what) {
  const std::size_t allowed = limit.For(inputBytes);
  // The excess is clamped at zero, so a wouldBuild within the allowance reports 0 MiB more rather
  // than a wrapped difference.
  return SizeLimit(
      core::Sprintf("%s too large for what it holds: %d bytes would build at least %d MiB of records and values, "
                    "%d MiB more than the %d MiB allowed (%d MiB and %d bytes more per byte of %s)",
                    what, inputBytes, CeilMiB(wouldBuild), CeilMiB(wouldBuild - std::min(wouldBuild, allowed)),
                    allowed / kMiB, limit.floorBytes / kMiB, limit.bytesPerInputByte, what));
}

bool IsSizeLimitError(const core::Error& error) { return error.Is(SizeLimitMark()); }

core::Status BuildAccount::Charge(std::size_t bytes) {
  // A saturating sum, so a huge charge still compares above a finite allowance instead of wrapping
  // to a small total.
  const std::size_t total = bytes > std::numeric_limits<std::size_t>::max() - built_
                                ? std::numeric_limits<std::size_t>::max()
                                : built_ + bytes;
  // A failed charge leaves built_ unchanged; an unbounded account accepts every charge.
  if (bounded_ && total > limit_.For(inputBytes_)) {
    return core::Fail(BuildLimitError(limit_, inputBytes_, total, what_));
  }
  built_ = total;
  return {};
}

std::size_t BuildAccount::Left() const {
  if (!bounded_) return std::numeric_limits<std::size_t>::max();
  const std::size_t allowed = limit_.For(inputBytes_);
  return allowed > built_ ? allowed - built_ : 0;
}

std::size_t TextHeapBytes(std::size_t size) {
  // Texts of up to 15 bytes live inside the string object itself.
  constexpr std::size_t kInline = 15;
  // The extra byte counts the terminator: a 16-byte text costs 17, a 15-byte one costs 0.
  return size <= kInline ? 0 : size + 1;
}

std::size_t MapEntryBytes(std::size_t keySize) {
  return 4 * sizeof(void*) + sizeof(std::string) + TextHeapBytes(keySize);
}

std::size_t ListElementBytes(const TypeInfo& list) {
  const TypeInfo& element = list.element();
  const bool boxed = element.kind == Kind::Ref || element.kind == Kind::Optional;
  // A boxed element adds its record's size; the result is at least 1, so callers can divide by it.
  return std::max<std::size_t>(1, element.byteSize + (boxed ? element.element().byteSize : 0));
}

CellBudget CellBudget::For(std::size_t inputBytes, const BuildLimit& limit) {
  // Under kImportLimit, 1 MiB of input allows 176 MiB, below kMaxTableBytes, while 3 MiB allows
  // 336 MiB and is capped at 256 MiB.
  return CellBudget{limit, inputBytes, std::min(kMaxTableBytes, limit.For(inputBytes))};
}

core::Error CellBudget::Error(std::size_t wouldBuild) const {
  // Which cap bound is read from maxBytes equalling kMaxTableBytes, so an allowance of exactly 256
  // MiB also reports the cell error.
  return maxBytes == kMaxTableBytes ? TooManyCellBytesError() : BuildLimitError(limit, inputBytes, wouldBuild);
}

}  // namespace dz::recordio
