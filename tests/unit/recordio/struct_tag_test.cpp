/*
 * Pins the tag syntax StructTag reads: blank-separated key:"value" pairs with escaped quoted
 * values. The first pair of a key wins, and a malformed pair stops parsing while earlier pairs
 * still count. Problem names a malformed tag, and SplitTagValue splits a value into a name and
 * comma-separated options.
 */
#include "recordio/struct_tag.h"

#include <gtest/gtest.h>

namespace dz::recordio {
namespace {

struct LookupCase {
  std::string_view tag;
  std::string_view key;
  std::optional<std::string_view> want;
};

TEST(StructTagTest, LookupFollowsTheTagSyntax) {
  const LookupCase cases[] = {
      {R"(json:"id" yaml:"id")", "yaml", "id"},
      {R"(json:"id,omitempty")", "json", "id,omitempty"},
      {R"(json:"id")", "csv", std::nullopt},
      {R"(human:"")", "human", ""},
      {R"(  json:"a"   csv:"b"  )", "csv", "b"},
      {R"(json:"a" json:"b")", "json", "a"},
      {R"(human:"Tax ID")", "human", "Tax ID"},
      {R"(human:"Geringaufträge")", "human", "Geringaufträge"},
      {R"(x:"q\"uote\\d")", "x", R"(q"uote\d)"},
      {R"(x:"\u00e4\x41")", "x", "äA"},
      // A malformed pair ends the parse; earlier pairs still count.
      {R"(json:"a" csv:b human:"c")", "json", "a"},
      {R"(json:"a" csv:b human:"c")", "human", std::nullopt},
      {R"(json:"unterminated)", "json", std::nullopt},
      {R"(json :"a")", "json", std::nullopt},
      {"", "json", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StructTag(c.tag).Lookup(c.key), c.want) << c.tag << " / " << c.key;
  }
}

TEST(StructTagTest, NamesTheProblemOfAMalformedTag) {
  // Each of these is malformed: a blank after the colon, an unterminated quote, a blank before the
  // colon, and the unknown escape \q.
  const std::string_view malformed[] = {R"(json:"id" yaml: "id" csv:"id")", R"(json:"unterminated)", R"(json :"a")",
                                        R"(x:"\q")"};
  for (std::string_view text : malformed) EXPECT_NE(StructTag(text).Problem(), "") << text;
  const std::string_view sound[] = {"", R"(json:"id" yaml:"id" csv:"id")", R"(  human:"Tax ID"  )"};
  for (std::string_view text : sound) EXPECT_EQ(StructTag(text).Problem(), "") << text;
  // Keys come back in tag order.
  EXPECT_EQ(StructTag(R"(json:"a" csv:"b")").Keys(), (std::vector<std::string_view>{"json", "csv"}));
}

TEST(StructTagTest, KeepsTheTextVerbatim) {
  const std::string_view text = R"(json:",inline"  yaml:",inline")";
  EXPECT_EQ(StructTag(text).Text(), text);
  // Unlike Lookup, Get returns "" for a missing key.
  EXPECT_EQ(StructTag(R"(json:"a")").Get("yaml"), "");
}

TEST(StructTagTest, SplitsNameAndOptions) {
  // Options are trimmed, so " shorten " matches "shorten".
  const TagValue v = SplitTagValue("ID, shorten ,omitempty");
  EXPECT_EQ(v.name, "ID");
  EXPECT_TRUE(v.HasOption("shorten"));
  EXPECT_TRUE(v.HasOption("omitempty"));
  EXPECT_FALSE(v.HasOption("inline"));
  EXPECT_EQ(SplitTagValue(",inline").name, "");
  EXPECT_TRUE(SplitTagValue(",inline").HasOption("inline"));
  // The first item is always the name and never an option, so "shorten" alone is a name.
  EXPECT_FALSE(SplitTagValue("shorten").HasOption("shorten"));
}

}  // namespace
}  // namespace dz::recordio
