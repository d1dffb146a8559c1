#include "recordio/yaml_tree.h"

#include <gtest/gtest.h>

namespace dz::recordio {
namespace {

TEST(YamlTreeTest, InputWithoutADocumentGivesAnEmptyTree) {
  for (const char* input : {"", "# only a comment\n", "\n\n"}) {
    const auto tree = ReadYamlTreeByEvents(input);
    ASSERT_TRUE(tree.has_value()) << input;
    EXPECT_TRUE(tree->empty()) << input;
  }
}

TEST(YamlTreeTest, KeepsKeysInOrderWithTheirLinesAndQuoting) {
  const auto tree = ReadYamlTree("# head\nb: 1\na: 'x'\nb: !!str 2\n");
  ASSERT_TRUE(tree.has_value());
  const YamlNode& root = tree->root();
  ASSERT_EQ(root.type, YamlNode::Type::Mapping);
  const auto links = tree->children(root);
  ASSERT_EQ(links.size(), 6u);
  EXPECT_EQ(tree->at(links[0]).text, "b");
  EXPECT_EQ(tree->at(links[0]).line, 2);
  EXPECT_FALSE(tree->at(links[1]).quoted);
  EXPECT_TRUE(tree->at(links[3]).quoted);
  EXPECT_EQ(tree->at(links[4]).line, 4);
  EXPECT_TRUE(tree->at(links[5]).quoted);
}

TEST(YamlTreeTest, AliasesShareTheAnchoredNode) {
  const auto tree = ReadYamlTree("a: &x [1, 2]\nb: *x\nc: &self [*self]\n");
  ASSERT_TRUE(tree.has_value());
  const auto links = tree->children(tree->root());
  ASSERT_EQ(links.size(), 6u);
  EXPECT_EQ(links[1], links[3]);
  const auto self = tree->children(tree->at(links[5]));
  ASSERT_EQ(self.size(), 1u);
  EXPECT_EQ(self[0], links[5]);
}

TEST(YamlTreeTest, MalformedInputNamesTheLine) {
  const auto tree = ReadYamlTree("a: 1\nb: [open\n");
  ASSERT_FALSE(tree.has_value());
  EXPECT_TRUE(tree.error().Text().starts_with("yaml: line ")) << tree.error().Text();
}

}  // namespace
}  // namespace dz::recordio
