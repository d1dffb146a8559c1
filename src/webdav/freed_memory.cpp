#include "webdav/freed_memory.h"

#include <malloc.h>

#include <cstddef>

// The control interface of the program's allocator when it is linked in (the program itself);
// absent in builds that use the C library's allocator (the tests).
extern "C" int mallctl(const char* name, void* oldValue, std::size_t* oldLength, void* newValue, std::size_t newLength)
    __attribute__((weak));

namespace dz::webdav {

void ReturnFreedMemoryOverTime() {
  if (mallctl != nullptr) {
    // A background thread returns unused pages of every arena as they age.
    bool on = true;
    (void)mallctl("background_thread", nullptr, nullptr, &on, sizeof on);
    return;
  }
  // The C library's allocator: few arenas, so that freed memory is reused across threads.
  (void)mallopt(M_ARENA_MAX, 2);
}

void ReturnFreedMemoryNow() {
  if (mallctl != nullptr) {
    // "arena.<all arenas>.purge": every arena returns its unused pages.
    (void)mallctl("arena.4096.purge", nullptr, nullptr, nullptr, 0);
    return;
  }
  (void)malloc_trim(0);
}

}  // namespace dz::webdav
