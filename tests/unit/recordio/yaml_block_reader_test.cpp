/*
 * Checks ReadBlockYaml, a reader that returns no value for input outside the block style it
 * handles, against the general event parser ReadYamlTreeByEvents. For each input it accepts, both
 * trees must agree node by node in type, line, text and quoting. The declined inputs are listed
 * too, so that the boundary of the accepted style stays fixed. It must also accept what ToYAML
 * writes for records and decline very deep nesting.
 */
#include "recordio/yaml_block_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "reader_records.h"
#include "recordio/yaml_writer.h"

namespace dz::recordio {
namespace {

// Describes where two trees differ below the given nodes, or gives "" when they agree. Lines of
// empty values are not compared: they are never reported.
std::string Difference(const YamlTree& a, const YamlNode& x, const YamlTree& b, const YamlNode& y) {
  if (x.type != y.type) return "node type at line " + std::to_string(x.line);
  if (x.type != YamlNode::Type::Null && x.line != y.line) {
    return "line " + std::to_string(x.line) + " vs " + std::to_string(y.line);
  }
  // text and quoted are compared together, so a quoted '1' and a plain 1 with the same text count
  // as different.
  if (x.text != y.text || x.quoted != y.quoted)
    return "scalar '" + std::string(x.text) + "' vs '" + std::string(y.text) + "'";
  const auto xs = a.children(x);
  const auto ys = b.children(y);
  if (xs.size() != ys.size()) return "child count at line " + std::to_string(x.line);
  // Children are compared pairwise in order, so a reordered mapping differs; the first difference
  // found, depth first, is returned.
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (auto d = Difference(a, a.at(xs[i]), b, b.at(ys[i])); !d.empty()) return d;
  }
  return "";
}

struct BlockCase {
  const char* name;
  const char* input;
  // Whether the block reader reads the input itself rather than leaving it to the general parser.
  bool handled;
};

class YamlBlockReaderTest : public ::testing::TestWithParam<BlockCase> {};

// When the block reader declines there is nothing to compare; when it accepts, the general parser
// must accept too and give a non-empty tree.
TEST_P(YamlBlockReaderTest, AgreesWithTheGeneralParser) {
  const auto fast = ReadBlockYaml(GetParam().input);
  ASSERT_EQ(fast.has_value(), GetParam().handled);
  if (!fast) return;
  const auto general = ReadYamlTreeByEvents(GetParam().input);
  ASSERT_TRUE(general.has_value()) << general.error().Text();
  ASSERT_FALSE(general->empty());
  EXPECT_EQ(Difference(*fast, fast->root(), *general, general->root()), "");
}

// Accepted inputs include CRLF line ends, empty lines, empty flow collections and double-quoted
// escapes. Declined ones are comments, document markers, anchors, tags, flow collections with
// content, multi-line and block scalars, tabs, trailing spaces, hex escapes, null keys, irregular
// indentation and empty input.
INSTANTIATE_TEST_SUITE_P(
    YamlBlockReader, YamlBlockReaderTest,
    ::testing::Values(
        BlockCase{"Scalar", "just text\n", true},
        BlockCase{"Mapping", "a: 1\nb: two words\nc: -5\nd: http://x.y/z?q=1\n", true},
        BlockCase{"NullsAndEmptyValues", "a: ~\nb: null\nc: Null\nd: NULL\ne:\nf: 'null'\n", true},
        BlockCase{"NestedAndCompact",
                  "- id: 1\n  tags:\n  - x\n  - y\n  sub:\n    k: v\n  list:\n    - a\n    -\n    - - b\n      - c\n"
                  "- name: b\n-\n- plain\n",
                  true},
        BlockCase{"EmptyCollections", "a: []\nb: {}\nc:\n  - []\n  - {}\n", true},
        BlockCase{"Quoted",
                  "a: 'it''s'\nb: \"q \\\" \\\\ \\/ \\t \\n \\r \\0 \\a \\b \\v \\f \\e\"\n'c d': \"\"\n\"e\": ''\n",
                  true},
        BlockCase{"PunctuationInPlainScalars", "a: x, [y] {z}#1 it's \"so\"\nb: a:b\n", true},
        BlockCase{"Utf8AndCrLf", "stadt: Köln\r\nname: Zoë\r\n", true},
        BlockCase{"EmptyLines", "\na: 1\n\n\nb:\n\n  - x\n", true}, BlockCase{"Comment", "a: 1 # note\n", false},
        BlockCase{"CommentLine", "a: 1\n# note\n", false}, BlockCase{"DocumentMarker", "---\na: 1\n", false},
        BlockCase{"Anchors", "a: &x 1\nb: *x\n", false}, BlockCase{"Tags", "a: !!str 1\n", false},
        BlockCase{"FlowCollection", "a: [1, 2]\n", false}, BlockCase{"MultiLinePlain", "a: one\n  two\n", false},
        BlockCase{"BlockScalar", "a: |\n  text\n", false}, BlockCase{"Tab", "a:\t1\n", false},
        BlockCase{"TrailingSpace", "a: 1 \n", false}, BlockCase{"HexEscape", "a: \"\\x41\"\n", false},
        BlockCase{"NullKey", "~: 1\n", false}, BlockCase{"SpaceBeforeColon", "a : 1\n", false},
        BlockCase{"IndentedRoot", "  a: 1\n", false}, BlockCase{"BadIndentation", "a: 1\n b: 2\n", false},
        BlockCase{"NestedKeyOnValueLine", "a: b: c\n", false}, BlockCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The writer's output for two full customers must stay inside the accepted style; on failure the
// YAML text is printed.
TEST(YamlBlockReaderTest, ReadsWhatTheRecordWriterWrites) {
  const auto yaml = ToYAML(std::vector<readertest::Customer>{readertest::FullCustomer(), readertest::FullCustomer()});
  ASSERT_TRUE(yaml.has_value());
  const auto fast = ReadBlockYaml(*yaml);
  ASSERT_TRUE(fast.has_value()) << *yaml;
  const auto general = ReadYamlTreeByEvents(*yaml);
  ASSERT_TRUE(general.has_value());
  EXPECT_EQ(Difference(*fast, fast->root(), *general, general->root()), "");
}

// 500 nested sequence entries on one line, "- - - … x", are declined by the block reader, leaving
// the input to the general parser.
TEST(YamlBlockReaderTest, LeavesDeepNestingToTheGeneralParser) {
  std::string deep;
  for (int i = 0; i < 500; ++i) deep += "- ";
  deep += "x\n";
  EXPECT_FALSE(ReadBlockYaml(deep).has_value());
}

}  // namespace
}  // namespace dz::recordio
