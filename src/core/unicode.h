#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dz::core {

// Whether `c` is one of the ASCII digits 0 to 9.
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The replacement character that stands for invalid UTF-8.
inline constexpr char32_t kRuneError = 0xFFFD;

// Decodes the rune at the start of `s`; sets `size` to the bytes it takes
// (1 with kRuneError for invalid input, 0 for empty input).
char32_t DecodeRune(std::string_view s, std::size_t& size);
// Appends the UTF-8 form of `r` (invalid runes as U+FFFD).
void AppendRune(std::string& out, char32_t r);
// Number of runes in `s`, invalid bytes counting one each.
std::size_t RuneCount(std::string_view s);
// Whether `r` is printable: a letter, mark, number, punctuation or symbol, or the ASCII space (other
// spaces are not); %q writes every other rune as an escape.
bool IsPrint(char32_t r);
// Whether `r` is white space: tab, line feed, vertical tab, form feed, carriage return, space, U+0085,
// U+00A0, the other space separators and the line and paragraph separators.
bool IsSpace(char32_t r);
// Simple (one-to-one) lower-case mapping of a rune.
char32_t ToLowerRune(char32_t r);
// Simple (one-to-one) upper-case mapping of a rune.
char32_t ToUpperRune(char32_t r);
// Simple title-case mapping of a rune.
char32_t ToTitleRune(char32_t r);
// Lower-cases every rune of `s`; a byte that is no UTF-8 becomes U+FFFD.
std::string ToLower(std::string_view s);
// Lower-cases every rune of `s` and keeps each byte that is no UTF-8 as it is, where ToLower would
// put U+FFFD: for a name that must keep telling its bytes apart.
std::string ToLowerKeepingBytes(std::string_view s);
// Upper-cases every rune of `s`; a byte that is no UTF-8 becomes U+FFFD.
std::string ToUpper(std::string_view s);
// Removes leading and trailing white space (as IsSpace defines it).
std::string_view TrimSpace(std::string_view s);
// Title-cases every word of `s` without language-specific rules: the first rune of a word gets
// its title-case form and the other runes their lower-case form ("created AT" → "Created At").
// Words are runs of letters, marks, digits and connectors ("_"); an apostrophe, point or colon
// between two such runes stays inside the word, any other rune separates words.
std::string TitleWords(std::string_view s);
// The text with its first character in upper case; a first byte that starts no valid UTF-8
// character becomes U+FFFD.
std::string CapitalizeFirst(std::string_view text);
// Whether `a` and `b` are equal under simple Unicode case folding: rune by rune, equal or equal in
// lower or in upper case.
bool EqualFold(std::string_view a, std::string_view b);
// Whether `a` and `b` are equal when ASCII letters are compared without regard to case; every
// other byte must match exactly (for protocol words such as HTTP header names).
bool EqualFoldAscii(std::string_view a, std::string_view b);

}  // namespace dz::core
