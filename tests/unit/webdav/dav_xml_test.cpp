/*
 * Checks the namespace-aware XML parser for request bodies and the PROPFIND, PROPPATCH and LOCK
 * readers built on it. The parser must resolve prefixes and default namespaces, including
 * undeclaring one with xmlns="". It must also refuse malformed text, DTDs, undeclared prefixes and
 * documents past a depth or node budget. InnerXml must give text that parses the same wherever it
 * is placed. The body readers keep document order, check structure and answer ErrTooLarge past the
 * property and lock-owner limits.
 */
#include "webdav/dav_xml.h"

#include <gtest/gtest.h>

#include "webdav/dav_bodies.h"
#include "webdav/file_system.h"

namespace dz::webdav {
namespace {

TEST(DavXmlTest, ParsesNamesWithTheirNamespaces) {
  // b takes the default namespace urn:d, and c undeclares it with xmlns="".
  auto root = ParseXml(R"(<?xml version="1.0"?><D:a xmlns:D="DAV:" xmlns="urn:d"><b x="1">t<c xmlns=""/></b></D:a>)");
  ASSERT_TRUE(root) << root.error().Text();
  EXPECT_TRUE(root->Is("DAV:", "a"));
  const XmlNode* b = root->Child("urn:d", "b");
  ASSERT_TRUE(b);
  // An unprefixed attribute is in no namespace, unlike an unprefixed element, so x has an empty
  // namespace.
  EXPECT_EQ(b->Attributes.front().first, (XmlName{"", "x"}));
  EXPECT_EQ(b->InnerText(), "t");
  EXPECT_TRUE(b->Elements().front()->Is("", "c"));
}

TEST(DavXmlTest, RefusesWhatIsNotAPlainDocument) {
  // Refused in turn: empty input, an unclosed element, a mismatched end tag, an undeclared prefix,
  // a prefix bound to the empty namespace, a DTD with an entity, and bare text.
  for (const char* body :
       {"", "<a>", "<a></b>", "<x:a/>", R"(<a xmlns:bar=""/>)", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", "text"}) {
    EXPECT_FALSE(ParseXml(body)) << body;
  }
  std::string deep;
  // Seventy nested elements exceed the default depth limit; the error text names the cause.
  for (int i = 0; i < 70; ++i) deep += "<a>";
  for (int i = 0; i < 70; ++i) deep += "</a>";
  auto tooDeep = ParseXml(deep);
  ASSERT_FALSE(tooDeep);
  EXPECT_NE(tooDeep.error().Text().find("nested too deeply"), std::string::npos);
}

TEST(DavXmlTest, RefusesMoreElementsAndAttributesThanAllowed) {
  std::string wide = "<a>";
  for (int i = 0; i < 10; ++i) wide += "<b/>";
  wide += "</a>";
  // The third argument caps elements and attributes together: the root plus ten children make 11,
  // so a cap of 11 passes and 10 fails.
  EXPECT_TRUE(ParseXml(wide, 64, 11));
  auto tooMany = ParseXml(wide, 64, 10);
  ASSERT_FALSE(tooMany);
  EXPECT_NE(tooMany.error().Text().find("too many elements and attributes"), std::string::npos);
  // Attributes count as well: one element with many of them costs as much as many elements.
  EXPECT_TRUE(ParseXml(R"(<a x="1" y="2"/>)", 64, 3));
  // The element with two attributes costs 3 and fits a cap of 3; a third attribute makes 4.
  EXPECT_FALSE(ParseXml(R"(<a x="1" y="2" z="3"/>)", 64, 3));
}

TEST(DavXmlTest, InnerXmlStandsOnItsOwnWhereverItIsWritten) {
  auto root = ParseXml(R"(<p:v xmlns:p="urn:p" xmlns:q="urn:q">a &lt; b<q:x q:at="1" xml:lang="de">y</q:x><p:z/>)"
                       R"(<n xmlns=""/></p:v>)");
  ASSERT_TRUE(root);
  const std::string inner = InnerXml(*root, "urn:p");
  // The given namespace urn:p is written unprefixed, as z shows. x declares urn:q as its default
  // and binds the made-up prefix a0 for its attribute, since an attribute cannot use a default
  // namespace. xml:lang keeps the reserved prefix, n keeps xmlns="", and "&lt;" stays escaped.
  EXPECT_EQ(inner, R"(a &lt; b<x xmlns="urn:q" xmlns:a0="urn:q" a0:at="1" xml:lang="de">y</x><z/><n xmlns=""/>)");
  std::string wrapped;
  AppendElement(wrapped, root->Name, inner);
  // Parsing the wrapped text and taking InnerXml again gives the same string, so the output stands
  // on its own.
  auto again = ParseXml(wrapped);
  ASSERT_TRUE(again) << wrapped;
  EXPECT_EQ(InnerXml(*again, "urn:p"), inner);
}

TEST(DavBodiesTest, ReadsPropfindForms) {
  // An empty body asks for allprop.
  EXPECT_EQ(ParsePropfind("")->Form, PropfindRequest::Kind::AllProp);
  auto prop = ParsePropfind(R"(<propfind xmlns="DAV:"><prop><getetag/><x:y xmlns:x="urn:x"/></prop></propfind>)");
  ASSERT_TRUE(prop);
  EXPECT_EQ(prop->Form, PropfindRequest::Kind::Prop);
  EXPECT_EQ(prop->Names, (std::vector<XmlName>{{"DAV:", "getetag"}, {"urn:x", "y"}}));
  EXPECT_EQ(ParsePropfind(R"(<propfind xmlns="DAV:"><propname/></propfind>)")->Form, PropfindRequest::Kind::PropName);
  // allprop may be followed by elements of other namespaces.
  auto extended = ParsePropfind(R"(<propfind xmlns="DAV:"><allprop/><e:x xmlns:e="urn:e"/></propfind>)");
  ASSERT_TRUE(extended) << "elements of other namespaces are ignored";
  // Refused: propfind without a child, allprop together with propname, propfind outside DAV:, and
  // unfinished text.
  for (const char* bad : {R"(<propfind xmlns="DAV:"/>)", R"(<propfind xmlns="DAV:"><allprop/><propname/></propfind>)",
                          R"(<propfind><allprop/></propfind>)", "<x"}) {
    EXPECT_FALSE(ParsePropfind(bad)) << bad;
  }
}

TEST(DavBodiesTest, ReadsPropertyChangesInDocumentOrder) {
  auto changes = ParseProppatch(R"(<D:propertyupdate xmlns:D="DAV:" xmlns:Z="urn:z">)"
                                R"(<D:remove><D:prop><Z:a/></D:prop></D:remove>)"
                                R"(<D:set><D:prop><Z:a>1</Z:a><Z:b><Z:c/></Z:b></D:prop></D:set></D:propertyupdate>)");
  ASSERT_TRUE(changes) << changes.error().Text();
  // remove and set are flattened into one list in document order: remove a, set a, set b. So the
  // set of a comes last.
  ASSERT_EQ(changes->size(), 3u);
  EXPECT_TRUE((*changes)[0].Remove);
  EXPECT_EQ((*changes)[1].ValueXml, "1");
  // Values are inner XML with the property's own namespace unprefixed, so Z:c is written "<c/>".
  EXPECT_EQ((*changes)[2].ValueXml, "<c/>");
  // A propertyupdate without changes and a wrong root element are both refused.
  EXPECT_FALSE(ParseProppatch(R"(<D:propertyupdate xmlns:D="DAV:"/>)"));
  EXPECT_FALSE(ParseProppatch(R"(<D:propfind xmlns:D="DAV:"/>)"));
}

// A body naming `count` properties of `nameLength` characters each, inside `inner` of `outer`.
std::string ManyProperties(std::string_view outer, std::string_view inner, int count, std::size_t nameLength = 1) {
  std::string body = "<D:" + std::string(outer) + " xmlns:D=\"DAV:\" xmlns:Z=\"urn:z\">";
  // For "prop" the prop element sits directly under outer, as in propfind; otherwise it is wrapped
  // in the set or remove element.
  body += inner == "prop" ? "<D:prop>" : "<D:" + std::string(inner) + "><D:prop>";
  // Each name is nameLength copies of "p" followed by its index, so all names differ, and
  // nameLength sets their total length.
  for (int i = 0; i < count; ++i) body += "<Z:" + std::string(nameLength, 'p') + std::to_string(i) + "/>";
  body += inner == "prop" ? "</D:prop>" : "</D:prop></D:" + std::string(inner) + ">";
  return body + "</D:" + std::string(outer) + ">";
}

TEST(DavBodiesTest, RefusesMorePropertiesThanOneRequestMayName) {
  const int most = static_cast<int>(kMaxPropertiesPerRequest);
  // Exactly the limit passes; one more property, or twenty names of about 1000 characters each, is
  // refused as too large.
  EXPECT_TRUE(ParsePropfind(ManyProperties("propfind", "prop", most)));
  EXPECT_TRUE(ParseProppatch(ManyProperties("propertyupdate", "set", most)));
  // Too many names, or names too long together: both are refused as too large.
  for (const auto& body :
       {ManyProperties("propfind", "prop", most + 1), ManyProperties("propfind", "prop", 20, 1000)}) {
    auto refused = ParsePropfind(body);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().Is(ErrTooLarge())) << refused.error().Text();
  }
  for (const auto& body :
       {ManyProperties("propertyupdate", "set", most + 1), ManyProperties("propertyupdate", "remove", 20, 1000)}) {
    auto refused = ParseProppatch(body);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().Is(ErrTooLarge())) << refused.error().Text();
  }
}

TEST(DavBodiesTest, ReadsLockInfo) {
  auto shared = ParseLockInfo(R"(<lockinfo xmlns="DAV:"><lockscope><shared/></lockscope><locktype><write/></locktype>)"
                              R"(<owner><href>me</href></owner></lockinfo>)");
  ASSERT_TRUE(shared);
  EXPECT_TRUE(shared->Shared);
  // OwnerXml is the owner's inner XML with DAV: declared on href, so it parses on its own.
  EXPECT_EQ(shared->OwnerXml, R"(<href xmlns="DAV:">me</href>)");
  // Refused: a missing locktype, an unknown scope, and a read lock type.
  for (const char* bad :
       {R"(<lockinfo xmlns="DAV:"><lockscope><exclusive/></lockscope></lockinfo>)",
        R"(<lockinfo xmlns="DAV:"><lockscope><odd/></lockscope><locktype><write/></locktype></lockinfo>)",
        R"(<lockinfo xmlns="DAV:"><lockscope><exclusive/></lockscope><locktype><read/></locktype></lockinfo>)"}) {
    EXPECT_FALSE(ParseLockInfo(bad)) << bad;
  }
  const auto withOwner = [](std::size_t bytes) {
    return R"(<lockinfo xmlns="DAV:"><lockscope><shared/></lockscope><locktype><write/></locktype><owner>)" +
           std::string(bytes, 'o') + "</owner></lockinfo>";
  };
  // Owner content of exactly kMaxLockOwnerBytes bytes passes; one byte more gives ErrTooLarge.
  EXPECT_TRUE(ParseLockInfo(withOwner(kMaxLockOwnerBytes)));
  auto large = ParseLockInfo(withOwner(kMaxLockOwnerBytes + 1));
  ASSERT_FALSE(large);
  EXPECT_TRUE(large.error().Is(ErrTooLarge())) << large.error().Text();
}

}  // namespace
}  // namespace dz::webdav
