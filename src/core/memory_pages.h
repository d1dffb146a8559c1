#pragma once

#include <cstddef>

namespace dz::core {

// Hands the whole memory pages within [begin, end) back to the system while the memory stays
// allocated: reading them afterwards gives zeros. For buffers read once from front to back, so a
// large one stops costing memory as soon as it has been read.
void ReleaseWholePages(char* begin, char* end);

}  // namespace dz::core
