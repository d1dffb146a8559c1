/*
 * Tests escaping of text for terminals and its abbreviation. EscapeControls and its in-place twin
 * write out the controls a terminal would act on, but keep newlines and tabs.
 * EscapeControlsAndBidi also writes out bidirectional controls. EscapeDisplayedTextInPlace writes
 * out those as well, and shows newlines, CRs and tabs as backslash escapes. Abbreviate cuts text
 * by characters, not bytes.
 */
#include "core/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace dz::core {
namespace {

TEST(EscapeControls, WritesOutWhatATerminalWouldActOn) {
  const struct {
    std::string text;
    std::string want;
  } cases[] = {
      {"plain text, Straße 1", "plain text, Straße 1"},
      {"two\nlines\tand a tab", "two\nlines\tand a tab"},
      {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {"carriage\rreturn", "carriage\\x0dreturn"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"delete\x7f", "delete\\x7f"},
      {"c1 \xc2\x9b"
       "31m csi",
       "c1 \\u009b31m csi"},
      {"no utf-8 \x9b\xff", "no utf-8 \\x9b\\xff"},
      {"replacement \xef\xbf\xbd kept", "replacement \xef\xbf\xbd kept"},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(EscapeControls(tc.text), tc.want) << tc.want;
    std::string inPlace = tc.text;
    EscapeControlsInPlace(inPlace);
    EXPECT_EQ(inPlace, tc.want) << tc.want;
  }
}

// Only U+202A to U+202E and U+2066 to U+2069 are written out, and the neighbouring code points
// stay. The server-text form keeps a lone newline but escapes the CR before it.
TEST(EscapeDisplayedText, AlsoWritesOutTheBidirectionalControlsLineBreaksAndTabs) {
  const struct {
    std::string text;
    // What a console form shows.
    std::string displayed;
    // What an error shows of a server's text.
    std::string serverText;
  } cases[] = {
      {"Bob \u202eevil\u202c", "Bob \\u202eevil\\u202c", "Bob \\u202eevil\\u202c"},
      {"\u202a\u202b\u202d", "\\u202a\\u202b\\u202d", "\\u202a\\u202b\\u202d"},
      {"isolates \u2066\u2067\u2068\u2069", "isolates \\u2066\\u2067\\u2068\\u2069",
       "isolates \\u2066\\u2067\\u2068\\u2069"},
      {"neighbours kept \u2029\u202f\u2065\u206a \u200f", "neighbours kept \u2029\u202f\u2065\u206a \u200f",
       "neighbours kept \u2029\u202f\u2065\u206a \u200f"},
      {"\x1b[31m red", "\\x1b[31m red", "\\x1b[31m red"},
      {"Straße, \u05e9\u05dc\u05d5\u05dd", "Straße, \u05e9\u05dc\u05d5\u05dd", "Straße, \u05e9\u05dc\u05d5\u05dd"},
      {"Zeile1\nINJECTED-LINE", "Zeile1\\nINJECTED-LINE", "Zeile1\nINJECTED-LINE"},
      {"crlf\r\nand cr\r", "crlf\\r\\nand cr\\r", "crlf\\r\nand cr\\r"},
      {"a\ttab", "a\\ttab", "a\\ttab"},
  };
  for (const auto& tc : cases) {
    std::string text = tc.text;
    EscapeDisplayedTextInPlace(text);
    EXPECT_EQ(text, tc.displayed) << tc.displayed;
    EXPECT_EQ(EscapeControlsAndBidi(tc.text), tc.serverText) << tc.serverText;
  }
  EXPECT_EQ(EscapeControls("\u202e"), "\u202e") << "other messages keep them";
}

// The limit counts characters, so three ä keep six bytes, and the ellipsis is added only when text
// was cut. The expected result shows that kServerMessageCharacters is 1000.
TEST(Abbreviate, KeepsTheFirstCharactersWhole) {
  EXPECT_EQ(Abbreviate("short", 10), "short");
  EXPECT_EQ(Abbreviate("exactly10!", 10), "exactly10!");
  EXPECT_EQ(Abbreviate("one more char", 12), "one more cha…");
  EXPECT_EQ(Abbreviate("ääääää", 3), "äää…");
  std::string first(1000, 'x');
  first += "…";
  EXPECT_EQ(Abbreviate(std::string(100000, 'x'), kServerMessageCharacters), first);
}

}  // namespace
}  // namespace dz::core
