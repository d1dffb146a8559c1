/*
 * Tests the header alias table and how resolveFieldName maps an input column header to a member
 * name: a matching column after lower-casing wins, then an alias, and otherwise the lower-cased
 * header itself.
 */
#include "recordio/header_alias.h"

#include <gtest/gtest.h>

namespace dz::recordio {
namespace {

TEST(HeaderAliasTest, TableHoldsTheLowerCasedPairs) {
  const auto& aliases = headerAliases();
  // The table holds 33 pairs, all keyed by the lower-cased header.
  EXPECT_EQ(aliases.size(), 33u);
  EXPECT_EQ(aliases.at("zewt-nummer"), "ref");
  EXPECT_EQ(aliases.at("straße + hausnummer"), "street");
  EXPECT_EQ(aliases.at("annahme von geringaufträgen"), "acceptminors");
  EXPECT_EQ(aliases.at("kapazität"), "capacity");
  EXPECT_EQ(aliases.at("ursprungsgelaeubiger"), "gursprungsglaeubiger");
  EXPECT_EQ(aliases.at("notizen"), "notes");
}

TEST(HeaderAliasTest, NormalizeLowerCasesKeysAndValuesByUnicode) {
  // Both keys and values are lower-cased by Unicode rules: Ä becomes ä and ß stays unchanged.
  const auto normal = NormalizeAliasMap({{"ÄRGER Straße", "StraßeÖ"}, {"PLZ", "Zip"}});
  const std::map<std::string, std::string> want{{"ärger straße", "straßeö"}, {"plz", "zip"}};
  EXPECT_EQ(normal, want);
}

TEST(HeaderAliasTest, ResolvesColumnThenAliasThenItself) {
  const ColumnMap columns{{"ref", {0}}, {"city", {1}}, {"ort", {2}}};
  struct Case {
    const char* header;
    const char* want;
  };
  // "ORT" matches the ort column directly, while "Kundennummer" reaches ref only through its
  // alias.
  for (const Case& c : {Case{"REF", "ref"}, Case{"Kundennummer", "ref"}, Case{"ORT", "ort"}, Case{"Foo", "foo"},
                        // An alias whose column the record does not have stays itself.
                        Case{"PLZ", "plz"}}) {
    EXPECT_EQ(resolveFieldName(c.header, columns), c.want) << c.header;
  }
}

}  // namespace
}  // namespace dz::recordio
