/*
 * Decodes and encodes UTF-8 through utf8proc and builds rune-level helpers on top: counting,
 * classifying, case mapping, trimming, title casing and case-insensitive comparison. DecodeRune
 * reports a bad byte as kRuneError with size 1, so each loop that calls it on a non-empty text
 * advances and treats each undecodable byte as one rune. AppendRune is the matching writer and
 * turns invalid code points into kRuneError. The case helpers all map one rune to one rune, with ß
 * left unchanged by the upper and title mappings.
 */
#include "core/unicode.h"

#include <utf8proc.h>

namespace dz::core {

char32_t DecodeRune(std::string_view s, std::size_t& size) {
  if (s.empty()) {
    size = 0;
    // Size 0 marks empty input; the loops here stop on emptiness before calling.
    return kRuneError;
  }
  utf8proc_int32_t cp = 0;
  const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                                  static_cast<utf8proc_ssize_t>(s.size()), &cp);
  // A bad or truncated sequence consumes exactly one byte, so decoding resumes at the next byte.
  if (n <= 0) {
    size = 1;
    return kRuneError;
  }
  size = static_cast<std::size_t>(n);
  return static_cast<char32_t>(cp);
}

void AppendRune(std::string& out, char32_t r) {
  // Surrogates and values above U+10FFFF become kRuneError, so the output stays valid UTF-8.
  if (!utf8proc_codepoint_valid(static_cast<utf8proc_int32_t>(r))) r = kRuneError;
  utf8proc_uint8_t buf[4];
  const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(r), buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

std::size_t RuneCount(std::string_view s) {
  std::size_t count = 0;
  while (!s.empty()) {
    std::size_t size = 0;
    DecodeRune(s, size);
    s.remove_prefix(size);
    // Each undecodable byte counts as one rune, so "a\xff" gives 2.
    ++count;
  }
  return count;
}

bool IsPrint(char32_t r) {
  // ASCII space is the only separator counted as printable. The categories below take letters,
  // marks, numbers, punctuation and symbols, and leave out controls, format characters and other
  // separators.
  if (r == U' ') return true;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(r))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO:
      return true;
    default:
      return false;
  }
}

bool IsSpace(char32_t r) {
  switch (r) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case 0x85:
    case 0xA0:
      return true;
    default:
      break;
  }
  // Below U+0100 only the listed runes count as space. Above it, the line and paragraph separators
  // are added because the space-separator category does not include them.
  if (r < 0x100) return false;
  return utf8proc_category(static_cast<utf8proc_int32_t>(r)) == UTF8PROC_CATEGORY_ZS || r == 0x2028 || r == 0x2029;
}

char32_t ToLowerRune(char32_t r) { return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(r))); }

// U+00DF (ß) has no one-to-one upper or title case in the Unicode data; the library maps it to
// U+1E9E, which the simple mapping does not.
constexpr char32_t kSharpS = 0xDF;

char32_t ToUpperRune(char32_t r) {
  if (r == kSharpS) return r;
  return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(r)));
}

char32_t ToTitleRune(char32_t r) {
  if (r == kSharpS) return r;
  return static_cast<char32_t>(utf8proc_totitle(static_cast<utf8proc_int32_t>(r)));
}

namespace {
// What MapRunes does with a byte that is no UTF-8.
enum class InvalidByte { Replace, Keep };

template <class Map>
std::string MapRunes(std::string_view s, Map map, InvalidByte invalid = InvalidByte::Replace) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    const auto c = static_cast<unsigned char>(s.front());
    // ASCII bytes skip the decoder and are mapped one byte at a time.
    if (c < 0x80) {
      out.push_back(static_cast<char>(map(c)));
      s.remove_prefix(1);
      continue;
    }
    std::size_t size = 0;
    const char32_t r = DecodeRune(s, size);
    // With Keep, an undecodable byte is copied unchanged instead of becoming the replacement rune,
    // so non-UTF-8 bytes survive lower-casing.
    if (r == kRuneError && size == 1 && invalid == InvalidByte::Keep) {
      out.push_back(s.front());
    } else {
      AppendRune(out, map(r));
    }
    s.remove_prefix(size);
  }
  return out;
}
}  // namespace

std::string ToLower(std::string_view s) { return MapRunes(s, ToLowerRune); }

std::string ToLowerKeepingBytes(std::string_view s) { return MapRunes(s, ToLowerRune, InvalidByte::Keep); }

std::string ToUpper(std::string_view s) { return MapRunes(s, ToUpperRune); }

std::string_view TrimSpace(std::string_view s) {
  while (!s.empty()) {
    std::size_t size = 0;
    const char32_t r = DecodeRune(s, size);
    if (!IsSpace(r)) break;
    s.remove_prefix(size);
  }
  while (!s.empty()) {
    // Step back to the start of the last rune.
    std::size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && s.size() - start < 4) --start;
    std::size_t size = 0;
    const char32_t r = DecodeRune(s.substr(start), size);
    // If the decoded rune does not end exactly at the text's end, the tail is not valid UTF-8, so
    // trimming stops rather than cut into it.
    if (start + size != s.size() || !IsSpace(r)) break;
    s.remove_suffix(size);
  }
  return s;
}

namespace {

// Whether `r` belongs inside a word: a letter, mark, decimal digit or connector punctuation.
bool IsWordRune(char32_t r) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(r))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_PC:
      return true;
    default:
      return false;
  }
}

// Whether `r` joins two word runes into one word (apostrophes, point, colon, middle dot).
bool IsWordJoiner(char32_t r) { return r == U'\'' || r == U'.' || r == U':' || r == 0x2019 || r == 0xB7; }

}  // namespace

std::string TitleWords(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool inWord = false;
  while (!s.empty()) {
    std::size_t size = 0;
    const char32_t r = DecodeRune(s, size);
    s.remove_prefix(size);
    if (IsWordRune(r)) {
      // The first rune of a word is title-cased and later ones lower-cased, so "hELLO wORLD" gives
      // "Hello World".
      AppendRune(out, inWord ? ToLowerRune(r) : ToTitleRune(r));
      inWord = true;
      continue;
    }
    // A joiner keeps the word going only when a word rune follows. So "it's" gives "It's" rather
    // than "It'S", while a trailing or doubled joiner ends the word.
    if (inWord && IsWordJoiner(r) && !s.empty()) {
      std::size_t nextSize = 0;
      inWord = IsWordRune(DecodeRune(s, nextSize));
    } else {
      inWord = false;
    }
    AppendRune(out, r);
  }
  return out;
}

bool EqualFold(std::string_view a, std::string_view b) {
  while (!a.empty() && !b.empty()) {
    std::size_t sa = 0;
    std::size_t sb = 0;
    const char32_t ra = DecodeRune(a, sa);
    const char32_t rb = DecodeRune(b, sb);
    a.remove_prefix(sa);
    b.remove_prefix(sb);
    // Runes match when they are equal or when their lower or upper mappings agree, one rune
    // against one, so texts of different rune counts never match.
    if (ra == rb || ToLowerRune(ra) == ToLowerRune(rb) || ToUpperRune(ra) == ToUpperRune(rb)) continue;
    return false;
  }
  // Both texts must run out together, so a prefix alone is not equal.
  return a.empty() && b.empty();
}

bool EqualFoldAscii(std::string_view a, std::string_view b) {
  // Spelled out rather than std::tolower so the answer never depends on the C locale.
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  // Lengths are in bytes, and bytes outside A to Z are compared exactly, so non-ASCII letters
  // match only in identical case.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string CapitalizeFirst(std::string_view text) {
  if (text.empty()) return {};
  std::size_t size = 0;
  const char32_t first = DecodeRune(text, size);
  std::string out;
  // Only the first rune is upper-cased, not title-cased, and the rest is copied unchanged, so
  // "élan" gives "Élan".
  AppendRune(out, ToUpperRune(first));
  out += text.substr(size);
  return out;
}

}  // namespace dz::core
