/*
 * Encodes bytes as Base64 and decodes it back. Encoding maps each 3-byte group to four alphabet
 * symbols and pads the last group. Decoding reads quantum by quantum through a table built at
 * compile time, skips CR and LF anywhere, and accepts padding only in the final quantum. Errors
 * carry the byte offset in the input where the problem was found.
 */
#include "core/base64.h"

#include <array>
#include <cstdint>

#include "core/fmt.h"

namespace dz::core {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;
constexpr char kPad = '=';

// Maps each byte to its 6-bit value, or kInvalid.
constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
  std::array<std::uint8_t, 256> table{};
  // Every byte starts out invalid, so '=' and all other characters outside the alphabet map to
  // kInvalid; padding is handled separately in the decoder.
  table.fill(kInvalid);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  return table;
}
constexpr std::array<std::uint8_t, 256> kDecode = MakeDecodeTable();

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

Error CorruptAt(std::size_t offset) { return Errorf("illegal base64 data at input byte %d", offset); }

// Skips line breaks from `pos` on and returns the first position that holds none.
std::size_t SkipLineBreaks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsLineBreak(text[pos])) ++pos;
  return pos;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  // Each started group of 3 input bytes becomes 4 symbols: 4 bytes reserve (6 / 3) * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The three bytes form one 24-bit value cut into four 6-bit indices: "Man" gives 0x4D616E,
    // indices 19, 22, 5, 46, and so "TWFu".
    const std::uint32_t v = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                            static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kAlphabet[v >> 18 & 63]);
    out.push_back(kAlphabet[v >> 12 & 63]);
    out.push_back(kAlphabet[v >> 6 & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 0) return out;
  // The missing bytes are taken as zero: "M" encodes as "TQ==" and "Ma" as "TWE=".
  std::uint32_t v = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
  if (rest == 2) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
  out.push_back(kAlphabet[v >> 18 & 63]);
  out.push_back(kAlphabet[v >> 12 & 63]);
  out.push_back(rest == 2 ? kAlphabet[v >> 6 & 63] : kPad);
  out.push_back(kPad);
  return out;
}

Result<std::string> Base64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::size_t pos = 0;
  while (true) {
    // Gather one quantum of up to four symbols.
    std::array<std::uint8_t, 4> quantum{};
    std::size_t count = 0;
    // The offset of the quantum's first symbol, after any line breaks, is what a truncated input
    // reports.
    std::size_t quantumStart = SkipLineBreaks(text, pos);
    bool padded = false;
    while (count < 4) {
      pos = SkipLineBreaks(text, pos);
      if (pos == text.size()) {
        // Input that ends between quanta finishes cleanly, so an empty text decodes to empty
        // bytes.
        if (count == 0) return out;
        // Input ended inside a quantum: the padding is missing.
        return Fail(CorruptAt(quantumStart));
      }
      const char c = text[pos];
      const std::uint8_t value = kDecode[static_cast<unsigned char>(c)];
      if (value != kInvalid) {
        quantum[count++] = value;
        ++pos;
        continue;
      }
      // Padding is valid only after 2 or 3 symbols. An '=' in the first or second place, or any
      // other invalid character, fails at its own offset.
      if (c != kPad || count < 2) return Fail(CorruptAt(pos));
      // Padding: "==" after two symbols, "=" after three.
      ++pos;
      if (count == 2) {
        pos = SkipLineBreaks(text, pos);
        if (pos == text.size()) return Fail(CorruptAt(text.size()));
        // After two symbols a second '=' must follow; otherwise the error points at the first '='.
        if (text[pos] != kPad) return Fail(CorruptAt(pos - 1));
        ++pos;
      }
      pos = SkipLineBreaks(text, pos);
      // Only line breaks may follow padding, so "TQ==TQ==" fails at offset 4.
      if (pos < text.size()) return Fail(CorruptAt(pos));
      padded = true;
      break;
    }
    // Unused places stay zero because `quantum` is zero-initialised. Two symbols yield 1 byte,
    // three yield 2 and four yield 3.
    const std::uint32_t v = static_cast<std::uint32_t>(quantum[0]) << 18 |
                            static_cast<std::uint32_t>(quantum[1]) << 12 | static_cast<std::uint32_t>(quantum[2]) << 6 |
                            quantum[3];
    out.push_back(static_cast<char>(v >> 16 & 0xFF));
    if (count >= 3) out.push_back(static_cast<char>(v >> 8 & 0xFF));
    if (count == 4) out.push_back(static_cast<char>(v & 0xFF));
    if (padded) return out;
  }
}

}  // namespace dz::core
