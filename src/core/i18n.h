#pragma once

#include <array>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue_files.h"
#include "core/error.h"
#include "core/fmt.h"

namespace dz::core::i18n {

// Catalogue texts: catalogue key → language code → format text.
using Translations = std::map<std::string, std::map<std::string, std::string>>;

// The language codes the program offers, in order ("sy" holds Arabic, "dk" Danish).
inline constexpr std::array<std::string_view, 9> SupportedLanguages = {"en", "de", "nl", "ru", "fr",
                                                                       "sy", "dk", "it", "es"};

// The current language of T, Sprintf, Errorf and every help text; "en" at start.
const std::string& DefaultLanguage();

// Makes `code` current without checking it; a change is logged at DEBUG.
void SetDefaultLanguage(std::string_view code);

// Makes `code` current when it is exactly one of SupportedLanguages; otherwise gives the catalogue
// error "language_empty" or "language_not_supported" and changes nothing.
Status SetLanguageIfSupported(std::string_view code);

// SupportedLanguages joined by ", ".
std::string SupportedLanguagesString();

// Translates `key` into `language` and formats it with `args`. A key may carry its own default
// text after the first "|" ("vo_msg|%s: %s"). Falls back to the English text, then to the default
// text, logging each fallback once per key and language as a warning.
std::string TlArgs(std::string_view language, std::string_view key, std::span<const Arg> args);

// Translates and formats `key` in `language` (see TlArgs).
template <class... A>
std::string Tl(std::string_view language, std::string_view key, const A&... args) {
  const std::array<Arg, sizeof...(A)> list{Arg(args)...};
  return TlArgs(language, key, list);
}

// Translates and formats `key` in the current language.
template <class... A>
std::string T(std::string_view key, const A&... args) {
  const std::array<Arg, sizeof...(A)> list{Arg(args)...};
  return TlArgs(DefaultLanguage(), key, list);
}

// Same as T.
template <class... A>
std::string Sprintf(std::string_view key, const A&... args) {
  const std::array<Arg, sizeof...(A)> list{Arg(args)...};
  return TlArgs(DefaultLanguage(), key, list);
}

// An error whose text is T(key, args); it wraps no cause.
template <class... A>
Error Errorf(std::string_view key, const A&... args) {
  const std::array<Arg, sizeof...(A)> list{Arg(args)...};
  return Error(TlArgs(DefaultLanguage(), key, list));
}

// Merges texts into the process-wide catalogue, per key and language; a later text replaces an earlier one.
void AddTranslations(const Translations& translations);

// Merges every file of an embedded set into the catalogue, in order, logging
// "Übersetzungen aus Datei %s geladen: %d Einträge" at DEBUG for each.
void AddTranslationFiles(CatalogueFileSet files);

// The language codes of an "Accept-Language" header value (empty when the header is absent), in
// header order: each piece before its ";" weight and before its first "-", trimmed; case kept.
std::vector<std::string> GetLanguagesFromRequest(std::string_view acceptLanguage);

// The first code that is exactly one of SupportedLanguages, else "en".
std::string SelectLanguageFromLanguages(std::span<const std::string> codes);

// The language to answer a request in, from its "Accept-Language" header value.
std::string GetSelectedLanguageFromRequest(std::string_view acceptLanguage);

// Handles the start option "--language <code>" (separate form only): each occurrence after the
// program name with a following argument makes that code current at once and removes both
// arguments; the last one wins. An unsupported code stays current.
void TakeLanguageOption(std::vector<std::string>& args);

// A language carried with an object; an empty Language means English, not the current language.
struct LanguageContext {
  // The language code; may be empty.
  std::string Language;

  // An error whose text is T(key, args).
  template <class... A>
  Error Errorf(std::string_view key, const A&... args) const {
    return Error(T(key, args...));
  }
  // Stores `code` unchanged.
  void SetLanguage(std::string code) { Language = std::move(code); }
  // Stores the language selected for a request with the given "Accept-Language" header value.
  void SetLanguageFromRequest(std::string_view acceptLanguage) {
    Language = GetSelectedLanguageFromRequest(acceptLanguage);
  }
  // Same as T.
  template <class... A>
  std::string Sprintf(std::string_view key, const A&... args) const {
    return T(key, args...);
  }
  // Translates and formats `key` in the context's language (English when it is empty).
  template <class... A>
  std::string T(std::string_view key, const A&... args) const {
    return i18n::Tl(Language.empty() ? std::string_view("en") : std::string_view(Language), key, args...);
  }
};

}  // namespace dz::core::i18n
