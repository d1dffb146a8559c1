/*
 * Checks the path helpers for resource names: cleaning, telling folder names by their form,
 * splitting and joining, containment by whole segments, and percent-decoding and encoding of URL
 * paths.
 */
#include "webdav/dav_path.h"

#include <gtest/gtest.h>

namespace dz::webdav {
namespace {

TEST(DavPathTest, CleansNames) {
  struct Case {
    const char* in;
    const char* want;
  };
  // A cleaned path always starts with "/" and never climbs above the root: "/../../x" gives "/x".
  // "..." is an ordinary name.
  for (const Case& c : {Case{"", "/"}, Case{"/", "/"}, Case{"a", "/a"}, Case{"/a/", "/a"}, Case{"//a//b", "/a/b"},
                        Case{"/a/./b", "/a/b"}, Case{"/a/../b", "/b"}, Case{"/../../x", "/x"}, Case{"/a/..", "/"},
                        Case{"/a/...", "/a/..."}}) {
    EXPECT_EQ(CleanPath(c.in), c.want) << c.in;
  }
}

TEST(DavPathTest, TellsFolderNamesByTheirForm) {
  struct Case {
    const char* path;
    bool folder;
  };
  // A path names a folder when it ends in "/", ".", or "..", whatever its extension; "..." and
  // ".x" are ordinary names.
  for (const Case& c :
       {Case{"/", true}, Case{"/a/", true}, Case{"/a.csv/", true}, Case{"/a.csv/.", true}, Case{"/a.csv/x/..", true},
        Case{"/a", false}, Case{"/a/b.csv", false}, Case{"/a/...", false}, Case{"/a/.x", false}}) {
    EXPECT_EQ(NamesFolder(c.path), c.folder) << c.path;
  }
}

TEST(DavPathTest, SplitsAndJoins) {
  EXPECT_EQ(ParentPath("/a/b"), "/a");
  EXPECT_EQ(ParentPath("/a"), "/");
  EXPECT_EQ(ParentPath("/"), "/");
  EXPECT_EQ(BaseName("/a/b"), "b");
  EXPECT_EQ(BaseName("/"), "");
  EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/", "b"), "/b");
  // JoinPath cleans its result, so ".." climbs out of "/a".
  EXPECT_EQ(JoinPath("/a", ".."), "/");
}

TEST(DavPathTest, KnowsWhatLiesWithin) {
  EXPECT_TRUE(IsWithin("/a", "/a"));
  EXPECT_TRUE(IsWithin("/a/b", "/a"));
  EXPECT_TRUE(IsWithin("/a", "/"));
  // Containment is by whole segments: "/ab" only shares a prefix with "/a".
  EXPECT_FALSE(IsWithin("/ab", "/a"));
  EXPECT_FALSE(IsWithin("/a", "/a/b"));
}

TEST(DavPathTest, DecodesAndEncodesUrlPaths) {
  // "%2F" becomes a slash and "+" stays a plus. A truncated escape, a non-hex digit and an encoded
  // NUL byte are refused.
  EXPECT_EQ(*DecodeUrlPath("/a%20b/%C3%A4+c%2F"), "/a b/\xC3\xA4+c/");
  EXPECT_FALSE(DecodeUrlPath("/a%2"));
  EXPECT_FALSE(DecodeUrlPath("/a%g0"));
  EXPECT_FALSE(DecodeUrlPath("/a%00b"));
  // Space, non-ASCII bytes and &<>#?% are escaped, while "/" and "." stay; the next line checks
  // that decoding undoes the encoding.
  EXPECT_EQ(EncodeUrlPath("/a b/\xC3\xA4&<>#?%.txt"), "/a%20b/%C3%A4%26%3C%3E%23%3F%25.txt");
  EXPECT_EQ(*DecodeUrlPath(EncodeUrlPath("/x y/%z")), "/x y/%z");
}

}  // namespace
}  // namespace dz::webdav
