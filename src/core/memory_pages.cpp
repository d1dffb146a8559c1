#include "core/memory_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace dz::core {

void ReleaseWholePages(char* begin, char* end) {
  static const auto kPage = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(begin) + kPage - 1) / kPage * kPage;
  const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(end) / kPage * kPage;
  if (first >= last) return;
  // Only a hint: when the system declines, the pages simply stay.
  (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace dz::core
