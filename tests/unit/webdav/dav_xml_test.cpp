#include "webdav/dav_xml.h"

#include <gtest/gtest.h>

#include "webdav/dav_bodies.h"

namespace dz::webdav {
namespace {

TEST(DavXmlTest, ParsesNamesWithTheirNamespaces) {
  auto root = ParseXml(R"(<?xml version="1.0"?><D:a xmlns:D="DAV:" xmlns="urn:d"><b x="1">t<c xmlns=""/></b></D:a>)");
  ASSERT_TRUE(root) << root.error().Text();
  EXPECT_TRUE(root->Is("DAV:", "a"));
  const XmlNode* b = root->Child("urn:d", "b");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Attributes.front().first, (XmlName{"", "x"}));
  EXPECT_EQ(b->InnerText(), "t");
  EXPECT_TRUE(b->Elements().front()->Is("", "c"));
}

TEST(DavXmlTest, RefusesWhatIsNotAPlainDocument) {
  for (const char* body : {"", "<a>", "<a></b>", "<x:a/>", R"(<a xmlns:bar=""/>)",
                           "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", "text"}) {
    EXPECT_FALSE(ParseXml(body)) << body;
  }
  std::string deep;
  for (int i = 0; i < 70; ++i) deep += "<a>";
  for (int i = 0; i < 70; ++i) deep += "</a>";
  auto tooDeep = ParseXml(deep);
  ASSERT_FALSE(tooDeep);
  EXPECT_NE(tooDeep.error().Text().find("nested too deeply"), std::string::npos);
}

TEST(DavXmlTest, InnerXmlStandsOnItsOwnWhereverItIsWritten) {
  auto root = ParseXml(R"(<p:v xmlns:p="urn:p" xmlns:q="urn:q">a &lt; b<q:x q:at="1" xml:lang="de">y</q:x><p:z/>)"
                       R"(<n xmlns=""/></p:v>)");
  ASSERT_TRUE(root);
  const std::string inner = InnerXml(*root, "urn:p");
  EXPECT_EQ(inner, R"(a &lt; b<x xmlns="urn:q" xmlns:a0="urn:q" a0:at="1" xml:lang="de">y</x><z/><n xmlns=""/>)");
  std::string wrapped;
  AppendElement(wrapped, root->Name, inner);
  auto again = ParseXml(wrapped);
  ASSERT_TRUE(again) << wrapped;
  EXPECT_EQ(InnerXml(*again, "urn:p"), inner);
}

TEST(DavBodiesTest, ReadsPropfindForms) {
  EXPECT_EQ(ParsePropfind("")->Form, PropfindRequest::Kind::AllProp);
  auto prop = ParsePropfind(R"(<propfind xmlns="DAV:"><prop><getetag/><x:y xmlns:x="urn:x"/></prop></propfind>)");
  ASSERT_TRUE(prop);
  EXPECT_EQ(prop->Form, PropfindRequest::Kind::Prop);
  EXPECT_EQ(prop->Names, (std::vector<XmlName>{{"DAV:", "getetag"}, {"urn:x", "y"}}));
  EXPECT_EQ(ParsePropfind(R"(<propfind xmlns="DAV:"><propname/></propfind>)")->Form, PropfindRequest::Kind::PropName);
  auto extended = ParsePropfind(R"(<propfind xmlns="DAV:"><allprop/><e:x xmlns:e="urn:e"/></propfind>)");
  ASSERT_TRUE(extended) << "elements of other namespaces are ignored";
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
  ASSERT_EQ(changes->size(), 3u);
  EXPECT_TRUE((*changes)[0].Remove);
  EXPECT_EQ((*changes)[1].ValueXml, "1");
  EXPECT_EQ((*changes)[2].ValueXml, "<c/>");
  EXPECT_FALSE(ParseProppatch(R"(<D:propertyupdate xmlns:D="DAV:"/>)"));
  EXPECT_FALSE(ParseProppatch(R"(<D:propfind xmlns:D="DAV:"/>)"));
}

TEST(DavBodiesTest, ReadsLockInfo) {
  auto shared = ParseLockInfo(R"(<lockinfo xmlns="DAV:"><lockscope><shared/></lockscope><locktype><write/></locktype>)"
                              R"(<owner><href>me</href></owner></lockinfo>)");
  ASSERT_TRUE(shared);
  EXPECT_TRUE(shared->Shared);
  EXPECT_EQ(shared->OwnerXml, R"(<href xmlns="DAV:">me</href>)");
  for (const char* bad : {R"(<lockinfo xmlns="DAV:"><lockscope><exclusive/></lockscope></lockinfo>)",
                          R"(<lockinfo xmlns="DAV:"><lockscope><odd/></lockscope><locktype><write/></locktype></lockinfo>)",
                          R"(<lockinfo xmlns="DAV:"><lockscope><exclusive/></lockscope><locktype><read/></locktype></lockinfo>)"}) {
    EXPECT_FALSE(ParseLockInfo(bad)) << bad;
  }
}

}  // namespace
}  // namespace dz::webdav
