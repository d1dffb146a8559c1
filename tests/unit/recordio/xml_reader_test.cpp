/*
 * Exercises FromXML and ReadXMLInto, which fill a record or a list of records from XML text,
 * mostly against readertest::Customer. Member elements are read by name, repeated elements fill
 * lists, and unknown elements and attributes are skipped. A list comes either from sibling
 * top-level elements or from the children of one wrapping element. Other tests fix the exact error
 * texts, the size and nesting limits, the refusal of document type declarations and a round trip
 * through ToXML. The last test gives a value type ValueTraits that take its child elements as a
 * tree, to show what tree is handed over.
 */
#include "recordio/xml_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_records.h"
#include "recordio/table_limits.h"
#include "recordio/xml_writer.h"

namespace dz::recordio {
namespace {

using readertest::AsJSON;
using readertest::Customer;

// Elements of the members held in key and contact are read at the record's top level. Name keeps
// its surrounding blanks while Count reads " 12 " as 12, so whole numbers are trimmed where text
// is not. "0" reads as false, Items reads its Item children, and Parent becomes present once its
// element is met.
TEST(XmlReaderTest, ReadsElementsNestedListsAndSkipsTheUnknown) {
  const auto c = FromXML<Customer>(R"(<?xml version="1.0" encoding="UTF-8"?>
<Customer kind="ignored">
  <ID>6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a11</ID>
  <Email>a@b.c</Email>
  <Name> Ada &amp; Co </Name>
  <Count> 12 </Count>
  <Active>true</Active>
  <Verified>0</Verified>
  <Unknown><Deep>x</Deep></Unknown>
  <Tags>x</Tags><Tags>y</Tags>
  <Items><Item><Name>pen</Name><Qty>2</Qty></Item><Item><Name>ink</Name></Item></Items>
  <Parent><Name>Boss</Name></Parent>
</Customer>)");
  ASSERT_TRUE(c.has_value()) << c.error().Text();
  EXPECT_EQ(c->key.ID.String(), "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a11");
  EXPECT_EQ(c->contact.Email, "a@b.c");
  EXPECT_EQ(c->Name, " Ada & Co ");
  EXPECT_EQ(c->Count, 12);
  EXPECT_TRUE(c->Active);
  EXPECT_EQ(c->Verified, false);
  EXPECT_EQ(c->Tags, (List<std::string>{"x", "y"}));
  ASSERT_EQ(c->Items.size(), 2u);
  EXPECT_EQ(c->Items[0].Qty, 2);
  EXPECT_EQ(c->Items[1].Name, "ink");
  ASSERT_TRUE(c->Parent.has_value());
  EXPECT_EQ(c->Parent->Name, "Boss");
}

TEST(XmlReaderTest, ListReadsEveryTopLevelRecord) {
  const auto list = FromXML<std::vector<Customer>>(
      "<?xml version=\"1.0\"?>\n<Customer><Name>a</Name></Customer>\n<Customer><Name>b</Name></Customer>\n"
      "<Customer><Name>c</Name></Customer>");
  ASSERT_TRUE(list.has_value()) << list.error().Text();
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[2].Name, "c");
}

// With one root holding child elements, each child is one record; the unknown <Extra/> inside the
// second item is skipped as it would be at top level.
TEST(XmlReaderTest, ListReadsTheChildrenOfAWrappingElement) {
  const auto list = FromXML<std::vector<Customer>>(
      "<?xml version=\"1.0\"?>\n<Items>\n  <Item><Name>a</Name><Count>1</Count></Item>\n"
      "  <Item><Extra/><Name>b</Name></Item>\n</Items>");
  ASSERT_TRUE(list.has_value()) << list.error().Text();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].Name, "a");
  EXPECT_EQ((*list)[0].Count, 1);
  EXPECT_EQ((*list)[1].Name, "b");
}

// Each list element must contain at least one member element of Customer. Unknown content, an
// empty wrapper or an empty item is an error naming that element, not a zero-valued record.
TEST(XmlReaderTest, ListElementThatHoldsNoMemberIsRefused) {
  for (const auto& [input, error] : std::vector<std::pair<std::string, std::string>>{
           {"<Items><Item><Foo>1</Foo></Item></Items>", "element <Item> holds no member of Customer"},
           {"<Customer><Name>a</Name></Customer><Other>text</Other>", "element <Other> holds no member of Customer"},
           {"<Items/>", "element <Items> holds no member of Customer"},
           {"<Items><Item/></Items>", "element <Item> holds no member of Customer"}}) {
    const auto list = FromXML<std::vector<Customer>>(input);
    ASSERT_FALSE(list.has_value()) << input;
    EXPECT_EQ(list.error().Text(), error) << input;
  }
}

// Each "<c><Name/></c>" is fourteen bytes, and the loop runs 65 times, from 0 to 64. That is one
// record more than the 64 that a budget of 64 * sizeof(Customer) allows, so the read fails with a
// size-limit error.
TEST(XmlReaderTest, AListBuildsNoMoreThanItsSizeAllows) {
  // Fourteen bytes of markup a record: a small input that would stand for far more than it holds.
  const BuildLimit small{64 * sizeof(Customer), 0};
  std::string many = "<list>";
  for (std::size_t i = 0; i <= 64; ++i) many += "<c><Name/></c>";
  many += "</list>";
  std::vector<Customer> list;
  const auto refused = ReadXMLInto(MutableView(list), many, small);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(IsSizeLimitError(refused.error()));
  // Skipping the six bytes of "<list>" and the first fourteen-byte record leaves exactly 64
  // records, which fit.
  const std::string fits = "<list>" + many.substr(6 + 14);
  EXPECT_TRUE(ReadXMLInto(MutableView(list), fits, small));
}

// With <c> and <notes> on top, kMaxImportNesting <a> elements go past the limit. The input is
// never closed, yet the error is the nesting one and not a syntax error at its end, so depth is
// checked as elements open.
TEST(XmlReaderTest, DeepElementsAreRefusedAsSoonAsMet) {
  std::string deep = "<c><Name>x</Name><notes>";
  for (std::size_t i = 0; i < kMaxImportNesting; ++i) deep += "<a>";
  const auto refused = FromXML<std::vector<Customer>>(deep);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().Text(), "nested too deeply: more than 100 levels");
}

// Only the first element is parsed; the second record and the junk after it are never reached and
// cause no error.
TEST(XmlReaderTest, RecordReadsTheFirstElementOnly) {
  const auto c = FromXML<Customer>("<Customer><Name>a</Name></Customer><Customer><Name>b</Name></Customer> <<junk");
  ASSERT_TRUE(c.has_value()) << c.error().Text();
  EXPECT_EQ(c->Name, "a");
}

// An empty element leaves its member at its zero value instead of failing to parse "" as a number
// or boolean.
TEST(XmlReaderTest, EmptyElementsGiveZeroValues) {
  const auto c = FromXML<Customer>("<Customer><Count></Count><Active/><Name></Name></Customer>");
  ASSERT_TRUE(c.has_value()) << c.error().Text();
  EXPECT_EQ(c->Count, 0);
  EXPECT_FALSE(c->Active);
}

// name becomes the test name through the lambda closing the instantiation, so each must be a
// unique identifier gtest accepts.
struct ErrorCase {
  const char* name;
  const char* input;
  const char* error;
};

class XmlReaderErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(XmlReaderErrorTest, FailsWithTheReadersText) {
  const auto c = FromXML<Customer>(GetParam().input);
  ASSERT_FALSE(c.has_value());
  EXPECT_EQ(c.error().Text(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    XmlReader, XmlReaderErrorTest,
    ::testing::Values(
        ErrorCase{"NotAnInteger", "<Customer><Count>abc</Count></Customer>",
                  R"("abc" does not read as a whole number)"},
        ErrorCase{"NotABoolean", "<Customer><Active>ja</Active></Customer>", R"("ja" does not read as true or false)"},
        ErrorCase{"IntegerTooWide", "<Customer><Small>9999999999</Small></Customer>",
                  R"("9999999999" is out of range for a whole number from -2147483648 to 2147483647)"},
        ErrorCase{"MismatchedTag", "<Customer>\n<Name>a</Nome>\n</Customer>",
                  "XML syntax error on line 2: mismatched tag"},
        ErrorCase{"Truncated", "<Customer><Name>a</Na", "XML syntax error on line 1: not well-formed (invalid token)"},
        ErrorCase{"Empty", "", "EOF"}, ErrorCase{"TextOnly", "just text", "EOF"}),
    [](const auto& info) { return std::string(info.param.name); });

// Entity b expands to five copies of a; the test asserts only that reading such a document fails.
TEST(XmlReaderTest, RefusesDocumentTypeDeclarations) {
  const auto c = FromXML<Customer>(
      "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]><Customer><Name>&b;</Name></Customer>");
  EXPECT_FALSE(c.has_value());
}

// A phone, a negative Small, an Unsigned and item names holding markup characters are written by
// ToXML and must read back equal, compared through their JSON forms.
TEST(XmlReaderTest, ReadsWhatTheWriterWrote) {
  Customer c = readertest::TableCustomer(1);
  c.contact.Phone = "+49 221 1234";
  c.Small = -7;
  c.Unsigned = 42;
  c.Items = {readertest::Item{"pen", 3}, readertest::Item{"ink <black> & blue", 1}};
  const std::vector<Customer> list{c, readertest::TableCustomer(2)};
  const auto xml = ToXML(list);
  ASSERT_TRUE(xml.has_value());
  const auto back = FromXML<std::vector<Customer>>(*xml);
  ASSERT_TRUE(back.has_value()) << back.error().Text();
  EXPECT_EQ(AsJSON(*back), AsJSON(list));
}

// A value type that reads its child elements as a tree: it keeps the tree it was handed.
struct TreeValue {
  // Holds whatever the traits store: the child-element tree from ReadXMLTree, or the element's
  // text as a JSON string from ReadXML.
  nlohmann::json tree;
};

}  // namespace
}  // namespace dz::recordio

// Only ReadXMLTree and ReadXML store anything; the JSON, YAML and text readers accept any input
// and leave the value unchanged.
template <>
struct dz::core::ValueTraits<dz::recordio::TreeValue> {
  using T = dz::recordio::TreeValue;
  static constexpr std::string_view Name = "test.TreeValue";
  static constexpr ValueNoun Noun{"tree", "trees"};
  static std::string Text(const T& v) { return v.tree.dump(); }
  static void AppendJSON(std::string& out, const T& v) { out += Text(v); }
  static nlohmann::json YAML(const T& v) { return v.tree; }
  static std::string XML(const T& v) { return Text(v); }
  static nlohmann::json XMLTree(const T& v) { return v.tree; }
  static Status ReadXMLTree(T& v, const nlohmann::json& tree) {
    v.tree = tree;
    return {};
  }
  static Status ReadJSON(T&, const JsonToken&) { return {}; }
  static Status ReadYAML(T&, const YamlToken&) { return {}; }
  static Status ReadXML(T& v, std::string_view text) {
    v.tree = std::string(text);
    return {};
  }
  static Status ReadText(T&, std::string_view) { return {}; }
  static bool IsEmpty(const T& v) { return v.tree.empty(); }
};

namespace dz::recordio {
namespace {

// After follows Tree so the test can check that reading goes on correctly past the tree element.
struct TreeHolder {
  TreeValue Tree;
  std::string After;
};
void describe(RecordBuilder<TreeHolder>& b) { b.field<&TreeHolder::Tree>("").field<&TreeHolder::After>(""); }

// The tree maps each child name to an array of its occurrences in order: a leaf gives its text, an
// empty element "", and an element with children an object. The text "text" directly inside Tree
// is not kept, and After is still read.
TEST(XmlReaderTest, AValueTypeReadsItsChildElementsAsATree) {
  const auto read = FromXML<TreeHolder>(
      "<TreeHolder><Tree>text<Field><Name>a</Name><Value>1</Value></Field>"
      "<Field><Name>b</Name><Value/><Value><Deep>x</Deep></Value></Field></Tree><After>next</After></TreeHolder>");
  ASSERT_TRUE(read) << read.error().Text();
  EXPECT_EQ(read->Tree.tree.dump(),
            R"({"Field":[{"Name":["a"],"Value":["1"]},{"Name":["b"],"Value":["",{"Deep":["x"]}]}]})");
  EXPECT_EQ(read->After, "next");

  const auto bare = FromXML<TreeHolder>("<TreeHolder><Tree>only text</Tree></TreeHolder>");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->Tree.tree, nlohmann::json::object()) << "the element's own text is not part of the tree";
}

}  // namespace
}  // namespace dz::recordio
