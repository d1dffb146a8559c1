/*
 * Keeps one process-wide catalogue of format texts per key and language, plus a current language,
 * and turns keys into formatted text. Embedded files are merged in place and run-time maps by
 * copy, both through Catalogue::Set. TlArgs reads the catalogue, falling back from the requested
 * language to English to the key's own default text. Fallback warnings are remembered in a locked
 * set, so each key and language pair is logged once.
 */
#include "core/i18n.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <set>
#include <unordered_map>

#include "core/log.h"
#include "core/unicode.h"

namespace dz::core::i18n {

namespace {

// One language's text of a key.
struct LanguageText {
  std::string_view language;
  std::string_view text;
};

// The process-wide catalogue. It is filled during start-up only and read-only afterwards. Texts
// of embedded files are referenced in place; texts added at run time are owned by `owned`.
class Catalogue {
 public:
  // Sets the text of `key` in `language`, replacing an earlier text; `stable` says whether the
  // three texts live as long as the process (embedded tables) or must be copied.
  void Set(std::string_view key, std::string_view language, std::string_view text, bool stable) {
    auto it = entries_.find(key);
    // The map's key is a view, so a key that is not stable is copied into owned_ before it becomes
    // one.
    if (it == entries_.end()) it = entries_.emplace(stable ? key : Own(key), std::vector<LanguageText>{}).first;
    for (LanguageText& lt : it->second) {
      if (lt.language == language) {
        lt.text = stable ? text : Own(text);
        return;
      }
    }
    it->second.push_back({stable ? language : Own(language), stable ? text : Own(text)});
  }

  // The text of `key` in `language`, or nullptr.
  const std::string_view* Find(std::string_view key, std::string_view language) const {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    for (const LanguageText& lt : it->second) {
      if (lt.language == language) return &lt.text;
    }
    return nullptr;
  }

 private:
  // A deque never moves its elements when one is appended, so views into earlier copies stay valid
  // as more strings are owned.
  std::string_view Own(std::string_view s) { return owned_.emplace_back(s); }

  std::unordered_map<std::string_view, std::vector<LanguageText>> entries_;
  std::deque<std::string> owned_;
};

Catalogue& TheCatalogue() {
  static Catalogue catalogue;
  return catalogue;
}

std::string& CurrentLanguage() {
  static std::string language = "en";
  return language;
}

// Logs a catalogue fallback warning once per written key and language for the life of the
// process, so that a language lacking many keys does not flood every run.
void WarnOnce(std::string_view format, std::string_view key, std::string_view language) {
  static std::mutex mutex;
  static std::set<std::pair<std::string, std::string>, std::less<>> warned;
  {
    std::lock_guard lock(mutex);
    // The pair is copied into strings because the views may not outlive the call; a pair already
    // present makes emplace report false, which ends the call.
    if (!warned.emplace(std::string(key), std::string(language)).second) return;
  }
  log::Warnf(format, key, language);
}

}  // namespace

const std::string& DefaultLanguage() { return CurrentLanguage(); }

void SetDefaultLanguage(std::string_view code) {
  // An equal code returns here, so only a real change is logged.
  if (code == CurrentLanguage()) return;
  log::Debugf("Setting default language to '%s'", code);
  CurrentLanguage() = code;
}

Status SetLanguageIfSupported(std::string_view code) {
  if (code.empty()) return Fail(Errorf("language_empty"));
  // The match is exact and case-sensitive: "DE" or "de-DE" is refused.
  if (std::find(SupportedLanguages.begin(), SupportedLanguages.end(), code) == SupportedLanguages.end()) {
    return Fail(Errorf("language_not_supported", code));
  }
  SetDefaultLanguage(code);
  return {};
}

std::string SupportedLanguagesString() {
  std::string out;
  for (const std::string_view code : SupportedLanguages) {
    if (!out.empty()) out += ", ";
    out += code;
  }
  return out;
}

std::string TlArgs(std::string_view language, std::string_view key, std::span<const Arg> args) {
  // For "vo_msg|%s: %s", bar is 6, lookup "vo_msg" and fallback "%s: %s"; without a bar both are
  // the whole key, so the key itself is formatted last.
  const std::size_t bar = key.find('|');
  const std::string_view lookup = key.substr(0, bar);
  const std::string_view fallback = bar == std::string_view::npos ? key : key.substr(bar + 1);
  const Catalogue& catalogue = TheCatalogue();
  if (const std::string_view* text = catalogue.Find(lookup, language)) return SprintfArgs(*text, args);
  // When language is "en" this lookup repeats the failed one, and the plain warning below follows.
  if (const std::string_view* english = catalogue.Find(lookup, "en")) {
    WarnOnce("Translation for key '%s' not found in language '%s', using fallback 'en'", key, language);
    return SprintfArgs(*english, args);
  }
  WarnOnce("Translation for key '%s' not found in language '%s'", key, language);
  return SprintfArgs(fallback, args);
}

void AddTranslations(const Translations& translations) {
  Catalogue& catalogue = TheCatalogue();
  for (const auto& [key, texts] : translations) {
    // Texts are copied (not stable), since the caller's map may be gone after this call.
    for (const auto& [language, text] : texts) catalogue.Set(key, language, text, false);
  }
}

void AddTranslationFiles(CatalogueFileSet files) {
  Catalogue& catalogue = TheCatalogue();
  for (const CatalogueFile& file : files) {
    log::Debugf("Übersetzungen aus Datei %s geladen: %d Einträge", file.Name, file.Entries.size());
    for (const CatalogueEntry& entry : file.Entries) {
      for (const CatalogueText& text : entry.Texts) catalogue.Set(entry.Key, text.Language, text.Text, true);
    }
  }
}

std::vector<std::string> GetLanguagesFromRequest(std::string_view acceptLanguage) {
  std::vector<std::string> codes;
  if (acceptLanguage.empty()) return codes;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = acceptLanguage.find(',', start);
    // For "de-DE,en;q=0.8, fr" the pieces are "de-DE", "en;q=0.8" and " fr", giving "de", "en",
    // "fr"; on the last piece comma is npos and substr stops at the end. "a,,b" gives an empty
    // code.
    std::string_view piece = TrimSpace(acceptLanguage.substr(start, comma - start));
    piece = piece.substr(0, piece.find(';'));
    piece = piece.substr(0, piece.find('-'));
    codes.emplace_back(TrimSpace(piece));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return codes;
}

std::string SelectLanguageFromLanguages(std::span<const std::string> codes) {
  for (const std::string& code : codes) {
    // Weights were dropped, so the first supported code in header order wins even if its weight is
    // low.
    if (std::find(SupportedLanguages.begin(), SupportedLanguages.end(), code) != SupportedLanguages.end()) return code;
  }
  return "en";
}

std::string GetSelectedLanguageFromRequest(std::string_view acceptLanguage) {
  return SelectLanguageFromLanguages(GetLanguagesFromRequest(acceptLanguage));
}

void TakeLanguageOption(std::vector<std::string>& args) {
  std::vector<std::string> kept;
  kept.reserve(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    // i > 0 skips the program name; a "--language" with nothing after it stays as an ordinary
    // argument.
    if (i > 0 && args[i] == "--language" && i + 1 < args.size()) {
      const std::string code = args[++i];
      // The direct assignment makes any code current; the check below then finds it already
      // current, so nothing more is logged and its result is ignored.
      CurrentLanguage() = code;
      (void)SetLanguageIfSupported(code);
      continue;
    }
    kept.push_back(std::move(args[i]));
  }
  args = std::move(kept);
}

}  // namespace dz::core::i18n
