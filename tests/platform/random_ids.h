#pragma once

#include <cstddef>
#include <string>

namespace dz::platform {

// `n` random bytes.
std::string RandomBytes(std::size_t n);

// A random version-4 UUID in canonical lower-case text.
std::string NewUuidText();

// The canonical text of a UUID made from a number (deterministic ids for seeded records).
std::string NumberedUuidText(std::size_t n);

}  // namespace dz::platform
