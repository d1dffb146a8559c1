#include "webdav/kept_versions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dz::webdav {
namespace {

const ClientIdentity kOffice{"127.0.0.1", "office"};
const ClientIdentity kOther{"127.0.0.1", "other"};

// Versions whose bytes are their hashes, on a clock that moves only when told.
class Versions {
 public:
  // Keeps the version `hash` as the newest, carrying `token` (named by it with `names`).
  void Keep(const std::string& hash, const std::string& token = "", bool names = false) {
    kept_.Keep(std::make_shared<const std::string>(hash), hash, now_, nullptr, VersionToken{token, names});
  }
  // Advances the clock by `seconds`.
  void Advance(int seconds) { now_ = now_.Add(std::chrono::seconds(seconds)); }
  // The bytes of a version, or "lost" for none.
  static std::string BytesOf(const std::optional<BaseVersion>& version) {
    return version ? *version->Bytes : std::string("lost");
  }
  // The bytes of versions, separated by spaces, or "lost" for none.
  static std::string BytesOf(const std::vector<BaseVersion>& versions) {
    std::string bytes;
    for (const BaseVersion& version : versions) bytes += (bytes.empty() ? "" : " ") + *version.Bytes;
    return bytes.empty() ? "lost" : bytes;
  }
  // The copy `client` holds.
  std::string Held(const ClientIdentity& client = kOffice) const {
    const auto holding = kept_.HeldBy(client);
    return holding ? BytesOf(holding->Version) : "unknown";
  }

  KeptVersions kept_{"csv"};
  core::Time now_ = core::Time::Unix(1'800'000'000, 0);
};

// One step a client takes: a read (with an If-None-Match list) or a save of the newest version,
// a lock, or another version made by someone else; each a second after the one before, or 11 more
// for a wait (the user edits).
struct Step {
  enum Kind { Read, Save, Lock, Unlock, Other, Wait } kind;
  std::string text = {};
};

TEST(KeptVersionsTest, UnderALockTheCopyIsTheDocumentTheClientOpened) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string held;
  };
  const std::vector<Case> cases = {
      {"read, then lock: a read before a store is not loaded",
       {{Step::Other, "a"}, {Step::Read}, {Step::Lock}, {Step::Wait}, {Step::Other, "b"}, {Step::Read}},
       "a"},
      {"a save by another between the read and the lock",
       {{Step::Other, "a"}, {Step::Read}, {Step::Other, "b"}, {Step::Lock}, {Step::Wait}, {Step::Read}},
       "a"},
      {"read, then lock and read at once: the read after the lock is loaded",
       {{Step::Other, "a"},
        {Step::Read},
        {Step::Other, "b"},
        {Step::Lock},
        {Step::Read},
        {Step::Other, "c"},
        {Step::Read},
        {Step::Wait},
        {Step::Read}},
       "b"},
      {"a read long before the lock: the first read after it",
       {{Step::Other, "a"},
        {Step::Read},
        {Step::Wait},
        {Step::Lock},
        {Step::Other, "b"},
        {Step::Read},
        {Step::Other, "c"},
        {Step::Read}},
       "b"},
      {"a read under an earlier lock belongs to a closed document",
       {{Step::Lock},
        {Step::Other, "a"},
        {Step::Read},
        {Step::Unlock},
        {Step::Other, "b"},
        {Step::Lock},
        {Step::Read},
        {Step::Other, "c"},
        {Step::Read}},
       "b"},
      {"its own save before the lock",
       {{Step::Other, "a"}, {Step::Read}, {Step::Save, "s"}, {Step::Lock}, {Step::Other, "b"}, {Step::Read}},
       "b"},
      {"its save under the lock",
       {{Step::Lock}, {Step::Other, "a"}, {Step::Read}, {Step::Save, "s"}, {Step::Other, "b"}, {Step::Read}},
       "s"},
      {"a read conditional on its copy",
       {{Step::Other, "a"}, {Step::Read}, {Step::Lock}, {Step::Wait}, {Step::Other, "b"}, {Step::Read, "\"a\""}},
       "b"},
      {"a read conditional on another copy",
       {{Step::Other, "a"}, {Step::Read}, {Step::Lock}, {Step::Wait}, {Step::Other, "b"}, {Step::Read, "\"x\", *"}},
       "a"},
      {"without a lock every read", {{Step::Other, "a"}, {Step::Read}, {Step::Other, "b"}, {Step::Read}}, "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Versions v;
    bool locking = false;
    std::string newest;
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::Read:
          v.kept_.Served(kOffice, newest, step.text, locking, v.now_);
          break;
        case Step::Save:
          v.Keep(newest = step.text);
          v.kept_.Saved(kOffice, newest, locking, v.now_);
          break;
        case Step::Lock:
          locking = true;
          v.kept_.Pin(std::vector{kOffice});
          v.kept_.Locked(kOffice, v.now_);
          break;
        case Step::Unlock:
          locking = false;
          v.kept_.Pin({});
          break;
        case Step::Other:
          v.Keep(newest = step.text);
          break;
        case Step::Wait:
          v.Advance(11);
          break;
      }
      v.Advance(1);
    }
    EXPECT_EQ(v.Held(), c.held);
  }
}

TEST(KeptVersionsTest, AWorkbookIsComparedWithTheVersionItsTokenNames) {
  Versions v;
  v.Keep("a", "T1", true);
  v.Keep("b", "T2", true);
  v.kept_.Served(kOffice, "b", "", false, v.now_);
  // The version the token names, whichever the client read last.
  EXPECT_EQ(Versions::BytesOf(v.kept_.Tokened(kOffice, "T1")), "a");
  EXPECT_EQ(Versions::BytesOf(v.kept_.Tokened(kOther, "T1")), "a");
  EXPECT_EQ(Versions::BytesOf(v.kept_.Tokened(kOffice, "T9")), "lost");
  // Its save made from that version carries the token: that save is the base of the next one,
  // also after the client read another version, and for a client that read those bytes.
  v.Keep("s", "T1");
  v.kept_.Saved(kOffice, "s", true, v.now_);
  EXPECT_EQ(Versions::BytesOf(v.kept_.Tokened(kOffice, "T1")), "s");
  // A client that holds neither may have been made from either, as others read the saved bytes.
  EXPECT_EQ(Versions::BytesOf(v.kept_.Tokened(kOther, "T1")), "s a");
  v.Keep("c", "T3", true);
  v.kept_.Served(kOffice, "c", "", false, v.now_);
  EXPECT_EQ(Versions::BytesOf(v.kept_.Tokened(kOffice, "T1")), "s");
  EXPECT_EQ(Versions::BytesOf(v.kept_.Tokened(kOffice, "T3")), "c");
  v.kept_.Served(kOther, "s", "", false, v.now_);
  EXPECT_EQ(Versions::BytesOf(v.kept_.Tokened(kOther, "T1")), "s");
  // Bytes equal to a version serve wrote keep the token that names them.
  v.Keep("b", "T2");
  EXPECT_EQ(Versions::BytesOf(v.kept_.Tokened(kOther, "T2")), "b");
  // A version no longer kept is lost.
  v.Advance(3600);
  v.kept_.Pin({});
  v.kept_.Prune(v.now_.Add(-std::chrono::seconds(60)), 32);
  EXPECT_EQ(Versions::BytesOf(v.kept_.Tokened(kOffice, "T1")), "lost");
  EXPECT_EQ(Versions::BytesOf(v.kept_.Tokened(kOther, "T3")), "lost");
  EXPECT_EQ(Versions::BytesOf(v.kept_.Tokened(kOther, "T2")), "b");
}

TEST(KeptVersionsTest, ATokenNamesEveryKeptVersionThatCarriesIt) {
  Versions v;
  v.Keep("a", "T1", true);
  v.kept_.Served(kOffice, "a", "", false, v.now_);
  v.Keep("s", "T1");
  v.kept_.Saved(kOffice, "s", true, v.now_);
  v.Keep("b", "T2", true);
  v.kept_.Served(kOther, "b", "", false, v.now_);
  EXPECT_EQ(Versions::BytesOf(v.kept_.Tokened(kOther, "T1")), "s a");
  EXPECT_EQ(Versions::BytesOf(v.kept_.Tokened({"10.0.0.9", "browser"}, "T1")), "s a");
  // Without the version the token names, the saved bytes do not stand in for it; the saver's own
  // save is still its base.
  v.kept_.Pin(std::vector{kOffice});
  v.Advance(3600);
  v.kept_.Prune(v.now_.Add(-std::chrono::seconds(60)), 32);
  EXPECT_EQ(Versions::BytesOf(v.kept_.Tokened(kOther, "T1")), "lost");
  EXPECT_EQ(Versions::BytesOf(v.kept_.Tokened(kOffice, "T1")), "s");
}

TEST(KeptVersionsTest, ClientsAreForgottenByTimeNotByATeamsCount) {
  Versions v;
  v.Keep("a");
  v.kept_.Served(kOffice, "a", "", false, v.now_);
  for (int n = 0; n < 1000; ++n) v.kept_.Served({"10.0.0.1", "reader " + std::to_string(n)}, "a", "", false, v.now_);
  // A User-Agent as long as a request header may be costs a client no more.
  v.kept_.Served({"10.0.0.2", std::string(60'000, 'x')}, "a", "", false, v.now_);
  EXPECT_EQ(v.Held(), "a");
  EXPECT_EQ(v.Held({"10.0.0.2", std::string(60'000, 'x')}), "a");
  // Forgotten after the hour, it is still known to have held a copy, whose version is gone, for a
  // day more.
  v.Advance(3601);
  v.kept_.Prune(v.now_.Add(-std::chrono::hours(1)), 32);
  EXPECT_EQ(v.Held(), "lost");
  v.Advance(24 * 3600);
  v.kept_.Prune(v.now_.Add(-std::chrono::hours(1)), 32);
  EXPECT_EQ(v.Held(), "unknown");
}

}  // namespace
}  // namespace dz::webdav
