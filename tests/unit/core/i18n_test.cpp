/*
 * Tests the translation catalogue: the embedded fixture table, loading and merging files into the
 * shared store, lookup with English and default-text fallbacks, printf-style formatting, and
 * choosing a language from settings, request headers and command-line arguments. The I18n fixture
 * loads the common and fixture files once per suite. Its TearDown resets the default language to
 * en, because that language is process-wide state that several tests change. Most tests capture
 * stderr around their calls, since loading, missed lookups and language changes write log lines.
 * The expected lines are built from the kWarn and kDebug prefixes.
 */
#include "core/i18n.h"

#include <gtest/gtest.h>

#include "core/log.h"

namespace dz::core::i18n {

// The fixture file set tests/fixtures/i18n/good, embedded by the catalogue build step.
CatalogueFileSet FixtureTranslationFiles();

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Prefix of a warning line from the APP logger with its coloured tag; an expected log line is this
// prefix, the message and a newline.
const std::string kWarn = "\x1b[33mWARN  \u26a0\ufe0f\x1b[0m [APP] ";
const std::string kDebug = "\x1b[90mDEBUG   \x1b[0m [APP] ";

// Loads the fixture files (and the common files for the language errors) once for all tests here.
class I18n : public testing::Test {
 protected:
  // Loading may write log lines, so stderr is captured and thrown away; the common files go in
  // first because the language-error texts come from them.
  static void SetUpTestSuite() {
    CaptureStderr();
    AddTranslationFiles(CommonTranslationFiles());
    AddTranslationFiles(FixtureTranslationFiles());
    GetCapturedStderr();
  }
  // Tests change the process-wide default language, so each one ends back at en; the capture
  // swallows any debug line the change logs.
  void TearDown() override {
    CaptureStderr();
    SetDefaultLanguage("en");
    GetCapturedStderr();
  }
};

// The CatalogueTable tests load nothing into the store. They inspect the embedded file set, which
// lists files in name order and keeps each file's entries in the order they were written.
TEST(CatalogueTable, FixtureFilesInLexicalOrderWithEntriesInFileOrder) {
  const CatalogueFileSet files = FixtureTranslationFiles();
  ASSERT_EQ(files.size(), 3u);  // notes.txt is not a catalogue file
  EXPECT_EQ(files[0].Name, "a_first.yaml");
  EXPECT_EQ(files[1].Name, "b_second.yaml");
  EXPECT_EQ(files[2].Name, "empty.yaml");
  EXPECT_TRUE(files[2].Entries.empty());
  std::vector<std::string_view> keys;
  for (const CatalogueEntry& e : files[0].Entries) keys.push_back(e.Key);
  // A quoted tilde, and a key with a dash and a dot, both stay literal keys.
  EXPECT_EQ(keys, (std::vector<std::string_view>{"fx_shared", "~", "fx_ust-idnr.", "fx_only_german", "fx_no_texts",
                                                 "fx_umlaut"}));
  // The fifth entry, fx_no_texts, has a key but no texts.
  EXPECT_TRUE(files[0].Entries[4].Texts.empty());
  ASSERT_EQ(files[0].Entries[0].Texts.size(), 2u);
  // Texts keep their file order too, so de sits at index 1 after the first text.
  EXPECT_EQ(files[0].Entries[0].Texts[1].Language, "de");
  EXPECT_EQ(files[0].Entries[0].Texts[1].Text, "erster %s");
  EXPECT_EQ(files[0].Entries[5].Texts[0].Text, "Übersetzung ✅ 日本");
}

TEST(CatalogueTable, ScalarsKeepTheirTextAndEscapesAreDecoded) {
  const CatalogueFile& second = FixtureTranslationFiles()[1];
  ASSERT_EQ(second.Entries.size(), 3u);
  // Values that could be read as a boolean or a number keep their written text.
  EXPECT_EQ(second.Entries[1].Texts[0].Text, "yes");
  EXPECT_EQ(second.Entries[1].Texts[1].Text, "10");
  // The explicit length 37 keeps the embedded NUL and the text after it; a plain literal would end
  // at the NUL.
  EXPECT_EQ(second.Entries[2].Texts[0].Text, std::string_view("tab\there \"quoted\" back\\slash\nnext\0end", 37));
  EXPECT_EQ(second.Entries[2].Texts[1].Text, "single 'quoted'");
}

TEST_F(I18n, LoadingLogsOneDebugLinePerFile) {
  const int saved = log::AppLogger().Level;
  // The per-file load lines are written only at debug level, and the saved level is put back
  // before the checks.
  log::AppLogger().Level = log::LevelDebug;
  CaptureStderr();
  AddTranslationFiles(FixtureTranslationFiles());
  const std::string err = GetCapturedStderr();
  log::AppLogger().Level = saved;
  // Each line gives its file's entry count, so the empty file still logs a line with 0.
  EXPECT_EQ(err, kDebug + "Übersetzungen aus Datei a_first.yaml geladen: 6 Einträge\n" + kDebug +
                     "Übersetzungen aus Datei b_second.yaml geladen: 3 Einträge\n" + kDebug +
                     "Übersetzungen aus Datei empty.yaml geladen: 0 Einträge\n");
}

TEST_F(I18n, LaterFilesMergePerKeyAndLanguage) {
  CaptureStderr();
  // fx_shared is in both fixture files: en keeps the first file's text, while de comes from the
  // second file, which replaces only the languages it gives.
  EXPECT_EQ(Tl("en", "fx_shared", "x"), "first x");
  EXPECT_EQ(Tl("de", "fx_shared", "x"), "zweiter x");
  EXPECT_EQ(Tl("fr", "fx_shared", "x"), "second x");
  EXPECT_EQ(Tl("de", "fx_ust-idnr."), "USt-IdNr.");
  EXPECT_EQ(Tl("en", "~"), "a quoted tilde is a key");
  // A hit in the requested language logs nothing.
  EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(I18n, FallbackToEnglishIsLoggedOncePerKeyAndLanguage) {
  CaptureStderr();
  // nl has no text, so the en text is used with a warning; the second nl lookup is silent because
  // the warning appears once per key and language, while dk gets its own warning.
  EXPECT_EQ(Tl("nl", "fx_shared", "a"), "first a");
  EXPECT_EQ(Tl("nl", "fx_shared", "b"), "first b");
  EXPECT_EQ(Tl("dk", "fx_shared", "c"), "first c");
  EXPECT_EQ(GetCapturedStderr(),
            kWarn + "Translation for key 'fx_shared' not found in language 'nl', using fallback 'en'\n" + kWarn +
                "Translation for key 'fx_shared' not found in language 'dk', using fallback 'en'\n");
}

TEST_F(I18n, MissingKeyGivesItsDefaultText) {
  CaptureStderr();
  // When the key is found nowhere, the key itself is the format; any text after a bar is the
  // default, so 'fx_absent|default %s' with x gives 'default x' and an empty default gives "".
  // Each warning names the whole key, bar part included.
  EXPECT_EQ(Tl("en", "fx missing %d", 3), "fx missing 3");
  EXPECT_EQ(Tl("de", "fx_absent|default %s", "x"), "default x");
  EXPECT_EQ(Tl("de", "fx_absent|"), "");
  EXPECT_EQ(GetCapturedStderr(), kWarn + "Translation for key 'fx missing %d' not found in language 'en'\n" + kWarn +
                                     "Translation for key 'fx_absent|default %s' not found in language 'de'\n" + kWarn +
                                     "Translation for key 'fx_absent|' not found in language 'de'\n");
}

TEST_F(I18n, BarDefaultIsIgnoredWhenTheKeyHasText) {
  CaptureStderr();
  // Once the part before the first bar is found, everything after that bar is dropped, later bars
  // included.
  EXPECT_EQ(Tl("de", "fx_shared|ignored %s", "y"), "zweiter y");
  EXPECT_EQ(Tl("de", "fx_ust-idnr.|a|b"), "USt-IdNr.");
  EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(I18n, KeyWithoutEnglishFallsBackToTheKeyItself) {
  CaptureStderr();
  EXPECT_EQ(Tl("de", "fx_only_german", 1), "nur deutsch 1");
  // With no en text either, the key itself becomes the format, so the spare argument is shown with
  // an EXTRA marker.
  EXPECT_EQ(Tl("en", "fx_only_german", 1), "fx_only_german%!(EXTRA int=1)");
  EXPECT_EQ(Tl("en", "fx_no_texts"), "fx_no_texts");
  EXPECT_EQ(GetCapturedStderr(), kWarn + "Translation for key 'fx_only_german' not found in language 'en'\n" + kWarn +
                                     "Translation for key 'fx_no_texts' not found in language 'en'\n");
}

TEST_F(I18n, TextsWithTheWrongNumberOfVerbsFormatByPrintfRules) {
  CaptureStderr();
  // Too few or too many arguments give printf-rule markers instead of failing, and no warning is
  // logged because the key was found.
  EXPECT_EQ(Tl("de", "fx_shared"), "zweiter %!s(MISSING)");
  EXPECT_EQ(Tl("de", "fx_shared", 1, 2), "zweiter %!s(int=1)%!(EXTRA int=2)");
  EXPECT_EQ(GetCapturedStderr(), "");
}

// T, Sprintf and Errorf use the default language set here; Errorf returns an Error that holds the
// formatted text and no cause.
TEST_F(I18n, CurrentLanguageDrivesTSprintfAndErrorf) {
  CaptureStderr();
  SetDefaultLanguage("de");
  EXPECT_EQ(T("fx_shared", "a"), "zweiter a");
  EXPECT_EQ(Sprintf("fx_shared", "b"), "zweiter b");
  const Error err = Errorf("fx_shared", "c");
  EXPECT_EQ(err.Text(), "zweiter c");
  EXPECT_FALSE(err.HasCause());
  GetCapturedStderr();
}

TEST_F(I18n, EmptyContextLanguageMeansEnglish) {
  CaptureStderr();
  SetDefaultLanguage("de");
  // A new LanguageContext has an empty language, which looks texts up in en even though the
  // default is de; the header then selects de.
  LanguageContext ctx;
  EXPECT_EQ(ctx.T("fx_shared", "x"), "first x");
  ctx.SetLanguage("fr");
  EXPECT_EQ(ctx.Sprintf("fx_shared", "y"), "second y");
  EXPECT_EQ(ctx.Errorf("fx_shared", "z").Text(), "second z");
  ctx.SetLanguageFromRequest("de-AT,en;q=0.5");
  EXPECT_EQ(ctx.Language, "de");
  GetCapturedStderr();
}

TEST_F(I18n, AddTranslationsMergesRunTimeTexts) {
  // The second call replaces only the de text of fx_runtime, and en from the first call stays.
  AddTranslations({{"fx_runtime", {{"en", "one %s"}, {"de", "eins %s"}}}});
  AddTranslations({{"fx_runtime", {{"de", "zwei %s"}}}});
  EXPECT_EQ(Tl("en", "fx_runtime", "a"), "one a");
  EXPECT_EQ(Tl("de", "fx_runtime", "b"), "zwei b");
}

TEST_F(I18n, SetDefaultLanguageLogsChangesOnly) {
  const int saved = log::AppLogger().Level;
  log::AppLogger().Level = log::LevelDebug;
  CaptureStderr();
  // The first call matches the current en and logs nothing; the change to xx is logged and kept,
  // even though xx is not in the supported list.
  SetDefaultLanguage("en");
  SetDefaultLanguage("xx");
  const std::string err = GetCapturedStderr();
  log::AppLogger().Level = saved;
  EXPECT_EQ(err, kDebug + "Setting default language to 'xx'\n");
  EXPECT_EQ(DefaultLanguage(), "xx");
}

TEST_F(I18n, SetLanguageIfSupportedComparesCodesExactly) {
  CaptureStderr();
  // Codes are compared exactly, so DE fails and the language stays en, while each listed code
  // succeeds.
  const Status empty = SetLanguageIfSupported("");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().Text(), "no language key set");
  const Status upper = SetLanguageIfSupported("DE");
  ASSERT_FALSE(upper);
  EXPECT_EQ(upper.error().Text(), "language 'DE' is not supported");
  EXPECT_EQ(DefaultLanguage(), "en");
  for (const std::string_view code : SupportedLanguages) {
    EXPECT_TRUE(SetLanguageIfSupported(code)) << code;
    EXPECT_EQ(DefaultLanguage(), code);
  }
  GetCapturedStderr();
}

// The joined string keeps the order of SupportedLanguages.
TEST(SupportedLanguagesString, JoinsTheNineCodes) {
  EXPECT_EQ(SupportedLanguagesString(), "en, de, nl, ru, fr, sy, dk, it, es");
}

TEST(AcceptLanguage, CodesAndSelection) {
  struct Row {
    std::string header;
    std::vector<std::string> codes;
    std::string selected;
  };
  // Codes are cut at '-' or ';', trimmed, and empty items kept. The selection is the first code
  // found in SupportedLanguages, or en if there is none. Case counts, so FR does not match fr.
  const std::vector<Row> rows = {
      {"", {}, "en"},
      {"de-CH, fr;q=0.8", {"de", "fr"}, "de"},
      {"ja, zh-CN;q=0.9", {"ja", "zh"}, "en"},
      {"FR-fr", {"FR"}, "en"},
      {" nl ;q=0.5", {"nl"}, "nl"},
      {"xx,,sy", {"xx", "", "sy"}, "sy"},
      {"*", {"*"}, "en"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(GetLanguagesFromRequest(row.header), row.codes) << row.header;
    EXPECT_EQ(GetSelectedLanguageFromRequest(row.header), row.selected) << row.header;
  }
}

TEST_F(I18n, LanguageOptionIsTakenOutOfTheArguments) {
  struct Row {
    std::vector<std::string> args;
    std::vector<std::string> kept;
    std::string language;
  };
  // Only the two-word form is taken. --language=x stays, as does a trailing flag with no value,
  // and a value is taken even if it looks like an option. The last pair wins, there is no support
  // check, and the first element is treated as the program name and skipped.
  const std::vector<Row> rows = {
      {{"davezuz", "--language", "de", "partner", "list"}, {"davezuz", "partner", "list"}, "de"},
      {{"davezuz", "list", "--language", "fr"}, {"davezuz", "list"}, "fr"},
      {{"davezuz", "--language=de", "list"}, {"davezuz", "--language=de", "list"}, "en"},
      {{"davezuz", "list", "--language"}, {"davezuz", "list", "--language"}, "en"},
      {{"davezuz", "--language", "-q"}, {"davezuz"}, "-q"},
      {{"davezuz", "--language", "de", "--language", "nl"}, {"davezuz"}, "nl"},
      {{"davezuz", "--language", "xx", "version"}, {"davezuz", "version"}, "xx"},
      {{"--language", "de"}, {"--language", "de"}, "en"},
  };
  // Each row is copied because TakeLanguageOption edits the vector in place.
  for (Row row : rows) {
    CaptureStderr();
    // Each row starts from en, so a row that sets nothing can be checked.
    SetDefaultLanguage("en");
    TakeLanguageOption(row.args);
    GetCapturedStderr();
    EXPECT_EQ(row.args, row.kept);
    EXPECT_EQ(DefaultLanguage(), row.language);
  }
}

}  // namespace
}  // namespace dz::core::i18n
