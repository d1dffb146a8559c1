/*
 * Tests the WebDAV handler against an in-memory file system and lock manager. The fixture builds a
 * small tree directly in fs_ before each test, and then sends requests through Call, which adds a
 * local Host header and remote address. Each test checks the response's status, headers or body,
 * and often checks fs_ or locks_ directly as well. A parameterised suite pins one status per
 * request, the longer tests follow multi-step flows such as locking and properties, and two free
 * tests cover timeout parsing and error-to-status mapping. Tests that need larger bodies build
 * their own Handler over the same fs_ and locks_ and call Serve directly, so those requests carry
 * no Host header.
 */
#include "webdav/handler.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/fmt.h"
#include "handler_calls.h"
#include "webdav/dav_bodies.h"
#include "webdav/dav_xml.h"
#include "webdav/http_meta.h"
#include "webdav/mem_fs.h"

namespace dz::webdav {
namespace {

using testing_support::Headers;

// A handler over a small tree: /a.txt ("hello world"), /dir/ and /dir/b.txt ("bee").
class HandlerTest : public testing::Test, protected testing_support::HandlerCalls {
 protected:
  // Every Call in this fixture reaches handler_, the one built with the 1024-byte body cap, not
  // the extra handlers some tests construct.
  const Handler& CalledHandler() const override { return handler_; }

  // The tree is written through fs_ itself, so setup does not depend on the handler's PUT or
  // MKCOL. Each test, including each parameterised case, gets a fresh tree, so cases that delete
  // or move files do not disturb one another.
  void SetUp() override {
    Put("/a.txt", "hello world");
    ASSERT_TRUE(fs_->Mkdir("/dir", 0755));
    Put("/dir/b.txt", "bee");
  }

  // O_TRUNC makes a second Put on the same path replace the whole content. The ASSERTs return only
  // from Put, so a failed write marks the test failed while the caller keeps running.
  void Put(const std::string& path, const std::string& content) {
    auto file = fs_->OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_TRUE(file) << file.error().Text();
    ASSERT_TRUE((*file)->Write(content));
    ASSERT_TRUE((*file)->Close());
  }

  // The expected tag is computed from the file system's own stat with the same EntityTag function
  // the responses are checked against. Callers pass only paths that exist, since the stat result
  // is dereferenced as is.
  std::string ETagOf(const std::string& path) { return EntityTag(*fs_->Stat(path)); }

  // Locks a resource and returns the lock token.
  std::string LockOf(const std::string& target, std::string depth = "infinity", bool shared = false) {
    // The body names exclusive or shared scope, write type and an owner href. The 600-second
    // timeout keeps the lock alive through any test.
    const Response res = Call("LOCK", target, {{"Depth", depth}, {"Timeout", "Second-600"}},
                              std::string(R"(<?xml version="1.0"?><D:lockinfo xmlns:D="DAV:"><D:lockscope>)") +
                                  (shared ? "<D:shared/>" : "<D:exclusive/>") +
                                  "</D:lockscope><D:locktype><D:write/></D:locktype>"
                                  "<D:owner><D:href>mailto:me@example.com</D:href></D:owner></D:lockinfo>");
    // Either success status is accepted, because locking an unmapped name also creates the file,
    // as LockOnAnUnmappedNameCreatesAnEmptyFile shows.
    EXPECT_TRUE(res.Status == 200 || res.Status == 201) << res.Status << " " << res.Body;
    const std::string token = HeaderOf(res, "Lock-Token");
    // The Lock-Token header arrives in angle brackets, so "<urn:uuid:N>" becomes "urn:uuid:N". A
    // header of two characters or fewer, including the empty one a failed lock leaves, is returned
    // unchanged.
    return token.size() > 2 ? token.substr(1, token.size() - 2) : token;
  }

  // Both are shared pointers so that tests can inspect the same file system and locks the handler
  // uses, and can build further handlers over them.
  std::shared_ptr<MemFS> fs_ = std::make_shared<MemFS>();
  std::shared_ptr<LockManager> locks_ = std::make_shared<LockManager>();
  // The 1024-byte cap is what makes the PutTooLarge case, with a 1025-byte body, answer 413.
  Handler handler_{fs_, locks_, HandlerOptions{.MaxBodyBytes = 1024}};
};

// The name becomes the suffix of the generated test name, so each must be unique and made only of
// characters gtest accepts in a name.
struct StatusCase {
  const char* name;
  const char* method;
  const char* target;
  Headers headers;
  std::string body;
  int status;
};

// Each parameterised case gets the full HandlerTest fixture, including the seeded tree and the
// Call helper.
class HandlerStatusTest : public HandlerTest, public testing::WithParamInterface<StatusCase> {};

// A failure prints the response body, which usually explains why the handler chose a different
// status.
TEST_P(HandlerStatusTest, AnswersWithTheStatus) {
  const StatusCase& c = GetParam();
  const Response res = Call(c.method, c.target, c.headers, c.body);
  EXPECT_EQ(res.Status, c.status) << res.Body;
}

// This is shared by the PropfindAllprop case and by the allprop request that ends
// APropfindAnswerStaysSmallWhateverItAsksFor.
const char* kPropfindAll = R"(<?xml version="1.0"?><D:propfind xmlns:D="DAV:"><D:allprop/></D:propfind>)";

// Several cases rest on rules that are easy to miss. A list of two ranges is answered with the
// whole file (200). A stale If-Range drops the range. An unparsable If-Modified-Since is ignored.
// A Destination on another host gives 502. "Not" applied to an unknown token is true, so that PUT
// succeeds. PUT with If-None-Match "*" fails only when the file already exists. The lambda turns
// each case's name field into the test name.
INSTANTIATE_TEST_SUITE_P(
    Methods, HandlerStatusTest,
    testing::Values(
        StatusCase{"GetFile", "GET", "/a.txt", {}, "", 200},
        StatusCase{"GetFolderListing", "GET", "/dir/", {}, "", 200},
        StatusCase{"GetMissing", "GET", "/nope.txt", {}, "", 404},
        // A name in a folder's form names no file, and makes none.
        StatusCase{"GetFileAsFolder", "GET", "/a.txt/", {}, "", 404},
        StatusCase{"GetFileAsFolderDot", "GET", "/a.txt/.", {}, "", 404},
        StatusCase{"GetFileAsFolderDotDot", "GET", "/a.txt/x/..", {}, "", 404},
        StatusCase{"PropfindFileAsFolder", "PROPFIND", "/a.txt/", {{"Depth", "0"}}, "", 404},
        StatusCase{"PutFileAsFolder", "PUT", "/a.txt/", {}, "x", 404},
        StatusCase{"PutNewAsFolder", "PUT", "/new.txt/", {}, "x", 404},
        StatusCase{"DeleteFileAsFolder", "DELETE", "/a.txt/", {}, "", 404},
        StatusCase{"MkcolFileAsFolder", "MKCOL", "/a.txt/", {}, "", 405},
        StatusCase{"CopyFileToFolderName", "COPY", "/a.txt", {{"Destination", "/c.txt/"}}, "", 409},
        StatusCase{"MoveFileOntoFileAsFolder", "MOVE", "/dir/b.txt", {{"Destination", "/a.txt/"}}, "", 409},
        StatusCase{"MoveFolderToFolderName", "MOVE", "/dir/", {{"Destination", "/d2/"}}, "", 201},
        StatusCase{"GetWithQuery", "GET", "/a.txt?x=1", {}, "", 200},
        StatusCase{"HeadFile", "HEAD", "/a.txt", {}, "", 200}, StatusCase{"BadEscape", "GET", "/a%zz", {}, "", 400},
        StatusCase{"EncodedNul", "GET", "/a%00", {}, "", 400},
        StatusCase{"RelativeTarget", "GET", "a.txt", {}, "", 400},
        StatusCase{"RangeStart", "GET", "/a.txt", {{"Range", "bytes=0-4"}}, "", 206},
        StatusCase{"RangePastEnd", "GET", "/a.txt", {{"Range", "bytes=20-"}}, "", 416},
        StatusCase{"RangeList", "GET", "/a.txt", {{"Range", "bytes=0-1,3-4"}}, "", 200},
        StatusCase{"RangeStaleIfRange", "GET", "/a.txt", {{"Range", "bytes=0-4"}, {"If-Range", "\"old\""}}, "", 200},
        StatusCase{"IfNoneMatchAny", "GET", "/a.txt", {{"If-None-Match", "*"}}, "", 304},
        StatusCase{"IfMatchOther", "GET", "/a.txt", {{"If-Match", "\"other\""}}, "", 412},
        StatusCase{
            "IfModifiedSinceLater", "GET", "/a.txt", {{"If-Modified-Since", "Fri, 01 Jan 2100 00:00:00 GMT"}}, "", 304},
        StatusCase{"IfModifiedSinceEarlier",
                   "GET",
                   "/a.txt",
                   {{"If-Modified-Since", "Thu, 01 Jan 1970 00:00:00 GMT"}},
                   "",
                   200},
        StatusCase{"IfModifiedSinceGarbage", "GET", "/a.txt", {{"If-Modified-Since", "yesterday"}}, "", 200},
        StatusCase{"PutIfUnmodifiedSinceEarlier",
                   "PUT",
                   "/a.txt",
                   {{"If-Unmodified-Since", "Thu, 01 Jan 1970 00:00:00 GMT"}},
                   "x",
                   412},
        StatusCase{"PutIfNoneMatchAnyExisting", "PUT", "/a.txt", {{"If-None-Match", "*"}}, "x", 412},
        StatusCase{"PutIfNoneMatchAnyNew", "PUT", "/new.txt", {{"If-None-Match", "*"}}, "x", 201},
        StatusCase{"PutNew", "PUT", "/new.txt", {}, "x", 201}, StatusCase{"PutExisting", "PUT", "/a.txt", {}, "x", 204},
        StatusCase{"PutEmpty", "PUT", "/empty.txt", {}, "", 201},
        StatusCase{"PutNoParent", "PUT", "/nodir/x.txt", {}, "x", 409},
        StatusCase{"PutUnderFile", "PUT", "/a.txt/x", {}, "x", 409},
        StatusCase{"PutOnFolder", "PUT", "/dir", {}, "x", 405},
        StatusCase{"PutPartial", "PUT", "/a.txt", {{"Content-Range", "bytes 0-0/1"}}, "x", 400},
        StatusCase{"PutTooLarge", "PUT", "/big.txt", {}, std::string(1025, 'x'), 413},
        StatusCase{"DeleteFile", "DELETE", "/a.txt", {}, "", 204},
        StatusCase{"DeleteFolder", "DELETE", "/dir/", {}, "", 204},
        StatusCase{"DeleteFolderDepthZero", "DELETE", "/dir/", {{"Depth", "0"}}, "", 400},
        StatusCase{"DeleteMissing", "DELETE", "/nope", {}, "", 404},
        StatusCase{"DeleteRoot", "DELETE", "/", {}, "", 403}, StatusCase{"MkcolNew", "MKCOL", "/new/", {}, "", 201},
        StatusCase{"MkcolExisting", "MKCOL", "/dir/", {}, "", 405},
        StatusCase{"MkcolOverFile", "MKCOL", "/a.txt", {}, "", 405},
        StatusCase{"MkcolNoParent", "MKCOL", "/x/y/", {}, "", 409},
        StatusCase{"MkcolWithBody", "MKCOL", "/new/", {}, "<x/>", 415},
        StatusCase{"CopyNew", "COPY", "/a.txt", {{"Destination", "/c.txt"}}, "", 201},
        StatusCase{"CopyAbsoluteUrl", "COPY", "/a.txt", {{"Destination", "http://localhost:8090/c%20d.txt"}}, "", 201},
        StatusCase{"CopyOtherHost", "COPY", "/a.txt", {{"Destination", "http://elsewhere/c.txt"}}, "", 502},
        StatusCase{"CopyNoDestination", "COPY", "/a.txt", {}, "", 400},
        StatusCase{"CopyOverwrite", "COPY", "/a.txt", {{"Destination", "/dir/b.txt"}}, "", 204},
        StatusCase{"CopyNoOverwrite", "COPY", "/a.txt", {{"Destination", "/dir/b.txt"}, {"Overwrite", "F"}}, "", 412},
        StatusCase{"CopyBadOverwrite", "COPY", "/a.txt", {{"Destination", "/c.txt"}, {"Overwrite", "maybe"}}, "", 400},
        StatusCase{"CopyNoParent", "COPY", "/a.txt", {{"Destination", "/nodir/c.txt"}}, "", 409},
        StatusCase{"CopyMissing", "COPY", "/nope", {{"Destination", "/c.txt"}}, "", 404},
        StatusCase{"CopyOntoItself", "COPY", "/a.txt", {{"Destination", "/a.txt"}}, "", 403},
        StatusCase{"CopyIntoItself", "COPY", "/dir/", {{"Destination", "/dir/sub/"}}, "", 403},
        StatusCase{"CopyOntoAncestor", "COPY", "/dir/b.txt", {{"Destination", "/dir"}}, "", 403},
        StatusCase{"CopyDepthOne", "COPY", "/dir/", {{"Destination", "/d2/"}, {"Depth", "1"}}, "", 400},
        StatusCase{"MoveNew", "MOVE", "/dir/b.txt", {{"Destination", "/b.txt"}}, "", 201},
        StatusCase{"MoveOverwrite", "MOVE", "/dir/b.txt", {{"Destination", "/a.txt"}}, "", 204},
        StatusCase{"MoveDepthZero", "MOVE", "/dir/", {{"Destination", "/d2/"}, {"Depth", "0"}}, "", 400},
        StatusCase{"MoveOntoAncestor", "MOVE", "/dir/b.txt", {{"Destination", "/dir/"}}, "", 403},
        StatusCase{"PropfindEmptyBody", "PROPFIND", "/", {{"Depth", "1"}}, "", 207},
        StatusCase{"PropfindAllprop", "PROPFIND", "/dir/", {{"Depth", "infinity"}}, kPropfindAll, 207},
        StatusCase{"PropfindBadDepth", "PROPFIND", "/", {{"Depth", "2"}}, "", 400},
        StatusCase{"PropfindMissing", "PROPFIND", "/nope", {{"Depth", "0"}}, "", 404},
        StatusCase{"PropfindMalformed", "PROPFIND", "/", {{"Depth", "0"}}, "<D:propfind xmlns:D=\"DAV:\">", 400},
        StatusCase{"PropfindWrongRoot", "PROPFIND", "/", {{"Depth", "0"}}, "<x/>", 400},
        StatusCase{"ProppatchMissing", "PROPPATCH", "/nope", {}, "", 404},
        StatusCase{"ProppatchMalformed", "PROPPATCH", "/a.txt", {}, "<D:propertyupdate", 400},
        StatusCase{"LockMalformed", "LOCK", "/a.txt", {}, "<x/>", 400},
        StatusCase{
            "LockNoParent",
            "LOCK",
            "/nodir/x",
            {},
            R"(<D:lockinfo xmlns:D="DAV:"><D:lockscope><D:exclusive/></D:lockscope><D:locktype><D:write/></D:locktype></D:lockinfo>)",
            409},
        StatusCase{"RefreshWithoutToken", "LOCK", "/a.txt", {}, "", 412},
        StatusCase{"UnlockWithoutToken", "UNLOCK", "/a.txt", {}, "", 400},
        StatusCase{"UnlockUnknownToken", "UNLOCK", "/a.txt", {{"Lock-Token", "<urn:uuid:nope>"}}, "", 409},
        StatusCase{"IfUnknownToken", "PUT", "/a.txt", {{"If", "(<urn:uuid:nope>)"}}, "x", 412},
        StatusCase{"IfMalformed", "PUT", "/a.txt", {{"If", "(<urn:uuid:nope>"}}, "x", 400},
        StatusCase{"IfNotUnknownToken", "PUT", "/a.txt", {{"If", "(Not <urn:uuid:nope>)"}}, "x", 204},
        StatusCase{"IfTaggedOtherResource",
                   "PUT",
                   "/a.txt",
                   {{"If", "<http://localhost:8090/dir/b.txt> ([\"x\"])"}},
                   "x",
                   412},
        StatusCase{"Options", "OPTIONS", "/", {}, "", 200}, StatusCase{"OptionsStar", "OPTIONS", "*", {}, "", 200},
        StatusCase{"Post", "POST", "/a.txt", {}, "", 405}, StatusCase{"UnknownMethod", "BREW", "/a.txt", {}, "", 501}),
    [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// The ETag and Last-Modified headers must match what the file system reports for the file,
// formatted the way HTTP dates are.
TEST_F(HandlerTest, GetServesContentWithEntityHeaders) {
  const Response res = Call("GET", "/a.txt");
  EXPECT_EQ(res.Body, "hello world");
  EXPECT_EQ(HeaderOf(res, "ETag"), ETagOf("/a.txt"));
  EXPECT_EQ(HeaderOf(res, "Last-Modified"), FormatHttpDate(fs_->Stat("/a.txt")->ModTime));
  EXPECT_EQ(HeaderOf(res, "Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(HeaderOf(res, "Accept-Ranges"), "bytes");
}

// "hello world" is 11 bytes. So "bytes=-5" means the last five bytes, offsets 6 to 10, and "6-100"
// is clamped to end at 10. Every case below reports the total as /11.
TEST_F(HandlerTest, RangesSelectBytes) {
  struct Case {
    std::string range, body, contentRange;
  };
  for (const Case& c : {Case{"bytes=0-4", "hello", "bytes 0-4/11"}, Case{"bytes=-5", "world", "bytes 6-10/11"},
                        Case{"bytes=6-", "world", "bytes 6-10/11"}, Case{"bytes=6-100", "world", "bytes 6-10/11"}}) {
    const Response res = Call("GET", "/a.txt", {{"Range", c.range}});
    EXPECT_EQ(res.Status, 206) << c.range;
    EXPECT_EQ(res.Body, c.body) << c.range;
    EXPECT_EQ(HeaderOf(res, "Content-Range"), c.contentRange) << c.range;
  }
  EXPECT_EQ(HeaderOf(Call("GET", "/a.txt", {{"Range", "bytes=11-"}}), "Content-Range"), "bytes */11");
  const std::string etag = ETagOf("/a.txt");
  // When If-Range carries the current tag, the range is honoured (206), unlike the stale-tag case
  // in the table, which answers 200.
  EXPECT_EQ(Call("GET", "/a.txt", {{"Range", "bytes=0-0"}, {"If-Range", etag}}).Status, 206);
}

// If-None-Match compares weakly, so the W/ form of the tag still gives 304. An If-Match list
// passes when any one of its tags matches.
TEST_F(HandlerTest, ConditionalGetByEntityTag) {
  const std::string etag = ETagOf("/a.txt");
  EXPECT_EQ(Call("GET", "/a.txt", {{"If-None-Match", etag}}).Status, 304);
  EXPECT_EQ(Call("GET", "/a.txt", {{"If-None-Match", "W/" + etag}}).Status, 304);
  EXPECT_EQ(Call("GET", "/a.txt", {{"If-Match", etag}}).Status, 200);
  EXPECT_EQ(Call("PUT", "/a.txt", {{"If-Match", "\"x\", " + etag}}, "new").Status, 204);
  // The first PUT changed the content and so the tag, which makes the tag read at the start stale,
  // hence 412.
  EXPECT_EQ(Call("PUT", "/a.txt", {{"If-Match", etag}}, "newer").Status, 412);
}

// Rewriting identical bytes must leave both the tag and the modification time as they were.
// Writing new bytes must change the tag.
TEST_F(HandlerTest, EntityTagAndDateChangeOnlyWithTheContent) {
  const std::string before = ETagOf("/a.txt");
  const core::Time modified = fs_->Stat("/a.txt")->ModTime;
  const Response same = Call("PUT", "/a.txt", {}, "hello world");
  EXPECT_EQ(HeaderOf(same, "ETag"), before);
  EXPECT_EQ(fs_->Stat("/a.txt")->ModTime, modified);
  const Response changed = Call("PUT", "/a.txt", {}, "hello there");
  EXPECT_NE(HeaderOf(changed, "ETag"), before);
  EXPECT_EQ(Call("GET", "/a.txt").Body, "hello there");
}

// Class 2 in the DAV header means locking is supported. An unmapped name offers only the methods
// that can act on or create something there.
TEST_F(HandlerTest, OptionsAdvertisesClassTwo) {
  const Response res = Call("OPTIONS", "/a.txt");
  EXPECT_EQ(HeaderOf(res, "DAV"), "1, 2");
  EXPECT_NE(HeaderOf(res, "Allow").find("PROPFIND"), std::string::npos);
  EXPECT_EQ(HeaderOf(Call("OPTIONS", "/nope"), "Allow"), "OPTIONS, LOCK, PUT, MKCOL");
}

// With no Depth header the whole tree is copied. With Depth 0 only the folder is created, without
// its members.
TEST_F(HandlerTest, CopyOfAFolderCopiesTheTreeOrOnlyTheFolder) {
  EXPECT_EQ(Call("COPY", "/dir/", {{"Destination", "/deep/"}}).Status, 201);
  EXPECT_EQ(Call("GET", "/deep/b.txt").Body, "bee");
  EXPECT_EQ(Call("COPY", "/dir/", {{"Destination", "/shallow/"}, {"Depth", "0"}}).Status, 201);
  EXPECT_TRUE(fs_->Stat("/shallow")->IsDir);
  EXPECT_FALSE(fs_->Stat("/shallow/b.txt"));
}

// Moving onto an existing file answers 204 rather than 201, and the source must no longer be
// found.
TEST_F(HandlerTest, MoveReplacesTheDestinationAndDropsTheSource) {
  EXPECT_EQ(Call("MOVE", "/dir/b.txt", {{"Destination", "/a.txt"}}).Status, 204);
  EXPECT_EQ(Call("GET", "/a.txt").Body, "bee");
  EXPECT_EQ(Call("GET", "/dir/b.txt").Status, 404);
}

// The name holds &, spaces, < and >, plus the two UTF-8 bytes of an umlaut. The href
// percent-encodes every one of these bytes, while displayname only XML-escapes &, < and > and
// keeps the UTF-8 bytes as they are.
TEST_F(HandlerTest, MultistatusEscapesNamesAndEncodesHrefs) {
  Put("/a&b <c> \xC3\xA4.txt", "x");
  const Response res = Call("PROPFIND", "/", {{"Depth", "1"}});
  ASSERT_EQ(res.Status, 207);
  EXPECT_NE(res.Body.find("<D:href>/a%26b%20%3Cc%3E%20%C3%A4.txt</D:href>"), std::string::npos) << res.Body;
  EXPECT_NE(res.Body.find("<D:displayname>a&amp;b &lt;c&gt; \xC3\xA4.txt</D:displayname>"), std::string::npos);
  EXPECT_NE(res.Body.find("<D:href>/dir/</D:href>"), std::string::npos);
  // Parsing the whole body proves that the escaping left well-formed XML.
  auto parsed = ParseXml(res.Body);
  ASSERT_TRUE(parsed) << parsed.error().Text();
  EXPECT_EQ(parsed->Elements().size(), 4u);  // the root, the folder and two files
}

// Known live properties are answered with their values. The unknown one goes into its own propstat
// with 404, re-emitted in a default-namespace form.
TEST_F(HandlerTest, PropfindReportsLivePropertiesAndMissingOnes) {
  const Response res = Call("PROPFIND", "/a.txt", {{"Depth", "0"}},
                            R"(<D:propfind xmlns:D="DAV:"><D:prop><D:getcontentlength/><D:getetag/>)"
                            R"(<D:resourcetype/><x:nope xmlns:x="urn:x"/></D:prop></D:propfind>)");
  ASSERT_EQ(res.Status, 207);
  EXPECT_NE(res.Body.find("<D:getcontentlength>11</D:getcontentlength>"), std::string::npos) << res.Body;
  EXPECT_NE(res.Body.find("<D:resourcetype/>"), std::string::npos);
  EXPECT_NE(res.Body.find("<nope xmlns=\"urn:x\"/></D:prop><D:status>HTTP/1.1 404 Not Found"), std::string::npos);
  // A propname request on a folder lists names without values, and getcontentlength is absent
  // because folders have no length.
  const Response names =
      Call("PROPFIND", "/dir/", {{"Depth", "0"}}, R"(<D:propfind xmlns:D="DAV:"><D:propname/></D:propfind>)");
  EXPECT_NE(names.Body.find("<D:resourcetype/>"), std::string::npos);
  EXPECT_EQ(names.Body.find("getcontentlength"), std::string::npos) << "folders have no length";
}

// A dead property's value keeps its XML, including an entity and a nested element. Copying or
// moving a folder carries its members' properties along. Deleting the folder and then recreating
// the same path must start with none.
TEST_F(HandlerTest, DeadPropertiesFollowTheResource) {
  const std::string set = R"(<D:propertyupdate xmlns:D="DAV:" xmlns:Z="urn:z"><D:set><D:prop>)"
                          R"(<Z:colour>red &amp; <Z:b>bold</Z:b></Z:colour></D:prop></D:set></D:propertyupdate>)";
  ASSERT_EQ(Call("PROPPATCH", "/dir/b.txt", {}, set).Status, 207);
  const std::string ask = R"(<D:propfind xmlns:D="DAV:"><D:prop><Z:colour xmlns:Z="urn:z"/></D:prop></D:propfind>)";
  const std::string value = "<colour xmlns=\"urn:z\">red &amp; <b>bold</b></colour>";
  EXPECT_NE(Call("PROPFIND", "/dir/b.txt", {{"Depth", "0"}}, ask).Body.find(value), std::string::npos);
  ASSERT_EQ(Call("COPY", "/dir/", {{"Destination", "/copy/"}}).Status, 201);
  EXPECT_NE(Call("PROPFIND", "/copy/b.txt", {{"Depth", "0"}}, ask).Body.find(value), std::string::npos);
  ASSERT_EQ(Call("MOVE", "/dir/", {{"Destination", "/moved/"}}).Status, 201);
  EXPECT_NE(Call("PROPFIND", "/moved/b.txt", {{"Depth", "0"}}, ask).Body.find(value), std::string::npos);
  ASSERT_EQ(Call("DELETE", "/moved/").Status, 204);
  Put("/moved-b.txt", "");
  ASSERT_EQ(Call("MKCOL", "/moved/").Status, 201);
  Put("/moved/b.txt", "again");
  EXPECT_NE(Call("PROPFIND", "/moved/b.txt", {{"Depth", "0"}}, ask).Body.find("404 Not Found"), std::string::npos);
}

// PROPPATCH is all or nothing. The protected getetag fails with 403, which makes the other, valid
// property fail with 424, and the later PROPFIND shows that it was not stored.
TEST_F(HandlerTest, ProppatchOfAProtectedPropertyChangesNothing) {
  const Response res = Call("PROPPATCH", "/a.txt", {},
                            R"(<D:propertyupdate xmlns:D="DAV:"><D:set><D:prop><D:getetag>x</D:getetag>)"
                            R"(<Z:a xmlns:Z="urn:z">1</Z:a></D:prop></D:set></D:propertyupdate>)");
  ASSERT_EQ(res.Status, 207);
  EXPECT_NE(res.Body.find("<D:getetag/></D:prop><D:status>HTTP/1.1 403 Forbidden"), std::string::npos) << res.Body;
  EXPECT_NE(res.Body.find("<a xmlns=\"urn:z\"/></D:prop><D:status>HTTP/1.1 424 Failed Dependency"), std::string::npos);
  const Response after = Call("PROPFIND", "/a.txt", {{"Depth", "0"}},
                              R"(<D:propfind xmlns:D="DAV:"><D:prop><Z:a xmlns:Z="urn:z"/></D:prop></D:propfind>)");
  EXPECT_NE(after.Body.find("404 Not Found"), std::string::npos);
}

// While an exclusive lock is held, writes, deletes and moves without its token answer 423, and so
// does a COPY onto the file. Reading the file as a COPY source is still allowed. A shared lock
// cannot join an exclusive one.
TEST_F(HandlerTest, ExclusiveLockKeepsOthersOut) {
  const std::string token = LockOf("/a.txt");
  ASSERT_TRUE(token.starts_with("urn:uuid:")) << token;
  EXPECT_EQ(Call("PUT", "/a.txt", {}, "x").Status, 423);
  EXPECT_EQ(Call("DELETE", "/a.txt").Status, 423);
  EXPECT_EQ(Call("MOVE", "/a.txt", {{"Destination", "/z.txt"}}).Status, 423);
  EXPECT_EQ(Call("COPY", "/dir/b.txt", {{"Destination", "/a.txt"}}).Status, 423);
  EXPECT_EQ(Call("COPY", "/a.txt", {{"Destination", "/z.txt"}}).Status, 201) << "reading a locked file is allowed";
  EXPECT_EQ(
      Call(
          "LOCK", "/a.txt", {},
          R"(<D:lockinfo xmlns:D="DAV:"><D:lockscope><D:shared/></D:lockscope><D:locktype><D:write/></D:locktype></D:lockinfo>)")
          .Status,
      423);
  // The token counts in an untagged list and also in a list tagged with the file's own absolute
  // URL.
  EXPECT_EQ(Call("PUT", "/a.txt", {{"If", "(<" + token + ">)"}}, "x").Status, 204);
  EXPECT_EQ(Call("PUT", "/a.txt", {{"If", "<http://localhost:8090/a.txt> (<" + token + ">)"}}, "y").Status, 204);
  const Response discovered = Call("PROPFIND", "/a.txt", {{"Depth", "0"}});
  EXPECT_NE(discovered.Body.find(token), std::string::npos);
  // The owner href is shown again with a default DAV: namespace instead of the D: prefix.
  EXPECT_NE(discovered.Body.find("<D:owner><href xmlns=\"DAV:\">mailto:me@example.com</href></D:owner>"),
            std::string::npos)
      << discovered.Body;
  // UNLOCK needs the resource the lock is actually on, so a valid token sent to another file
  // answers 409.
  EXPECT_EQ(Call("UNLOCK", "/dir/b.txt", {{"Lock-Token", "<" + token + ">"}}).Status, 409) << "not this resource";
  EXPECT_EQ(Call("UNLOCK", "/a.txt", {{"Lock-Token", "<" + token + ">"}}).Status, 204);
  EXPECT_EQ(Call("PUT", "/a.txt", {}, "z").Status, 204);
}

// A LOCK with no body is a refresh. It succeeds on a member of a folder holding a depth-infinity
// lock and takes the new timeout. A resource the lock does not reach answers 412.
TEST_F(HandlerTest, RefreshNeedsALockOverTheResource) {
  const std::string token = LockOf("/dir/", "infinity");
  const Response refreshed = Call("LOCK", "/dir/b.txt", {{"If", "(<" + token + ">)"}, {"Timeout", "Second-100"}});
  EXPECT_EQ(refreshed.Status, 200);
  EXPECT_NE(refreshed.Body.find("<D:timeout>Second-100</D:timeout>"), std::string::npos) << refreshed.Body;
  EXPECT_EQ(Call("LOCK", "/a.txt", {{"If", "(<" + token + ">)"}}).Status, 412);
}

// A depth-0 lock on a folder leaves its members' contents writable but forbids adding or removing
// members without the token. Tagging the list with /dir/ presents the token for the folder itself.
TEST_F(HandlerTest, DepthZeroLockOnAFolderGuardsItsMembership) {
  const std::string token = LockOf("/dir/", "0");
  EXPECT_EQ(Call("PUT", "/dir/b.txt", {}, "changed").Status, 204) << "existing members are not covered";
  EXPECT_EQ(Call("PUT", "/dir/new.txt", {}, "x").Status, 423);
  EXPECT_EQ(Call("DELETE", "/dir/b.txt").Status, 423);
  EXPECT_EQ(Call("PUT", "/dir/new.txt", {{"If", "(<" + token + ">)"}}, "x").Status, 412)
      << "an untagged list speaks of the request's own resource, which the lock does not cover";
  EXPECT_EQ(Call("PUT", "/dir/new.txt", {{"If", "</dir/> (<" + token + ">)"}}, "x").Status, 201);
}

// The new file is empty, and since it now exists, a PUT with the token answers 204, not 201.
TEST_F(HandlerTest, LockOnAnUnmappedNameCreatesAnEmptyFile) {
  const std::string token = LockOf("/fresh.txt");
  const auto info = fs_->Stat("/fresh.txt");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Size, 0);
  EXPECT_EQ(Call("PUT", "/fresh.txt", {{"If", "(<" + token + ">)"}}, "data").Status, 204);
}

// Each shared lock gets its own token, and any one of them permits a write. Two lists in one If
// header pass when either of them does.
TEST_F(HandlerTest, SharedLocksCoexist) {
  const std::string first = LockOf("/a.txt", "0", true);
  const std::string second = LockOf("/a.txt", "0", true);
  EXPECT_NE(first, second);
  EXPECT_EQ(Call("PUT", "/a.txt", {}, "x").Status, 423);
  EXPECT_EQ(Call("PUT", "/a.txt", {{"If", "(<" + first + ">)"}}, "x").Status, 204) << "each holder may write";
  EXPECT_EQ(Call("PUT", "/a.txt", {{"If", "(<" + second + ">)"}}, "y").Status, 204);
  EXPECT_EQ(Call("PUT", "/a.txt", {{"If", "(<" + first + ">) (<" + second + ">)"}}, "x").Status, 204);
  EXPECT_EQ(Call("PROPPATCH", "/a.txt", {{"If", "(<" + second + ">)"}},
                 R"(<D:propertyupdate xmlns:D="DAV:"><D:set><D:prop><Z:a xmlns:Z="urn:z">1</Z:a></D:prop></D:set>)"
                 R"(</D:propertyupdate>)")
                .Status,
            207);
  // Deleting with only the first token is enough, and deletion drops every lock on the file,
  // including the one held through the second token.
  EXPECT_EQ(Call("DELETE", "/a.txt", {{"If", "(<" + first + ">)"}}).Status, 204);
  EXPECT_FALSE(locks_->Lookup(second)) << "the file's locks go with it";
}

// Deleting a folder that holds a locked member needs that member's token, given in a list tagged
// with the member's path.
TEST_F(HandlerTest, DeleteReleasesTheLocksInside) {
  const std::string token = LockOf("/dir/b.txt");
  EXPECT_EQ(Call("DELETE", "/dir/").Status, 423);
  EXPECT_EQ(Call("DELETE", "/dir/", {{"If", "</dir/b.txt> (<" + token + ">)"}}).Status, 204);
  EXPECT_FALSE(locks_->Lookup(token));
}

// This handler is built with a /dav/ prefix and gets requests sent without a Host header. "/davx/"
// does not count as being under "/dav/", and an unprefixed path is not found. "/dav" without its
// slash maps to the root, and the hrefs in responses carry the prefix.
TEST_F(HandlerTest, PrefixMapsUrlsOntoTheRoot) {
  Handler prefixed(fs_, locks_, HandlerOptions{.Prefix = "/dav/"});
  Request request;
  request.Method = "GET";
  request.Target = "/dav/a.txt";
  EXPECT_EQ(prefixed.Serve(request).Body, "hello world");
  request.Target = "/davx/a.txt";
  EXPECT_EQ(prefixed.Serve(request).Status, 404);
  request.Target = "/a.txt";
  EXPECT_EQ(prefixed.Serve(request).Status, 404);
  request.Method = "PROPFIND";
  request.Target = "/dav";
  request.Headers = {{"Depth", "1"}};
  const Response res = prefixed.Serve(request);
  EXPECT_NE(res.Body.find("<D:href>/dav/dir/</D:href>"), std::string::npos) << res.Body;
}

// Eight threads each rewrite their own file 50 times while listing the shared folder. Each GET
// must return that thread's latest write, so a write may not be lost or mixed up with another
// thread's.
TEST_F(HandlerTest, ConcurrentRequestsKeepTheTreeConsistent) {
  std::vector<std::thread> workers;
  for (int w = 0; w < 8; ++w) {
    workers.emplace_back([this, w] {
      const std::string path = "/dir/w" + std::to_string(w) + ".txt";
      for (int i = 0; i < 50; ++i) {
        EXPECT_LT(Call("PUT", path, {}, std::to_string(i)).Status, 300);
        EXPECT_EQ(Call("PROPFIND", "/dir/", {{"Depth", "1"}}).Status, 207);
        EXPECT_EQ(Call("GET", path).Body, std::to_string(i));
      }
    });
  }
  for (auto& worker : workers) worker.join();
}

// A PROPFIND body asking for `count` unknown properties whose names take `nameBytes` each.
std::string PropfindOfUnknown(int count, std::size_t nameBytes) {
  // The Z prefix is bound to urn:z, so each property's name is counted as the namespace plus its
  // local part.
  std::string body = R"(<D:propfind xmlns:D="DAV:" xmlns:Z="urn:z"><D:prop>)";
  for (int i = 0; i < count; ++i) {
    std::string local = "p" + std::to_string(i);
    // The local part is padded with 'x' so that namespace and local part together take nameBytes.
    // For example, nameBytes 10 leaves 5 bytes for the local part, so "p0" becomes "p0xxx".
    // nameBytes must be at least the 5 bytes of "urn:z".
    local.resize(nameBytes - std::string_view("urn:z").size(), 'x');
    body += "<Z:" + local + "/>";
  }
  return body + "</D:prop></D:propfind>";
}

// This handler allows 4 MiB (4194304 bytes) for PUT content but only 128 KiB (131072 bytes) for
// XML bodies. So the same 200 KiB payload is stored by PUT (201) but refused in a PROPPATCH (413).
TEST_F(HandlerTest, RequestsAskingForTooMuchAreRefusedWith413) {
  Handler roomy{fs_, locks_, HandlerOptions{.MaxBodyBytes = 4u << 20, .MaxXmlBodyBytes = 128u << 10}};
  // The lambda calls Serve on the roomy handler directly, so these requests carry no Host header.
  const auto serve = [&](std::string method, std::string target, std::string body) {
    Request request;
    request.Method = std::move(method);
    request.Target = std::move(target);
    request.Body = std::move(body);
    return roomy.Serve(request);
  };
  // A PUT carries file content up to its own limit; other bodies are XML documents with a smaller one.
  EXPECT_EQ(serve("PUT", "/big.txt", std::string(200u << 10, 'x')).Status, 201);
  const std::string setValue = R"(<D:propertyupdate xmlns:D="DAV:"><D:set><D:prop><Z:v xmlns:Z="urn:z">)";
  EXPECT_EQ(serve("PROPPATCH", "/a.txt",
                  setValue + std::string(200u << 10, 'x') + "</Z:v></D:prop></D:set></D:propertyupdate>")
                .Status,
            413);
  // More properties than one request may name, in a body well within the size limit.
  const Response many = serve("PROPFIND", "/", PropfindOfUnknown(int(kMaxPropertiesPerRequest) + 1, 10));
  // The body is far below the XML cap, so this 413 comes from the property count alone, as the
  // message checked next confirms.
  EXPECT_EQ(many.Status, 413) << many.Body;
  EXPECT_NE(many.Body.find("properties in one request"), std::string::npos) << many.Body;
  // A value too large for one resource's properties.
  const Response large = serve("PROPPATCH", "/a.txt",
                               setValue + std::string(70u << 10, 'x') + "</Z:v></D:prop></D:set></D:propertyupdate>");
  // At 70 KiB the body is still within the 128 KiB XML cap, so the refusal comes from a limit on
  // one resource's properties.
  EXPECT_EQ(large.Status, 413) << large.Body;
  // A lock owner longer than is kept.
  const Response owner =
      serve("LOCK", "/a.txt",
            R"(<D:lockinfo xmlns:D="DAV:"><D:lockscope><D:shared/></D:lockscope><D:locktype><D:write/>)"
            R"(</D:locktype><D:owner>)" +
                std::string(2000, 'o') + "</D:owner></D:lockinfo>");
  EXPECT_EQ(owner.Status, 413) << owner.Body;
  // The refused LOCK must leave no lock behind on /a.txt.
  EXPECT_TRUE(locks_->Covering("/a.txt").empty());
}

TEST_F(HandlerTest, APropfindAnswerStaysSmallWhateverItAsksFor) {
  // Sixteen files plus the folder make 17 resources in the Depth 1 answer.
  for (int i = 0; i < 16; ++i) Put("/dir/f" + std::to_string(i) + ".csv", "a,b\n1,2\n");
  // The most a request may ask for: every name comes back once per resource, 17 times here.
  const int most = int(kMaxPropertiesPerRequest);
  // Names are sized so that, taken together, they reach the limit on property name bytes as well
  // as the limit on their count.
  const std::string body = PropfindOfUnknown(most, kMaxPropertyNameBytes / kMaxPropertiesPerRequest);
  // This handler has default options instead of the fixture's 1024-byte cap, which this body would
  // exceed.
  Handler roomy{fs_, locks_};
  Request request;
  request.Method = "PROPFIND";
  request.Target = "/dir/";
  request.Headers = {{"Depth", "1"}};
  request.Body = body;
  const Response res = roomy.Serve(request);
  ASSERT_EQ(res.Status, 207) << res.Body.substr(0, 300);
  EXPECT_LT(res.Body.size(), 1u << 20);
  // Dead properties filled to the limit on every file come back within the total room for them.
  const std::string value(30u << 10, 'v');
  for (int i = 0; i < 16; ++i) {
    request.Method = "PROPPATCH";
    request.Target = "/dir/f" + std::to_string(i) + ".csv";
    request.Headers = {};
    request.Body = R"(<D:propertyupdate xmlns:D="DAV:"><D:set><D:prop><Z:v xmlns:Z="urn:z">)" + value +
                   "</Z:v></D:prop></D:set></D:propertyupdate>";
    const int status = roomy.Serve(request).Status;
    // 413 is accepted too, because a limit on all stored properties may refuse some of these
    // writes. What matters is the size of the answer afterwards.
    EXPECT_TRUE(status == 207 || status == 413) << status;
  }
  request.Method = "PROPFIND";
  request.Target = "/dir/";
  request.Headers = {{"Depth", "1"}};
  request.Body = kPropfindAll;
  const Response all = roomy.Serve(request);
  ASSERT_EQ(all.Status, 207);
  EXPECT_LT(all.Body.size(), 2u << 20);
}

// Both refusals below wrap ErrNotExist, yet the handler must tell "cannot be created here" apart
// from a missing parent folder through the response body.
TEST_F(HandlerTest, PutCopyOrMoveToANameTheFileSystemCannotMakeSaysSo) {
  // A file system that makes no new files, as the bridge does for names that are no table file.
  class NoNewFiles : public MemFS {
   public:
    core::Result<std::unique_ptr<File>> OpenFile(std::string_view name, int flags, std::uint32_t perm) override {
      // Only creation of a name that does not exist fails. Opening an existing name, even with
      // O_CREAT, goes through as usual.
      if ((flags & O_CREAT) != 0 && !Stat(name)) return core::Fail(core::Errorf("open %s: %w", name, ErrNotExist()));
      return MemFS::OpenFile(name, flags, perm);
    }
    core::Status Rename(std::string_view oldName, std::string_view newName) override {
      // Renaming onto an existing name still works, so only a MOVE to a new name is refused.
      if (!Stat(newName)) return core::Fail(core::Errorf("rename %s: %w", newName, ErrNotExist()));
      return MemFS::Rename(oldName, newName);
    }
  };
  auto fs = std::make_shared<NoNewFiles>();
  // Calling the base OpenFile bypasses the override, so the empty /a.txt can be created as the
  // source for COPY and MOVE.
  ASSERT_TRUE((*fs->MemFS::OpenFile("/a.txt", O_WRONLY | O_CREAT, 0644))->Close());
  Handler handler{fs, locks_};
  const struct {
    const char* method;
    const char* target;
    Headers headers;
  } cases[] = {
      {"PUT", "/notes.txt", {}},
      {"COPY", "/a.txt", {{"Destination", "/notes.txt"}}},
      {"MOVE", "/a.txt", {{"Destination", "/notes.txt"}}},
  };
  for (const auto& c : cases) {
    Request request;
    request.Method = c.method;
    request.Target = c.target;
    request.Headers = c.headers;
    // Only PUT carries content. COPY and MOVE send an empty body.
    request.Body = c.method == std::string_view("PUT") ? "x" : "";
    const Response res = handler.Serve(request);
    EXPECT_EQ(res.Status, 409) << c.method;
    EXPECT_EQ(res.Body, "no file of this name can be created in this folder") << c.method;
  }
  Request request;
  request.Method = "PUT";
  request.Target = "/nodir/notes.txt";
  request.Body = "x";
  EXPECT_EQ(handler.Serve(request).Body, "the parent folder does not exist");
}

// The first value that parses decides the result. "Infinite" counts as understood and gives no
// timeout, so the Second-5 after it is ignored. "Bogus" is skipped, and the unit name is matched
// without regard to case. A number too large to hold, a missing number and an empty header all
// give no timeout.
TEST(TimeoutHeaderTest, TakesTheFirstUnderstoodValue) {
  struct Case {
    const char* header;
    std::optional<std::chrono::seconds> want;
  };
  for (const Case& c :
       {Case{"Second-600", std::chrono::seconds(600)}, Case{"Infinite, Second-5", std::nullopt},
        Case{"Bogus, Second-5", std::chrono::seconds(5)}, Case{"second-7", std::chrono::seconds(7)},
        Case{"Second-99999999999999999999", std::nullopt}, Case{"Second-", std::nullopt}, Case{"", std::nullopt}}) {
    EXPECT_EQ(ParseTimeout(c.header), c.want) << c.header;
  }
}

// The status follows the kind of error wrapped inside, not the message text. An error built only
// from matching text maps to 500.
TEST(StatusOfErrorTest, MapsErrorKinds) {
  EXPECT_EQ(StatusOfError(core::Errorf("open x: %w", ErrNotExist())), 404);
  EXPECT_EQ(StatusOfError(ErrPermission()), 403);
  EXPECT_EQ(StatusOfError(ErrTooLarge()), 413);
  EXPECT_EQ(StatusOfError(ErrExist()), 405);
  // This error has its own message but carries ErrConflict as its kind, which is enough for 409.
  EXPECT_EQ(StatusOfError(core::Error("failed to parse csv: bad", ErrConflict())), 409);
  EXPECT_EQ(StatusOfError(core::Errorf("close x: %w", ErrBadGateway())), 502);
  EXPECT_EQ(StatusOfError(core::NewError("file does not exist")), 500) << "same text, other error";
}

}  // namespace
}  // namespace dz::webdav
