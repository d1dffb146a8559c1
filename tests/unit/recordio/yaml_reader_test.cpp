/*
 * Tests FromYAML and ReadYAMLInto against the Customer record from the shared reader fixtures. The
 * checks cover member kinds, nested parts, lists and references, null on optional and plain
 * members, and reading only the first document. Failures are compared by exact text: an "unmarshal
 * errors" list with one line per finding and the source line it came from. Several tests bound
 * what aliases, node counts and deep nesting may cost against a BuildLimit or the reader's own
 * limits. The last tests read back what ToYAML wrote, including the largest unsigned values.
 */
#include "recordio/yaml_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_records.h"
#include "recordio/table_limits.h"
#include "recordio/yaml_writer.h"

namespace dz::recordio {
namespace {

using readertest::AsJSON;
using readertest::Customer;

// One document reaches every kind of member: "yes" reads as true for a plain bool, J reads as true
// for a typed flag, and the parent reference is filled from a nested mapping.
TEST(YamlReaderTest, ReadsMembersNestedPartsListsAndReferences) {
  const auto c = FromYAML<Customer>(R"(id: 6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a11
contact:
    email: a@b.c
name: Ada
zip: "01234"
count: 12
small: -3
score: 2.5
active: yes
verified: false
flag: true
consent: J
tags: [x, "y"]
items:
    - name: pen
      qty: 2
parent:
    name: Boss
)");
  ASSERT_TRUE(c.has_value()) << c.error().Text();
  EXPECT_EQ(c->key.ID.String(), "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a11");
  EXPECT_EQ(c->contact.Email, "a@b.c");
  // The quotes keep the zip a text, so its leading zero survives.
  EXPECT_EQ(c->Zip, "01234");
  EXPECT_EQ(c->Count, 12);
  EXPECT_EQ(c->Small, -3);
  EXPECT_EQ(c->Score, 2.5);
  EXPECT_TRUE(c->Active);
  EXPECT_EQ(c->Verified, false);
  EXPECT_TRUE(c->Flag.ToBool());
  EXPECT_TRUE(c->Consent.ToBool());
  EXPECT_EQ(c->Tags, (List<std::string>{"x", "y"}));
  ASSERT_EQ(c->Items.size(), 1u);
  EXPECT_EQ(c->Items[0].Name, "pen");
  ASSERT_TRUE(c->Parent.has_value());
  EXPECT_EQ(c->Parent->Name, "Boss");
}

TEST(YamlReaderTest, ReadsOnlyTheFirstDocument) {
  // Only the first document counts, so the broken text after the second separator causes no error.
  const auto c = FromYAML<Customer>("name: first\n---\nname: second\n---\n: : [ broken");
  ASSERT_TRUE(c.has_value()) << c.error().Text();
  EXPECT_EQ(c->Name, "first");
}

TEST(YamlReaderTest, NullClearsOptionalMembersOnly) {
  // FullCustomer gives the members values, so each cleared member shows that its null took effect.
  Customer c = readertest::FullCustomer();
  // Name is a plain text member, so ~ leaves it unchanged. Verified and parent are optional and
  // tags is a List, so null, ~ or an empty value clears them.
  ASSERT_TRUE(ReadYAMLInto(MutableView(c), "name: ~\nverified: null\ntags:\nparent: ~\n"));
  EXPECT_EQ(c.Name, readertest::FullCustomer().Name);
  EXPECT_FALSE(c.Verified.has_value());
  EXPECT_TRUE(c.Tags.IsNull());
  EXPECT_FALSE(c.Parent.has_value());
}

TEST(YamlReaderTest, ReadsAListOfRecords) {
  const auto list = FromYAML<std::vector<Customer>>("- name: a\n- name: b\n");
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1].Name, "b");
}

// One failing input: a name that becomes the test's suffix, the YAML text, and the exact error
// text expected.
struct ErrorCase {
  const char* name;
  const char* input;
  const char* error;
};

class YamlReaderErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(YamlReaderErrorTest, FailsWithTheReadersText) {
  const auto c = FromYAML<Customer>(GetParam().input);
  ASSERT_FALSE(c.has_value());
  EXPECT_EQ(c.error().Text(), GetParam().error);
}

// Each case names the offending source line. WrongKinds shows that findings on several lines are
// gathered into one error rather than stopping at the first. A quoted "12" is a text, not a whole
// number. Empty input or comments alone give the bare EOF text.
INSTANTIATE_TEST_SUITE_P(
    YamlReader, YamlReaderErrorTest,
    ::testing::Values(ErrorCase{"UnknownKey", "name: a\nnickname: b\n",
                                "yaml: unmarshal errors:\n  line 2: a customer has no member \"nickname\""},
                      // Keys match exactly: a key in other letter case is unknown.
                      ErrorCase{"OtherCase", "Name: a\n",
                                "yaml: unmarshal errors:\n  line 1: a customer has no member \"Name\""},
                      ErrorCase{"DuplicateKey", "name: a\ncity: x\nname: b\n",
                                "yaml: unmarshal errors:\n  line 3: mapping key \"name\" already defined at line 1"},
                      ErrorCase{"WrongKinds", "count: many\nactive: perhaps\ntags: x\n",
                                "yaml: unmarshal errors:\n"
                                "  line 1: a text where the whole number member count of a customer was expected\n"
                                "  line 2: a text where the true or false member active of a customer was expected\n"
                                "  line 3: a text where the list of texts member tags of a customer was expected"},
                      ErrorCase{"QuotedNumberForInteger", "count: \"12\"\n",
                                "yaml: unmarshal errors:\n  line 1: a text where the whole number member count of a "
                                "customer was expected"},
                      ErrorCase{"ScalarForRecord", "just text\n",
                                "yaml: unmarshal errors:\n  line 1: a text where a customer was expected"},
                      ErrorCase{"Empty", "", "EOF"}, ErrorCase{"CommentsOnly", "# nothing here\n", "EOF"}),
    [](const auto& info) { return std::string(info.param.name); });

// Syntax errors fail before any member is read and use the "yaml: line" prefix instead of the
// unmarshal list.
TEST(YamlReaderTest, SyntaxErrorsNameTheLine) {
  const auto c = FromYAML<Customer>("name: a\nitems: [unclosed\n");
  ASSERT_FALSE(c.has_value());
  EXPECT_TRUE(c.error().Text().starts_with("yaml: line ")) << c.error().Text();
}

TEST(YamlReaderTest, RefusesExcessiveAliasing) {
  // Ten anchored lists, a to j, each hold ten aliases of the one before, so j stands for 10^10
  // scalars from a few hundred bytes.
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  char previous = 'a';
  for (char name = 'b'; name <= 'j'; ++name) {
    bomb += std::string(1, name) + ": &" + name + " [";
    // Each pass appends ten aliases of the previous list; only the first goes without a leading
    // comma.
    for (int i = 0; i < 10; ++i) bomb += std::string(i ? ", *" : "*") + previous;
    bomb += "]\n";
    previous = name;
  }
  // Reading into plain JSON applies no record schema, so the refusal comes from the aliasing
  // alone.
  const auto any = FromYAML<nlohmann::json>(bomb);
  ASSERT_FALSE(any.has_value());
  EXPECT_EQ(any.error().Text(), "yaml: document contains excessive aliasing");
}

TEST(YamlReaderTest, AliasesBuildNoMoreThanTheInputMayBuild) {
  // Each line stands for a whole record, so a few hundred kilobytes would stand for gigabytes.
  const BuildLimit small{64 * sizeof(Customer), 0};
  std::string many = "- &a {name: x}\n";
  // The loop runs 65 times, so 65 aliases plus the anchored record make 66 records, two more than
  // the 64 records the limit allows.
  for (std::size_t i = 0; i <= 64; ++i) many += "- *a\n";
  std::vector<Customer> list;
  const auto status = ReadYAMLInto(MutableView(list), many, small);
  ASSERT_FALSE(status.has_value());
  // IsSizeLimitError lets a caller tell the limit apart from a malformed document.
  EXPECT_TRUE(IsSizeLimitError(status.error()));
  EXPECT_TRUE(status.error().Text().starts_with("input too large for what it holds: ")) << status.error().Text();
}

TEST(YamlReaderTest, TheDocumentsNodesCountWithTheRecordsBuiltFromThem) {
  // Short members cost a record nothing beyond itself, but every key and value is a node held
  // while the records are built.
  constexpr std::size_t kRecords = 1000;
  std::string flow = "[";
  for (std::size_t i = 0; i < kRecords; ++i) flow += "{name: a, city: b, zip: c},";
  flow += "]";
  const auto read = [&flow](std::size_t extraPerRecord) {
    std::vector<Customer> list;
    // The budget is kRecords records, each allowed its own size plus extraPerRecord bytes.
    return ReadYAMLInto(MutableView(list), flow, BuildLimit{kRecords * (sizeof(Customer) + extraPerRecord), 0});
  };
  // Each record brings six nodes (three keys, three values); 16 extra bytes per record cannot pay
  // for them, while 1024 can.
  const auto tight = read(16);
  ASSERT_FALSE(tight.has_value());
  EXPECT_TRUE(IsSizeLimitError(tight.error())) << tight.error().Text();
  EXPECT_TRUE(read(1024).has_value());
}

TEST(YamlReaderTest, DeepFlowNestingIsRefusedBeforeItIsParsed) {
  // Megabytes of brackets are refused after the first thousand levels, not parsed first.
  const std::string deep = "- notes: " + std::string(4u << 20, '[');
  const auto list = FromYAML<std::vector<Customer>>(deep);
  ASSERT_FALSE(list.has_value());
  EXPECT_EQ(list.error().Text(), "yaml: document nested too deeply");
}

TEST(YamlReaderTest, ListsTheFirstFindingsAndCountsTheRest) {
  // Aliases repeat a finding as often as they are used; the error stays small.
  std::string repeated = "- &a {nosuchkey: 1}\n";
  for (int i = 0; i < 5000; ++i) repeated += "- *a\n";
  const auto list = FromYAML<std::vector<Customer>>(repeated);
  ASSERT_FALSE(list.has_value());
  const std::string& text = list.error().Text();
  EXPECT_TRUE(text.starts_with("yaml: unmarshal errors:\n  line 1: a customer has no member \"nosuchkey\"\n")) << text;
  // 5001 findings minus the 4901 counted means the first 100 are listed.
  EXPECT_TRUE(text.ends_with("\n  … and 4901 more")) << text.substr(text.size() - 100);
  EXPECT_LT(text.size(), 100u * 100);
  // A long scalar of the wrong kind is named by its kind, not repeated.
  const auto longText = FromYAML<Customer>("count: " + std::string(5000, 'z') + "\n");
  ASSERT_FALSE(longText.has_value());
  EXPECT_EQ(longText.error().Text(),
            "yaml: unmarshal errors:\n  line 1: a text where the whole number member count of a customer was expected");
}

// Unsigned members at the ends of their range.
struct Counters {
  // Default zero, so any value seen after a read came from the input.
  std::uint64_t Big = 0;
  std::uint32_t Mid = 0;
};
// Maps Big and Mid to the YAML keys big and mid; the tests below use these keys.
void describe(RecordBuilder<Counters>& b) {
  b.field<&Counters::Big>(R"(yaml:"big")").field<&Counters::Mid>(R"(yaml:"mid")");
}

TEST(YamlReaderTest, ReadsBackTheLargestUnsignedValues) {
  // 2^64-1 and 2^32-1, the largest values each member type can hold.
  const Counters c{18446744073709551615ULL, 4294967295U};
  const auto yaml = ToYAML(c);
  ASSERT_TRUE(yaml.has_value());
  const auto back = FromYAML<Counters>(*yaml);
  ASSERT_TRUE(back.has_value()) << back.error().Text() << "\n" << *yaml;
  EXPECT_EQ(back->Big, 18446744073709551615ULL);
  EXPECT_EQ(back->Mid, 4294967295U);
  // The hexadecimal form of the largest 64-bit value reads back the same.
  EXPECT_EQ(FromYAML<Counters>("big: 0xFFFFFFFFFFFFFFFF\n")->Big, 18446744073709551615ULL);
  // 2^32 is one past Mid's range; the error names the number and the allowed range.
  const auto tooBig = FromYAML<Counters>("mid: 4294967296\n");
  ASSERT_FALSE(tooBig.has_value());
  EXPECT_EQ(tooBig.error().Text(),
            "yaml: unmarshal errors:\n  line 1: the number 4294967296 where the whole number from 0 to 4294967295 "
            "member mid of a counters was expected");
  // 2^64 overflows the 64-bit member, and -1 is below any unsigned range.
  EXPECT_FALSE(FromYAML<Counters>("big: 18446744073709551616\n").has_value());
  EXPECT_FALSE(FromYAML<Counters>("big: -1\n").has_value());
}

TEST(YamlReaderTest, ReadsWhatTheWriterWrote) {
  const Customer c = readertest::FullCustomer();
  const auto yaml = ToYAML(c);
  ASSERT_TRUE(yaml.has_value());
  const auto back = FromYAML<Customer>(*yaml);
  ASSERT_TRUE(back.has_value()) << back.error().Text() << "\n" << *yaml;
  // Comparing both records as JSON checks every member in one form.
  EXPECT_EQ(AsJSON(*back), AsJSON(c));
}

}  // namespace
}  // namespace dz::recordio
