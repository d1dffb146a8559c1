#pragma once

#include <span>
#include <string_view>

namespace dz::core::i18n {

// One text of a catalogue entry: a language code and the text in that language.
struct CatalogueText {
  std::string_view Language;
  std::string_view Text;
};

// One entry of a catalogue file: a key and its texts in file order.
struct CatalogueEntry {
  std::string_view Key;
  std::span<const CatalogueText> Texts;
};

// One catalogue file embedded in the program: its file name and its entries in file order.
struct CatalogueFile {
  std::string_view Name;
  std::span<const CatalogueEntry> Entries;
};

// A set of embedded catalogue files, in lexical order of their names.
using CatalogueFileSet = std::span<const CatalogueFile>;

// The common catalogue files (utils.yaml, validation.yaml), converted from YAML at build time.
CatalogueFileSet CommonTranslationFiles();
// The connector catalogue file (translations.yaml), converted from YAML at build time.
CatalogueFileSet ConnectorTranslationFiles();
// The client catalogue files (clienthandler.yaml ... rootcmd.yaml), converted from YAML at build time.
CatalogueFileSet CtlTranslationFiles();

}  // namespace dz::core::i18n
