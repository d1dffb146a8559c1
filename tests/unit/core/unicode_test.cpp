/*
 * Tests the Unicode helpers on runes and UTF-8 strings: classifying spaces and printable runes,
 * decoding, counting and appending, simple one-to-one case mapping, trimming, title-casing words,
 * and comparing without case. ToLower and CapitalizeFirst turn invalid UTF-8 into U+FFFD.
 * ToLowerKeepingBytes and TrimSpace keep such bytes unchanged.
 */
#include "core/unicode.h"

#include <gtest/gtest.h>

namespace dz::core {
namespace {

TEST(IsSpace, ControlSpacesAndUnicodeSpaceSeparators) {
  for (const char32_t r :
       {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', char32_t{0x85}, char32_t{0xA0}, char32_t{0x1680}, char32_t{0x2000},
        char32_t{0x200A}, char32_t{0x2028}, char32_t{0x2029}, char32_t{0x202F}, char32_t{0x205F}, char32_t{0x3000}}) {
    EXPECT_TRUE(IsSpace(r)) << static_cast<std::uint32_t>(r);
  }
  // U+200B, U+180E and U+FEFF are not spaces, and neither are NUL or the other non-space controls.
  for (const char32_t r :
       {U'a', U'_', char32_t{0}, char32_t{0x1C}, char32_t{0x200B}, char32_t{0x180E}, char32_t{0xFEFF}, kRuneError}) {
    EXPECT_FALSE(IsSpace(r)) << static_cast<std::uint32_t>(r);
  }
}

TEST(IsPrint, LettersSymbolsAndOnlyTheAsciiSpace) {
  for (const char32_t r : {U' ', U'a', U'~', U'é', U'€', U'日', char32_t{0x1F600}}) EXPECT_TRUE(IsPrint(r));
  // Among the spaces only the ASCII space is printable, and format characters are not printable
  // either.
  for (const char32_t r : {U'\t', char32_t{0x7F}, char32_t{0xA0}, char32_t{0xAD}, char32_t{0xFEFF}, char32_t{0x2028}}) {
    EXPECT_FALSE(IsPrint(r)) << static_cast<std::uint32_t>(r);
  }
}

TEST(Runes, DecodeCountAndAppend) {
  std::size_t size = 0;
  EXPECT_EQ(DecodeRune("é!", size), U'é');
  EXPECT_EQ(size, 2u);
  // An invalid byte decodes to kRuneError with size 1, so a decoding loop still moves on; empty
  // input gives size 0.
  EXPECT_EQ(DecodeRune("\xff", size), kRuneError);
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(DecodeRune("", size), kRuneError);
  EXPECT_EQ(size, 0u);
  // The invalid byte counts as one rune, so a, é, 日 and that byte make 4.
  EXPECT_EQ(RuneCount("aé日\xff"), 4u);
  std::string out;
  AppendRune(out, U'日');
  // A surrogate is not a valid rune, so U+FFFD is appended in its place.
  AppendRune(out, char32_t{0xD800});
  EXPECT_EQ(out, "日\uFFFD");
}

TEST(CaseMapping, SimpleOneToOneMappings) {
  const std::vector<std::tuple<std::string, std::string, std::string>> rows = {
      {"Straße ÄÖÜ", "straße äöü", "STRAßE ÄÖÜ"},  // ß has no one-to-one upper case
      {"ǅ", "ǆ", "Ǆ"},
      {"İ", "i", "İ"},
      {"abc123", "abc123", "ABC123"},
      {"Σσς", "σσς", "ΣΣΣ"},
  };
  // Only one-to-one mappings apply, so ß stays ß in upper case, final sigma upper-cases to Σ, and
  // İ lowers to a plain i.
  for (const auto& [in, lower, upper] : rows) {
    EXPECT_EQ(ToLower(in), lower) << in;
    EXPECT_EQ(ToUpper(in), upper) << in;
  }
  // Title case differs from upper case for the digraph: ǆ title-cases to ǅ, not Ǆ.
  EXPECT_EQ(ToTitleRune(U'ǆ'), U'ǅ');
  EXPECT_EQ(ToTitleRune(U'a'), U'A');
  EXPECT_EQ(ToTitleRune(U'ß'), U'ß');
  EXPECT_EQ(ToLowerRune(char32_t{0x1E9E}), U'ß');
}

// Bytes that are not UTF-8, a lone lead byte included, are copied as they are, and an encoded
// U+FFFD stays too.
TEST(CaseMapping, LowerCasingKeepingBytesKeepsWhatIsNoUtf8) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"Key\xff\xfeÄ", "key\xff\xfeä"},
      {"\xc3", "\xc3"},
      {"\xef\xbf\xbd"
       "A",
       "\xef\xbf\xbd"
       "a"},
      {"Straße", "straße"},
  };
  for (const auto& [in, lower] : rows) EXPECT_EQ(ToLowerKeepingBytes(in), lower) << in;
  EXPECT_EQ(ToLower("Key\xff"), "key\xef\xbf\xbd") << "ToLower replaces what is no UTF-8 by U+FFFD";
}

TEST(TrimSpace, RemovesUnicodeWhiteSpaceAtBothEnds) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {" \t\u00a0x y\u3000\n", "x y"}, {"", ""}, {" \n ", ""}, {"\xff ", "\xff"}, {"a\u200b", "a\u200b"}, {"é", "é"},
  };
  // Trimming follows IsSpace, so U+200B stays, and an invalid byte at the edge is kept.
  for (const auto& [in, want] : rows) EXPECT_EQ(TrimSpace(in), want) << in;
}

TEST(TitleWords, FirstRuneOfEachWordUpperRestLower) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"ID", "Id"},
      {"Created At", "Created At"},
      {"created AT", "Created At"},
      {"first_name", "First_name"},
      {"ust-idnr.", "Ust-Idnr."},
      {"don't STOP", "Don't Stop"},
      {"krankenkasse_j/n", "Krankenkasse_j/N"},
      {"ÄRZTE übersicht", "Ärzte Übersicht"},
      {"2fa code", "2fa Code"},
      {"ǆungla", "ǅungla"},
      {"", ""},
      {"  two  blanks ", "  Two  Blanks "},
  };
  // Spaces, hyphens and slashes start a new word, but underscores and apostrophes do not. A
  // leading digit takes the word's first place, so 2fa stays lower case, and the digraph gets its
  // title form.
  for (const auto& [in, want] : rows) EXPECT_EQ(TitleWords(in), want) << in;
}

TEST(EqualFold, SimpleCaseFolding) {
  const std::vector<std::tuple<std::string, std::string, bool>> rows = {
      {"Ok", "OK", true},
      {"straße", "STRASSE", false},
      {"k", "\u212a", true},
      {"σ", "ς", true},
      {"é", "É", true},
      {"a", "ab", false},
      {"", "", true},
      {"ä", "a", false},
      {"PARTNER", "partner", true},
  };
  // Folding is simple and rune by rune, so ß never matches SS, while the Kelvin sign matches k and
  // final sigma matches σ.
  for (const auto& [a, b, want] : rows) EXPECT_EQ(EqualFold(a, b), want) << a << " / " << b;
}

TEST(EqualFoldAscii, OnlyAsciiLettersIgnoreCase) {
  const std::vector<std::tuple<std::string, std::string, bool>> rows = {
      {"Content-Length", "content-length", true},
      {"localhost", "LOCALHOST", true},
      {"é", "É", false},
      {"k", "\u212a", false},
      {"a", "ab", false},
      {"", "", true},
  };
  // Only ASCII letters fold, so accented letters and the Kelvin sign do not match their ASCII or
  // case partners.
  for (const auto& [a, b, want] : rows) EXPECT_EQ(EqualFoldAscii(a, b), want) << a << " / " << b;
}

TEST(CapitalizeFirst, UpperCasesTheFirstCharacter) {
  EXPECT_EQ(CapitalizeFirst("partner"), "Partner");
  EXPECT_EQ(CapitalizeFirst("ärger"), "Ärger");
  EXPECT_EQ(CapitalizeFirst(""), "");
  EXPECT_EQ(CapitalizeFirst("Already"), "Already");
  // An invalid first byte becomes U+FFFD, and the rest is kept.
  EXPECT_EQ(CapitalizeFirst("\xFFrest"), "\xEF\xBF\xBDrest");
}

}  // namespace
}  // namespace dz::core
