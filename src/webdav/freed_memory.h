#pragma once

namespace dz::webdav {

// Lets the memory allocator hand freed memory back to the operating system on its own while the
// program runs for long (serve): memory freed by one request thread does not stay reserved for it.
void ReturnFreedMemoryOverTime();

// Hands the memory freed so far back to the operating system now, e.g. after a large export.
void ReturnFreedMemoryNow();

}  // namespace dz::webdav
