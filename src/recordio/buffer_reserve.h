#pragma once

#include <cstddef>
#include <string>

namespace dz::recordio {

// Once the first of `count` similar items took `firstBytes` of `out`, reserves room for
// all of them with an eighth to spare, so a long list is written without regrowing.
inline void ReserveForItems(std::string& out, std::size_t firstBytes, std::size_t count) {
  if (count < 2) return;
  const std::size_t want = out.size() + firstBytes * (count - 1) + firstBytes * count / 8;
  if (want > out.capacity()) out.reserve(want);
}

}  // namespace dz::recordio
