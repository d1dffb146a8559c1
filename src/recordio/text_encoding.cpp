/*
 * Converts text input to UTF-8. UTF-16 with a byte-order mark is decoded, valid UTF-8 is kept as
 * it is, and any other input is read as Windows-1252. FirstInvalidByte finds where UTF-8 breaks,
 * and LineOf turns that offset into the 1-based line that warnings and errors name.
 * AsUTF8OrWindows1252 chooses among the three paths, while RequireUTF8 fails instead of
 * converting.
 */
#include "recordio/text_encoding.h"

#include <algorithm>
#include <array>

#include "core/console.h"
#include "core/fmt.h"
#include "core/unicode.h"

namespace dz::recordio {
namespace {

// The offset of the first byte that is not part of valid UTF-8, or npos.
std::size_t FirstInvalidByte(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    // ASCII bytes are always complete one-byte sequences, so they skip the decoder.
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    std::size_t size = 0;
    // Only an error rune with a size of one marks a bad byte; any other result is taken as a
    // decoded sequence and skipped whole.
    if (core::DecodeRune(text.substr(at), size) == core::kRuneError && size == 1) return at;
    at += size;
  }
  return std::string_view::npos;
}

std::size_t LineOf(std::string_view text, std::size_t at) {
  return static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + 1;
}

// The code points of the bytes 0x80 to 0x9F; the other bytes are their own code point.
constexpr std::array<char32_t, 32> kHighControls{0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The UTF-16 code unit at `at` in the byte order of the mark.
char16_t CodeUnit(std::string_view bytes, std::size_t at, bool bigEndian) {
  const auto first = static_cast<unsigned char>(bytes[at]);
  const auto second = static_cast<unsigned char>(bytes[at + 1]);
  // A big-endian mark puts the high byte first: bytes 00 41 give U+0041 under FE FF and U+4100
  // under FF FE.
  return static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

bool HasUTF16ByteOrderMark(std::string_view bytes) {
  return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

core::Result<std::string> FromUTF16(std::string_view bytes) {
  const bool bigEndian = bytes.starts_with("\xFE\xFF");
  std::string out;
  // Each two-byte unit yields at most three UTF-8 bytes, and a four-byte pair yields four, so 1.5
  // times the input is enough.
  out.reserve(bytes.size() + bytes.size() / 2);
  std::size_t line = 1;
  // Captures `line` by reference, so a failure reports the line reached when decoding stopped.
  const auto invalid = [&line] { return core::Fail(core::Errorf("input is not valid UTF-16 (line %d)", line)); };
  // Starts at 2 to skip the byte-order mark.
  for (std::size_t at = 2; at < bytes.size(); at += 2) {
    // A single byte is left over, so the input has an odd length.
    if (at + 1 == bytes.size()) return invalid();
    const char16_t unit = CodeUnit(bytes, at, bigEndian);
    // A low surrogate is valid only right after a high one.
    if (IsLowSurrogate(unit)) return invalid();
    if (!IsHighSurrogate(unit)) {
      if (unit == u'\n') ++line;
      core::AppendRune(out, unit);
      continue;
    }
    // Fails when fewer than four bytes remain for the pair.
    if (at + 3 >= bytes.size()) return invalid();
    const char16_t low = CodeUnit(bytes, at + 2, bigEndian);
    if (!IsLowSurrogate(low)) return invalid();
    // Worked pair: D83D DE00 gives ((0x3D << 10) + 0x200) + 0x10000 = U+1F600.
    core::AppendRune(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00));
    at += 2;
  }
  return out;
}

std::size_t FirstInvalidUTF8Line(std::string_view text) {
  const std::size_t at = FirstInvalidByte(text);
  // Returns 0 as the "all valid" answer, which is safe because real lines count from 1.
  return at == std::string_view::npos ? 0 : LineOf(text, at);
}

std::string FromWindows1252(std::string_view bytes) {
  std::string out;
  // Bytes from 0x80 upward grow to more than one byte, so some extra room is reserved.
  out.reserve(bytes.size() + bytes.size() / 4);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {
      // Byte 0x85 takes table entry 5. Bytes 0xA0 to 0xFF become the code point with the same
      // number.
      core::AppendRune(out, b < 0xA0 ? kHighControls[b - 0x80] : static_cast<char32_t>(b));
    }
  }
  return out;
}

core::Result<std::string> AsUTF8OrWindows1252(std::string_view input) {
  // Checked first because the mark bytes are never valid UTF-8, so UTF-16 input would otherwise be
  // read as Windows-1252.
  if (HasUTF16ByteOrderMark(input)) return FromUTF16(input);
  const std::size_t line = FirstInvalidUTF8Line(input);
  if (line == 0) return std::string(input);
  core::console::Warnf("input is not valid UTF-8 (line %d): read as Windows-1252", line);
  return FromWindows1252(input);
}

core::Status RequireUTF8(std::string_view input, std::string_view format) {
  const std::size_t line = FirstInvalidUTF8Line(input);
  if (line == 0) return {};
  return core::Fail(core::Errorf("%s: invalid UTF-8 on line %d", format, line));
}

}  // namespace dz::recordio
