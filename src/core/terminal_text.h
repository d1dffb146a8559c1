#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dz::core {

// The text with every control character that a terminal would act on written out as an escape:
// C0 controls other than line feed and tab, DEL and C1 controls as "\x1b" or "\u009b", bytes that
// are no UTF-8 as "\xff". Printable text, line feeds and tabs are kept as they are.
std::string EscapeControls(std::string_view text);

// EscapeControls in place; text that needs no escape is left untouched (no copy is made).
void EscapeControlsInPlace(std::string& text);

// EscapeControls that also writes out the bidirectional embeddings, overrides and isolates
// (U+202A to U+202E, U+2066 to U+2069, as "\u202e"), which make a terminal show the text after
// them in another order, and tabs, carriage returns as "\t" and "\r" as the console forms write
// them: for a server's text in an error, which would read as another text. Line feeds are kept.
std::string EscapeControlsAndBidi(std::string_view text);

// EscapeControlsAndBidi in place that also writes out line feeds (as "\n"): for a record's text in
// a console form, where a reordered name would be read as another one, a line break would start
// what reads as another field or row and a tab would shift the columns after it.
void EscapeDisplayedTextInPlace(std::string& text);

// At most the first `maxCharacters` characters of `text`, followed by "…" when something was
// left out; a character is never cut in half.
std::string Abbreviate(std::string_view text, std::size_t maxCharacters);

// How many characters of a server's message an error line shows.
inline constexpr std::size_t kServerMessageCharacters = 1000;

}  // namespace dz::core
