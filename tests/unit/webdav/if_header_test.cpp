/*
 * Checks ParseIfHeader against a table of headers. Each header either maps to the expected compact
 * picture of its parsed lists or, with an empty picture, is expected to be refused. Picture
 * flattens the lists so one string comparison covers resources, negation, tokens and entity tags.
 * The Tagged case shows a resource tag carrying over to later untagged lists, and a separate test
 * checks SubmittedTokens.
 */
#include "webdav/if_header.h"

#include <gtest/gtest.h>

namespace dz::webdav {
namespace {

// A compact picture of parsed lists: "<resource>" then "(" conditions ")" with "!" for Not,
// tokens as written and entity tags in brackets.
std::string Picture(const std::vector<IfList>& lists) {
  std::string out;
  for (const IfList& list : lists) {
    // Untagged lists print no resource, so "(<a>)" pictures as "(a)".
    if (list.Resource) out += "<" + *list.Resource + ">";
    out += "(";
    for (std::size_t i = 0; i < list.Conditions.size(); ++i) {
      const IfCondition& c = list.Conditions[i];
      if (i) out += " ";
      if (c.Not) out += "!";
      // A condition with an empty Token is printed as an entity tag in brackets, e.g. ["e1"].
      out += c.Token.empty() ? "[" + c.ETag + "]" : c.Token;
    }
    out += ")";
  }
  return out;
}

struct IfCase {
  const char* name;
  const char* header;
  const char* picture;  // empty: the header is refused
};

class IfHeaderTest : public testing::TestWithParam<IfCase> {};

TEST_P(IfHeaderTest, Parses) {
  const IfCase& c = GetParam();
  auto lists = ParseIfHeader(c.header);
  if (std::string_view(c.picture).empty()) {
    EXPECT_FALSE(lists) << Picture(*lists);
  } else {
    // Asserting stops the case here, so Picture never runs on a refused result.
    ASSERT_TRUE(lists) << lists.error().Text();
    EXPECT_EQ(Picture(*lists), c.picture);
  }
}

// The name generator gives each instance a readable name, e.g.
// Headers/IfHeaderTest.Parses/NotLowerCase.
INSTANTIATE_TEST_SUITE_P(
    Headers, IfHeaderTest,
    testing::Values(IfCase{"Token", "(<urn:uuid:1>)", "(urn:uuid:1)"},
                    IfCase{"TokenAndETag", "(<urn:uuid:1> [\"e1\"])", "(urn:uuid:1 [\"e1\"])"},
                    IfCase{"TwoLists", "(<urn:uuid:1>) (Not <DAV:no-lock>)", "(urn:uuid:1)(!DAV:no-lock)"},
                    IfCase{"NotLowerCase", "(not <DAV:no-lock>)", "(!DAV:no-lock)"},
                    IfCase{"WeakETag", "([W/\"x\"])", "([W/\"x\"])"},
                    IfCase{"Tagged", "<http://h/a> (<urn:uuid:1>) </b> ([\"e\"]) (<urn:uuid:2>)",
                           "<http://h/a>(urn:uuid:1)</b>([\"e\"])</b>(urn:uuid:2)"},
                    IfCase{"NoSpaces", "(<a>[\"e\"])(<b>)", "(a [\"e\"])(b)"}, IfCase{"Empty", "", ""},
                    IfCase{"EmptyList", "()", ""}, IfCase{"Unterminated", "(<urn:uuid:1>", ""},
                    IfCase{"UnterminatedToken", "(<urn:uuid:1)", ""}, IfCase{"TagWithoutList", "<http://h/a>", ""},
                    IfCase{"TagAfterUntagged", "(<a>) <http://h/a> (<b>)", ""}, IfCase{"BareWord", "(urn:uuid:1)", ""},
                    IfCase{"NotAlone", "(Not)", ""}, IfCase{"Garbage", "hello", ""}),
    [](const testing::TestParamInfo<IfCase>& info) { return std::string(info.param.name); });

// The expected {"a", "c"} shows that the entity tag and the negated b are left out, and the
// repeated a is kept once, in order of first appearance.
TEST(SubmittedTokensTest, CollectsTokensNotNegatedOnce) {
  auto lists = ParseIfHeader("(<a> [\"e\"]) (Not <b>) (<a>) (<c>)");
  ASSERT_TRUE(lists);
  EXPECT_EQ(SubmittedTokens(*lists), (std::vector<std::string>{"a", "c"}));
}

}  // namespace
}  // namespace dz::webdav
