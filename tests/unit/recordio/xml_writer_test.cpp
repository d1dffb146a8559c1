/*
 * Pins down the exact text that ToXML and AppendXMLText produce: text escapes, two-space indented
 * elements under the record's name, lists as sequences of elements, wrapper paths shared between
 * members, and the error texts for maps and JSON objects. Expectations are whole strings, so any
 * change in order, spacing or escaping fails a test.
 */
#include "recordio/xml_writer.h"

#include <gtest/gtest.h>

#include "fixture_records.h"

namespace dz::recordio {
namespace {

// A record whose wrapped lists share one wrapper element.
struct Wrapped {
  List<std::string> A;
  List<std::string> B;
  std::optional<std::string> C;
  std::optional<std::string> D;
};
void describe(RecordBuilder<Wrapped>& b) {
  // "Box>A" puts A's elements inside a Box element; A and B name the same wrapper, and the test
  // expects one Box holding both.
  b.field<&Wrapped::A>(R"(xml:"Box>A")")
      .field<&Wrapped::B>(R"(xml:"Box>B")")
      .field<&Wrapped::C>(R"(xml:"Other>C")")
      .field<&Wrapped::D>(R"(xml:"D,omitempty")");
}

// Quotes become the numeric references &#34; and &#39;, and line feed, carriage return and tab
// become hexadecimal references. A control character such as U+0001 or a byte that is not valid
// UTF-8 becomes U+FFFD, while valid UTF-8 such as "Köln" passes unchanged.
TEST(XmlWriterTest, TextEscapes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a<b>&c", "a&lt;b&gt;&amp;c"},          {R"("q" 'a')", "&#34;q&#34; &#39;a&#39;"},
      {"l1\nl2\r\tx", "l1&#xA;l2&#xD;&#x9;x"}, {"Köln", "Köln"},
      {std::string_view("\x01", 1), "\uFFFD"}, {"\xff", "\uFFFD"},
  };
  for (const auto& [in, want] : cases) {
    std::string out;
    AppendXMLText(out, in);
    EXPECT_EQ(out, want) << in;
  }
}

// Members appear in describe order, each list item as its own element. The nested Manager writes
// false, 0 and an empty Services element, while service s2 writes no Price or Results at all.
TEST(XmlWriterTest, RecordGoldenBytes) {
  const auto xml = ToXML(fixture::SamplePerson());
  ASSERT_TRUE(xml) << xml.error().Text();
  EXPECT_EQ(*xml,
            "<Person>\n"
            "  <ID>a1b2c3d4-0000</ID>\n"
            "  <Notes>likes &lt;tea&gt; &amp; &#34;cake&#34;</Notes>\n"
            "  <City>Köln</City>\n"
            "  <Name>Ada</Name>\n"
            "  <Age>36</Age>\n"
            "  <Balance>12.50</Balance>\n"
            "  <Active>true</Active>\n"
            "  <Score>2.5</Score>\n"
            "  <Tags>x</Tags>\n"
            "  <Tags>y</Tags>\n"
            "  <Services>\n"
            "    <Service>\n"
            "      <ID>s1</ID>\n"
            "      <Price>1.00</Price>\n"
            "      <Results>\n"
            "        <Field>\n"
            "          <Name>a</Name>\n"
            "          <Value>1</Value>\n"
            "        </Field>\n"
            "        <Field>\n"
            "          <Name>b</Name>\n"
            "          <Value>2</Value>\n"
            "        </Field>\n"
            "      </Results>\n"
            "    </Service>\n"
            "    <Service>\n"
            "      <ID>s2</ID>\n"
            "    </Service>\n"
            "  </Services>\n"
            "  <Manager>\n"
            "    <ID>boss</ID>\n"
            "    <Name>Grace</Name>\n"
            "    <Active>false</Active>\n"
            "    <Score>0</Score>\n"
            "    <Services></Services>\n"
            "  </Manager>\n"
            "</Person>");
}

// An empty text member still writes its element. An empty list writes nothing, not even a root,
// and a record with no written member gives its opening and closing tags with no line break
// between them.
TEST(XmlWriterTest, ListIsASequenceOfElements) {
  EXPECT_EQ(*ToXML(std::vector<fixture::Key>{{"a"}, {""}}), "<Key>\n  <ID>a</ID>\n</Key>\n<Key>\n  <ID></ID>\n</Key>");
  EXPECT_EQ(*ToXML(std::vector<fixture::Key>{}), "");
  EXPECT_EQ(*ToXML(fixture::Dto{}), "<Dto></Dto>");
}

// Members sharing a wrapper path go into one wrapper element, opened where the first of them is
// written; the Other wrapper appears only once C holds a value.
TEST(XmlWriterTest, WrapperElementsAreShared) {
  Wrapped w;
  w.A = {"1", "2"};
  w.B = {"3"};
  w.D = "";
  // A present optional is written even when it holds the empty text; an absent one opens no wrapper.
  EXPECT_EQ(*ToXML(w), "<Wrapped>\n  <Box>\n    <A>1</A>\n    <A>2</A>\n    <B>3</B>\n  </Box>\n  <D></D>\n</Wrapped>");
  w.C = "c";
  w.D.reset();
  EXPECT_EQ(*ToXML(w),
            "<Wrapped>\n  <Box>\n    <A>1</A>\n    <A>2</A>\n    <B>3</B>\n  </Box>\n"
            "  <Other>\n    <C>c</C>\n  </Other>\n</Wrapped>");
}

// The map's error names its value type through its noun, whole numbers with their range; a bare
// JSON object gets a shorter list of what was expected.
TEST(XmlWriterTest, MapsAreUnsupported) {
  const std::map<std::string, int> m{{"a", 1}};
  auto r = ToXML(m);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Text(),
            "xml: an object of whole numbers from -2147483648 to 2147483647 where a text, a number, true or false, a "
            "record or a list was expected");
  auto g = ToXML(nlohmann::json::object());
  ASSERT_FALSE(g);
  EXPECT_EQ(g.error().Text(), "xml: an object where a text, a number or true or false was expected");
}

// The zero-valued account writes only ID and Enabled, while the sample account also writes an
// all-zero ClientID; Enabled is written as 1 or 0.
TEST(XmlWriterTest, PlatformValueTypes) {
  EXPECT_EQ(*ToXML(std::vector<fixture::Account>{fixture::SampleAccount(), fixture::Account{}}),
            "<Account>\n"
            "  <ID>5f0c2a9e-1b7d-4c3a-9e2f-0a1b2c3d4e5f</ID>\n"
            "  <LastLogin>2023-11-14T22:13:20Z</LastLogin>\n"
            "  <Limit>1234.5</Limit>\n"
            "  <Enabled>1</Enabled>\n"
            "  <ClientID>00000000-0000-0000-0000-000000000000</ClientID>\n"
            "</Account>\n"
            "<Account>\n"
            "  <ID>00000000-0000-0000-0000-000000000000</ID>\n"
            "  <Enabled>0</Enabled>\n"
            "</Account>");
}

}  // namespace
}  // namespace dz::recordio
