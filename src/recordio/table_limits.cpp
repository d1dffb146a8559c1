#include "recordio/table_limits.h"

#include <algorithm>
#include <limits>

#include "core/fmt.h"

namespace dz::recordio {

std::size_t BuildBudget(std::size_t inputBytes) {
  if (inputBytes <= kSmallInputBytes) return kSmallInputBuildBytes;
  const std::size_t beyond = inputBytes - kSmallInputBytes;
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  if (beyond > (kMax - kSmallInputBuildBytes) / kBuildBytesPerInputByte) return kMax;
  return kSmallInputBuildBytes + beyond * kBuildBytesPerInputByte;
}

core::Error TooManyRowsError() { return core::Errorf("table too large: more than %d rows", kMaxTableRows); }

core::Error TooManyCellBytesError() {
  return core::Errorf("table too large: more than %d MiB of cells", kMaxTableBytes >> 20);
}

core::Error BuildBudgetError(std::size_t inputBytes) {
  return core::Errorf(
      "input too small for what it holds: %d bytes of input may build at most %d MiB of records "
      "and cells (%d MiB up to %d MiB of input, %d bytes more per byte beyond)",
      inputBytes, BuildBudget(inputBytes) >> 20, kSmallInputBuildBytes >> 20, kSmallInputBytes >> 20,
      kBuildBytesPerInputByte);
}

core::Status CheckListBudget(const TypeInfo& list, std::size_t count, std::size_t inputBytes) {
  const TypeInfo& element = list.element();
  const bool boxed = element.kind == Kind::Ref || element.kind == Kind::Optional;
  const std::size_t perElement = std::max<std::size_t>(1, element.byteSize + (boxed ? element.element().byteSize : 0));
  if (count > BuildBudget(inputBytes) / perElement) return core::Fail(BuildBudgetError(inputBytes));
  return {};
}

CellBudget CellBudget::For(std::size_t inputBytes) {
  return CellBudget{inputBytes, std::min(kMaxTableBytes, BuildBudget(inputBytes))};
}

core::Error CellBudget::Error() const {
  return maxBytes == kMaxTableBytes ? TooManyCellBytesError() : BuildBudgetError(inputBytes);
}

}  // namespace dz::recordio
