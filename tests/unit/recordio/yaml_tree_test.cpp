/*
 * Tests ReadYamlTree and ReadYamlTreeByEvents, which turn YAML text into a tree of YamlNode values
 * reached by links. A mapping's keys and values appear as alternating children, each with its line
 * and whether it was quoted, and an alias yields the same link as its anchor rather than a copy.
 * The generators below build documents whose aliases expand far past the input in count, depth or
 * bytes. They check the refusals and that YamlLimits can be tightened.
 */
#include "recordio/yaml_tree.h"

#include <gtest/gtest.h>

namespace dz::recordio {
namespace {

TEST(YamlTreeTest, InputWithoutADocumentGivesAnEmptyTree) {
  // None of these inputs holds a document, so each gives an empty tree instead of an error.
  for (const char* input : {"", "# only a comment\n", "\n\n"}) {
    const auto tree = ReadYamlTreeByEvents(input);
    ASSERT_TRUE(tree.has_value()) << input;
    EXPECT_TRUE(tree->empty()) << input;
  }
}

TEST(YamlTreeTest, KeepsKeysInOrderWithTheirLinesAndQuoting) {
  // The repeated key b is kept, so the root has six children: three keys, each followed by its
  // value. The !!str tag counts as quoted.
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
  // Root children are a, [1, 2], b, *x, c, 3, d and the last list, so links 1 and 3 must be the
  // same node, and so must the items of d and links 5 and 1.
  const auto tree = ReadYamlTree("a: &x [1, 2]\nb: *x\nc: &s 3\nd: [*s, *x]\n");
  ASSERT_TRUE(tree.has_value());
  const auto links = tree->children(tree->root());
  ASSERT_EQ(links.size(), 8u);
  EXPECT_EQ(links[1], links[3]);
  const auto list = tree->children(tree->at(links[7]));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], links[5]);
  EXPECT_EQ(list[1], links[1]);
}

// A chain of `levels` anchored lists, each holding `width` aliases of the one before: the last
// stands for width^levels scalars.
std::string AliasChain(int levels, int width) {
  std::string out = "l0: &l0 x\n";
  for (int level = 1; level <= levels; ++level) {
    out += "l" + std::to_string(level) + ": &l" + std::to_string(level) + " [";
    // Level n holds width aliases of level n-1; the first alias has no leading comma.
    for (int i = 0; i < width; ++i) out += (i ? ", *l" : "*l") + std::to_string(level - 1);
    out += "]\n";
  }
  return out;
}

// `levels` anchored lists, each nesting the one before `depth` times: the last is
// levels * depth collections deep once its aliases are expanded.
std::string DeepAliasChain(int levels, int depth) {
  std::string out = "l0: &l0 x\n";
  for (int level = 1; level <= levels; ++level) {
    // Each level wraps one alias of the level before in depth brackets.
    out += "l" + std::to_string(level) + ": &l" + std::to_string(level) + " " + std::string(depth, '[') + "*l" +
           std::to_string(level - 1) + std::string(depth, ']') + "\n";
  }
  return out;
}

// A text of `length` bytes, anchored, and a list of `uses` aliases of it.
std::string LongTextAliased(std::size_t length, int uses) {
  std::string out = "text: &t " + std::string(length, 'x') + "\nlist: [*t";
  for (int i = 1; i < uses; ++i) out += ", *t";
  return out + "]\n";
}

TEST(YamlTreeTest, RefusesDocumentsThatAliasesMakeHugeEndlessOrTooDeep) {
  struct Case {
    const char* name;
    std::string input;
    const char* error;
  };
  // AliasChain(9, 9) stands for 9^9 scalars, DeepAliasChain(12, 100) nests 1200 deep, and 100 uses
  // of a 50000-byte text build about 5 MB. A self-reference or an alias inside its own anchored
  // mapping would never finish expanding.
  const Case cases[] = {
      {"self reference", "c: &self [*self]\n", "yaml: alias refers to a node that contains it"},
      {"reference to an enclosing mapping", "a: &m\n  b: [1, *m]\n", "yaml: alias refers to a node that contains it"},
      {"alias bomb", AliasChain(9, 9), "yaml: document contains excessive aliasing"},
      {"deep once expanded", DeepAliasChain(12, 100), "yaml: document nested too deeply"},
      {"long text aliased often", LongTextAliased(50000, 100), "yaml: document contains excessive aliasing"},
  };
  for (const Case& c : cases) {
    const auto tree = ReadYamlTree(c.input);
    ASSERT_FALSE(tree.has_value()) << c.name;
    EXPECT_EQ(tree.error().Text(), c.error) << c.name;
  }
}

TEST(YamlTreeTest, AcceptsAliasesWithinTheLimits) {
  EXPECT_TRUE(ReadYamlTree(AliasChain(4, 9)).has_value()) << "6561 scalars once expanded";
  EXPECT_TRUE(ReadYamlTree(DeepAliasChain(9, 100)).has_value()) << "900 collections deep once expanded";
  EXPECT_TRUE(ReadYamlTree(LongTextAliased(50000, 10)).has_value()) << "ten times the input";
  // The same chain that passes by default fails once YamlLimits is tightened.
  EXPECT_FALSE(ReadYamlTree(AliasChain(4, 9), YamlLimits{.expandedPerByte = 1, .minExpanded = 100}).has_value())
      << "tighter limits";
}

TEST(YamlTreeTest, MalformedInputNamesTheLine) {
  const auto tree = ReadYamlTree("a: 1\nb: [open\n");
  ASSERT_FALSE(tree.has_value());
  EXPECT_TRUE(tree.error().Text().starts_with("yaml: line ")) << tree.error().Text();
}

}  // namespace
}  // namespace dz::recordio
