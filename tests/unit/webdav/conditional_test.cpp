/*
 * Checks the conditional-request helpers against tables of cases. These cover entity-tag list
 * matching, picking one byte range for a 10-byte resource, and the order in which the four
 * conditional headers decide an outcome. It also checks HTTP date formatting and strict parsing,
 * how entity tags come from a content hash or from size and time, and content types chosen by
 * extension. Each case streams its input on failure, so a failing row can be found.
 */
#include "webdav/conditional.h"

#include <gtest/gtest.h>

#include "webdav/http_meta.h"

namespace dz::webdav {
namespace {

TEST(ConditionalTest, MatchesEntityTagLists) {
  struct Case {
    const char* list;
    const char* etag;
    // weak switches on weak comparison: "W/\"a\"" matches "\"a\"" only when weak is true, as the
    // fourth and fifth cases show. An empty list matches nothing, even weakly.
    bool weak, want;
  };
  for (const Case& c :
       {Case{"*", "\"a\"", false, true}, Case{"\"a\"", "\"a\"", false, true},
        Case{"\"x\", \"a\"", "\"a\"", false, true}, Case{"W/\"a\"", "\"a\"", false, false},
        Case{"W/\"a\"", "\"a\"", true, true}, Case{"\"b\"", "\"a\"", true, false}, Case{"", "\"a\"", true, false}}) {
    EXPECT_EQ(ETagListMatches(c.list, c.etag, c.weak), c.want) << c.list << " " << c.weak;
  }
}

TEST(ConditionalTest, SelectsOneRange) {
  struct Case {
    const char* header;
    bool partial, unsatisfiable;
    // Offset and Length are compared only when the selection is partial.
    std::int64_t offset, length;
  };
  // Traced with size 10: "bytes=-3" takes the last three bytes, so the offset is 10-3=7 and the
  // length 3. "bytes=-30" is clamped to the whole resource (0, 10). "bytes=8-100" ends at byte 9,
  // giving length 2. "bytes=10-" starts at the size and "bytes=-0" asks for nothing, so both are
  // unsatisfiable. A reversed range, several ranges, another unit, a non-digit and an overflowing
  // start are ignored: they are neither partial nor unsatisfiable.
  for (const Case& c :
       {Case{"bytes=0-4", true, false, 0, 5}, Case{"bytes=5-", true, false, 5, 5}, Case{"bytes=-3", true, false, 7, 3},
        Case{"bytes=-30", true, false, 0, 10}, Case{"bytes=8-100", true, false, 8, 2},
        Case{"bytes=10-", false, true, 0, 0}, Case{"bytes=-0", false, true, 0, 0},
        Case{"bytes=4-2", false, false, 0, 0}, Case{"bytes=0-1,4-5", false, false, 0, 0},
        Case{"items=0-1", false, false, 0, 0}, Case{"bytes=x-1", false, false, 0, 0},
        Case{"bytes=99999999999999999999-", false, false, 0, 0}}) {
    // The second argument is the resource size that suffix ranges and clamping work from.
    const RangeSelection r = SelectRange(c.header, 10);
    EXPECT_EQ(r.Partial, c.partial) << c.header;
    EXPECT_EQ(r.Unsatisfiable, c.unsatisfiable) << c.header;
    if (r.Partial) {
      EXPECT_EQ(r.Offset, c.offset) << c.header;
      EXPECT_EQ(r.Length, c.length) << c.header;
    }
  }
}

TEST(ConditionalTest, EvaluatesInTheStandardOrder) {
  FileInfo info;
  info.ModTime = core::Time::FromCivil(2024, 8, 4, 8, 0, 0, 500);
  // With a hash set, the entity tag is the quoted hash, so "\"h\"" is the tag that hits.
  info.ContentHash = "h";
  // HTTP dates have whole seconds: "same" names ModTime's second and "before" the second ahead of
  // it.
  const std::string same = "Sun, 04 Aug 2024 08:00:00 GMT";
  const std::string before = "Sun, 04 Aug 2024 07:59:59 GMT";
  struct Case {
    const char* name;
    // The braces fill, in order, If-Match, If-None-Match, If-Modified-Since and
    // If-Unmodified-Since.
    ConditionalHeaders headers;
    // exists passes info or nullopt. safe marks a read-only request: an If-None-Match hit gives
    // NotModified when safe and Failed when not, and If-Modified-Since is ignored when not safe.
    bool exists, safe;
    Precondition want;
  };
  for (const Case& c : {
           // The order shows in the pairs: a matching If-Match proceeds although "before" alone
           // fails. A missing If-None-Match entry proceeds although "same" alone would give
           // NotModified. "*" fails If-Match on a missing resource but passes If-None-Match.
           Case{"None", {}, true, true, Precondition::Proceed},
           Case{"IfMatchHit", {"\"h\""}, true, false, Precondition::Proceed},
           Case{"IfMatchMiss", {"\"x\""}, true, false, Precondition::Failed},
           Case{"IfMatchAnyMissing", {"*"}, false, false, Precondition::Failed},
           Case{"IfMatchBeatsUnmodified", {"\"h\"", {}, {}, before}, true, false, Precondition::Proceed},
           Case{"UnmodifiedSinceSameSecond", {{}, {}, {}, same}, true, false, Precondition::Proceed},
           Case{"UnmodifiedSinceBefore", {{}, {}, {}, before}, true, false, Precondition::Failed},
           Case{"NoneMatchHitSafe", {{}, "\"h\""}, true, true, Precondition::NotModified},
           Case{"NoneMatchHitUnsafe", {{}, "\"h\""}, true, false, Precondition::Failed},
           Case{"NoneMatchAnyMissing", {{}, "*"}, false, false, Precondition::Proceed},
           Case{"NoneMatchMissBeatsModifiedSince", {{}, "\"x\"", same}, true, true, Precondition::Proceed},
           Case{"ModifiedSinceSame", {{}, {}, same}, true, true, Precondition::NotModified},
           Case{"ModifiedSinceBefore", {{}, {}, before}, true, true, Precondition::Proceed},
           Case{"ModifiedSinceUnsafe", {{}, {}, same}, true, false, Precondition::Proceed},
       }) {
    EXPECT_EQ(EvaluatePreconditions(c.headers, c.exists ? std::optional(info) : std::nullopt, c.safe), c.want)
        << c.name;
  }
}

TEST(HttpMetaTest, ReadsAndWritesHttpDates) {
  const core::Time t = core::Time::FromCivil(2024, 8, 4, 8, 15, 30, 0);
  EXPECT_EQ(FormatHttpDate(t), "Sun, 04 Aug 2024 08:15:30 GMT");
  EXPECT_EQ(ParseHttpDate("Sun, 04 Aug 2024 08:15:30 GMT"), t);
  // Only the fixed form ending in GMT is read: the dashed two-digit-year form, another zone, an
  // unknown month, a non-digit day and hour 25 all fail.
  for (const char* bad :
       {"", "Sunday, 04-Aug-24 08:15:30 GMT", "Sun, 04 Aug 2024 08:15:30 UTC", "Sun, 04 Foo 2024 08:15:30 GMT",
        "Sun, 4x Aug 2024 08:15:30 GMT", "Sun, 04 Aug 2024 25:15:30 GMT"}) {
    EXPECT_FALSE(ParseHttpDate(bad)) << bad;
  }
}

TEST(HttpMetaTest, EntityTagsComeFromTheHashOrSizeAndTime) {
  FileInfo info;
  info.Size = 10;
  info.ModTime = core::Time::Unix(1000, 5);
  // Without a hash, only the quoting of the tag is checked, plus that a size change alters it.
  const std::string plain = EntityTag(info);
  EXPECT_TRUE(plain.starts_with('"') && plain.ends_with('"')) << plain;
  info.Size = 11;
  EXPECT_NE(EntityTag(info), plain);
  info.ContentHash = "abc";
  EXPECT_EQ(EntityTag(info), "\"abc\"");
  info.ModTime = core::Time::Unix(2000, 0);
  EXPECT_EQ(EntityTag(info), "\"abc\"") << "the hash alone decides";
}

TEST(HttpMetaTest, ContentTypeByExtension) {
  EXPECT_EQ(ContentTypeFor("/x/accounts.XLSX"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_EQ(ContentTypeFor("/tasks.csv"), "text/csv; charset=utf-8");
  // The extension is taken from the last segment only, so the dot in the folder "a.b" gives no
  // type, and case is ignored, as ".XLSX" shows.
  EXPECT_EQ(ContentTypeFor("/a.b/noext"), "application/octet-stream");
}

}  // namespace
}  // namespace dz::webdav
