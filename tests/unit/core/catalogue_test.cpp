// Integrity of the catalogue files: which keys each file holds, which languages carry them,
// that every translation formats with the same verbs as its reference text, and that every
// key the program looks up by a literal exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue_files.h"
#include "core/unicode.h"

namespace {

namespace fs = std::filesystem;
using dz::core::i18n::CatalogueEntry;
using dz::core::i18n::CatalogueFile;

// The source tree root, two levels above the fixtures folder.
fs::path SourceRoot() { return fs::path(DZ_FIXTURES).parent_path().parent_path(); }

// All embedded catalogue files in loading order: common, connector, then client files.
const std::vector<CatalogueFile>& Catalogue() {
  static const std::vector<CatalogueFile> files = [] {
    std::vector<CatalogueFile> all;
    for (const auto& set : {dz::core::i18n::CommonTranslationFiles(), dz::core::i18n::ConnectorTranslationFiles(),
                            dz::core::i18n::CtlTranslationFiles()}) {
      all.insert(all.end(), set.begin(), set.end());
    }
    return all;
  }();
  return files;
}

// The embedded file of that name, or nullptr.
const CatalogueFile* FindFile(std::string_view name) {
  for (const auto& file : Catalogue()) {
    if (file.Name == name) return &file;
  }
  return nullptr;
}

// The text of an entry in one language, or nullptr when the entry has none.
const std::string_view* TextIn(const CatalogueEntry& entry, std::string_view language) {
  for (const auto& text : entry.Texts) {
    if (text.Language == language) return &text.Text;
  }
  return nullptr;
}

// Expected shape of one file: its number of keys and the number of texts per language.
struct FileShape {
  std::string name;
  size_t keys;
  std::map<std::string, size_t> languages;
};

// errors.yaml holds 34 error keys plus history_failed, which carries all nine languages.
const std::vector<FileShape> kShapes = {
    {"utils.yaml", 34, {{"en", 34}, {"de", 34}, {"nl", 34}, {"fr", 3}, {"ru", 3}}},
    {"validation.yaml", 1, {{"en", 1}, {"de", 1}, {"nl", 1}, {"ru", 1}, {"fr", 1}}},
    {"translations.yaml",
     87,
     {{"en", 75}, {"de", 87}, {"nl", 73}, {"ru", 73}, {"fr", 73}, {"sy", 73}, {"es", 25}, {"it", 25}}},
    {"clienthandler.yaml", 35, {{"en", 35}, {"de", 35}, {"ru", 35}, {"nl", 35}, {"fr", 35}, {"sy", 35}}},
    {"commands.yaml",
     62,
     {{"en", 62}, {"de", 62}, {"ru", 60}, {"nl", 61}, {"fr", 61}, {"sy", 61}, {"dk", 61}, {"it", 61}, {"es", 61}}},
    {"errors.yaml",
     35,
     {{"en", 35}, {"de", 35}, {"ru", 35}, {"nl", 35}, {"fr", 35}, {"sy", 35}, {"dk", 30}, {"it", 30}, {"es", 30}}},
    {"fieldnames.yaml", 110, {{"de", 110}, {"en", 110}}},
    {"messages.yaml",
     11,
     {{"en", 11}, {"de", 11}, {"ru", 11}, {"nl", 11}, {"fr", 11}, {"sy", 11}, {"dk", 11}, {"it", 11}, {"es", 11}}},
    {"misc.yaml", 2, {{"de", 2}, {"en", 2}, {"fr", 2}}},
    {"objects.yaml", 16, {{"de", 16}, {"en", 15}, {"nl", 15}, {"fr", 15}, {"es", 15}}},
    {"rootcmd.yaml",
     2,
     {{"en", 2}, {"de", 2}, {"ru", 2}, {"nl", 2}, {"fr", 2}, {"sy", 2}, {"dk", 2}, {"it", 2}, {"es", 2}}},
};

// Names the file in test output instead of dumping the object's bytes.
void PrintTo(const FileShape& shape, std::ostream* out) { *out << shape.name; }

class CatalogueShapeTest : public testing::TestWithParam<FileShape> {};

TEST_P(CatalogueShapeTest, KeyAndLanguageCounts) {
  const FileShape& shape = GetParam();
  const CatalogueFile* file = FindFile(shape.name);
  ASSERT_NE(file, nullptr) << shape.name;
  EXPECT_EQ(file->Entries.size(), shape.keys);
  std::map<std::string, size_t> languages;
  for (const auto& entry : file->Entries) {
    for (const auto& text : entry.Texts) ++languages[std::string(text.Language)];
  }
  EXPECT_EQ(languages, shape.languages);
}

INSTANTIATE_TEST_SUITE_P(CatalogueFiles, CatalogueShapeTest, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<FileShape>& info) {
                           return info.param.name.substr(0, info.param.name.find('.'));
                         });

TEST(Catalogue, ElevenFilesWith395KeysNoneTwice) {
  std::vector<std::string_view> names;
  for (const auto& file : Catalogue()) names.push_back(file.Name);
  EXPECT_EQ(names,
            (std::vector<std::string_view>{"utils.yaml", "validation.yaml", "translations.yaml", "clienthandler.yaml",
                                           "commands.yaml", "errors.yaml", "fieldnames.yaml", "messages.yaml",
                                           "misc.yaml", "objects.yaml", "rootcmd.yaml"}));
  std::map<std::string_view, std::string_view> fileOfKey;
  for (const auto& file : Catalogue()) {
    for (const auto& entry : file.Entries) {
      auto [it, inserted] = fileOfKey.emplace(entry.Key, file.Name);
      EXPECT_TRUE(inserted) << entry.Key << " is in " << it->second << " and " << file.Name;
    }
  }
  EXPECT_EQ(fileOfKey.size(), 395u);
}

TEST(Catalogue, EveryKeyHasGermanAndNoEmptyText) {
  const std::set<std::string> supported = {"en", "de", "nl", "ru", "fr", "sy", "dk", "it", "es"};
  for (const auto& file : Catalogue()) {
    for (const auto& entry : file.Entries) {
      EXPECT_NE(TextIn(entry, "de"), nullptr) << entry.Key;
      for (const auto& text : entry.Texts) {
        EXPECT_TRUE(supported.contains(std::string(text.Language))) << entry.Key << ": " << text.Language;
        EXPECT_FALSE(text.Text.empty()) << entry.Key << ": " << text.Language;
      }
    }
  }
}

// The printf verbs of a format text in order, each with its flags, width and precision;
// "%%" counts as a verb because a translation must keep a literal percent sign as well.
std::vector<std::string> Verbs(std::string_view text) {
  auto digits = [&](std::size_t& i) {
    const std::size_t start = i;
    while (i < text.size() && dz::core::IsAsciiDigit(text[i])) ++i;
    return i > start;
  };
  // An optional argument index "[n]".
  auto index = [&](std::size_t& i) {
    std::size_t j = i;
    if (j < text.size() && text[j] == '[' && digits(++j) && j < text.size() && text[j] == ']') i = j + 1;
  };
  // An optional width or precision: digits or "*".
  auto number = [&](std::size_t& i) {
    if (i < text.size() && text[i] == '*')
      ++i;
    else
      digits(i);
  };
  std::vector<std::string> verbs;
  for (std::size_t start = text.find('%'); start != std::string_view::npos; start = text.find('%', start + 1)) {
    std::size_t i = start + 1;
    if (i < text.size() && text[i] == '%') {
      verbs.emplace_back("%%");
      start = i;
      continue;
    }
    while (i < text.size() && std::string_view("-+# 0").find(text[i]) != std::string_view::npos) ++i;
    index(i);
    number(i);
    if (i < text.size() && text[i] == '.') number(++i);
    index(i);
    if (i < text.size() && ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z'))) {
      verbs.emplace_back(text.substr(start, i + 1 - start));
      start = i;
    }
  }
  return verbs;
}

TEST(CatalogueVerbs, ExtractsVerbsInOrder) {
  EXPECT_EQ(Verbs("*** %d/%d ***\n%s"), (std::vector<std::string>{"%d", "%d", "%s"}));
  EXPECT_EQ(Verbs("100%% of %-5v and %q"), (std::vector<std::string>{"%%", "%-5v", "%q"}));
  EXPECT_TRUE(Verbs("no verbs here").empty());
}

TEST(Catalogue, TranslationsKeepVerbsAndLineBreaksOfReference) {
  for (const auto& file : Catalogue()) {
    for (const auto& entry : file.Entries) {
      const std::string_view* reference = TextIn(entry, "en");
      if (reference == nullptr) reference = TextIn(entry, "de");
      ASSERT_NE(reference, nullptr) << entry.Key;
      const auto lineBreaks = std::ranges::count(*reference, '\n');
      for (const auto& [language, text] : entry.Texts) {
        EXPECT_EQ(Verbs(text), Verbs(*reference)) << file.Name << ": " << entry.Key << " [" << language << "] " << text;
        EXPECT_EQ(std::ranges::count(text, '\n'), lineBreaks) << entry.Key << " [" << language << "]";
      }
    }
  }
}

// Catalogue keys written as string literals in one source text: the key argument of the
// catalogue functions (qualified by i18n::, or called on a language context), of Tl after its
// language, and of the validation context's AddItem/AddIfEmpty. A key's "|default" part is dropped.
std::set<std::string> KeysWrittenIn(std::string_view source) {
  // What must stand right before a callee's name.
  enum class Before { I18nQualifier, MemberAccess, WordBoundary };
  // A catalogue call: its name, what precedes it, and how many arguments come before the key.
  struct KeyCall {
    std::string_view name;
    Before before;
    int skippedArguments;
  };
  static constexpr KeyCall kCalls[] = {
      {"T", Before::I18nQualifier, 0},      {"Sprintf", Before::I18nQualifier, 0},
      {"Errorf", Before::I18nQualifier, 0}, {"T", Before::MemberAccess, 0},
      {"Sprintf", Before::MemberAccess, 0}, {"Errorf", Before::MemberAccess, 0},
      {"Printf", Before::MemberAccess, 0},  {"Tl", Before::WordBoundary, 1},
      {"AddItem", Before::WordBoundary, 1}, {"AddIfEmpty", Before::WordBoundary, 2},
  };
  auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  auto precededBy = [&](std::size_t at, std::string_view what) {
    return at >= what.size() && source.substr(at - what.size(), what.size()) == what;
  };
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };

  std::set<std::string> keys;
  for (const KeyCall& call : kCalls) {
    const std::string opening = std::string(call.name) + "(";
    for (std::size_t at = source.find(opening); at != std::string_view::npos; at = source.find(opening, at + 1)) {
      switch (call.before) {
        case Before::I18nQualifier:
          if (!precededBy(at, "i18n::") || (at > 6 && isWord(source[at - 7]))) continue;
          break;
        case Before::MemberAccess:
          if (!precededBy(at, ".") && !precededBy(at, "->")) continue;
          break;
        case Before::WordBoundary:
          if (at > 0 && isWord(source[at - 1])) continue;
          break;
      }
      std::size_t i = at + opening.size();
      bool found = true;
      for (int skipped = 0; skipped < call.skippedArguments && found; ++skipped) {
        while (i < source.size() && std::string_view(",()").find(source[i]) == std::string_view::npos) ++i;
        found = i < source.size() && source[i++] == ',';
      }
      while (found && i < source.size() && isSpace(source[i])) ++i;
      if (!found || i >= source.size() || source[i] != '"') continue;
      const std::size_t close = source.find('"', i + 1);
      if (close == std::string_view::npos) continue;
      const std::string_view written = source.substr(i + 1, close - i - 1);
      keys.emplace(written.substr(0, written.find('|')));
    }
  }
  return keys;
}

TEST(CatalogueKeyScan, FindsLiteralKeysOfCatalogueCalls) {
  const std::string source = R"(
    return i18n::Errorf("create_failed", status, message);
    auto text = i18n::Tl("de", "xlsx_only_export|xlsx is only available for export");
    ctx.Printf("login_successful", account, device);
    vo->AddItem("ID", "id_empty");
    vo.AddIfEmpty("Gesamtforderung", total, "main_amount_and_costs_must_equal_total_amount", a, b);
    return core::Errorf("HTTP PUT /%s/%s: %w", resource, id, err);
    auto line = core::Sprintf("%s: %s", a, b);
  )";
  EXPECT_EQ(KeysWrittenIn(source),
            (std::set<std::string>{"create_failed", "xlsx_only_export", "login_successful", "id_empty",
                                   "main_amount_and_costs_must_equal_total_amount"}));
}

// Every catalogue key written as a literal anywhere under src/.
std::set<std::string> KeysUsedInSources() {
  std::set<std::string> keys;
  for (const auto& path : fs::recursive_directory_iterator(SourceRoot() / "src")) {
    const auto extension = path.path().extension();
    if (!path.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
    std::ifstream in(path.path());
    std::stringstream content;
    content << in.rdbuf();
    keys.merge(KeysWrittenIn(content.str()));
  }
  return keys;
}

TEST(Catalogue, EveryKeyUsedInSourcesExists) {
  std::set<std::string, std::less<>> known;
  for (const auto& file : Catalogue()) {
    for (const auto& entry : file.Entries) known.emplace(entry.Key);
  }
  for (const auto& key : KeysUsedInSources()) {
    EXPECT_TRUE(known.contains(key)) << "no catalogue file holds the key '" << key << "'";
  }
}

}  // namespace
