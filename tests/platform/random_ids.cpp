/*
 * Produces random bytes from OpenSSL's generator, random version-4 UUID text from them, and
 * UUID-shaped text derived from a number.
 */
#include "platform/random_ids.h"

#include <cstdlib>

#include <openssl/rand.h>

#include "core/fmt.h"

namespace dz::platform {

std::string RandomBytes(std::size_t n) {
  std::string out(n, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1) std::abort();
  return out;
}

std::string NewUuidText() {
  std::string b = RandomBytes(16);
  // Forces the version nibble to 4 and the variant's top two bits to binary 10.
  b[6] = static_cast<char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<char>((b[8] & 0x3f) | 0x80);
  std::string out;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out += core::Sprintf("%02x", static_cast<unsigned char>(b[i]));
  }
  return out;
}

std::string NumberedUuidText(std::size_t n) {
  // The low 48 bits fill the last group, so n = 5 gives "00000000-0000-4000-8000-000000000005".
  return core::Sprintf("%08x-0000-4000-8000-%012x", static_cast<unsigned long long>(n >> 48 & 0xffffffffu),
                       static_cast<unsigned long long>(n & 0xffffffffffffULL));
}

}  // namespace dz::platform
