/*
 * Tests how the lock manager grants, refuses, expires and confirms locks, mostly through a fixture
 * whose clock moves only when a test adds to now_. Each test grants locks with Create, then checks
 * them with Lookup, Refresh, Unlock, Covering, RemoveTree or Confirm. Some tests build a second
 * manager with small MaxLocks, MaxLocksPerName or Reserved limits on the same clock. Errors are
 * matched by kind through Is(), and in a few places by their full text. A hold from Confirm keeps
 * new locks off what it claims until it goes out of scope.
 */
#include "webdav/lock_manager.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace dz::webdav {
namespace {

using std::chrono::seconds;

// The details of a lock without owner.
LockDetails On(std::string root, bool shared = false, bool zeroDepth = false) {
  return LockDetails{std::move(root), shared, zeroDepth, ""};
}

// A lock manager on a clock the test moves by hand.
class LockManagerTest : public testing::Test {
 protected:
  // The fake clock: the Now option returns this field, so adding to it ages every lock held by
  // locks_ and by any manager built here with the same lambda.
  LockManager::Clock::time_point now_ = LockManager::Clock::time_point() + std::chrono::hours(1);
  // A MaxTimeout of 3600 s is the cap that TimeoutsAreCapped expects, and the manager reads its
  // time through the captured this.
  LockManager locks_{LockManagerOptions{
      .MaxTimeout = seconds(3600), .Now = [this] { return now_; }, .HoldWait = std::chrono::milliseconds(20)}};

  // Asks for a 60 s timeout. A refusal records a failure without stopping the test and yields an
  // empty token.
  std::string Grant(std::string root, bool shared = false, bool zeroDepth = false) {
    auto lock = locks_.Create(On(std::move(root), shared, zeroDepth), seconds(60));
    EXPECT_TRUE(lock) << lock.error().Text();
    return lock ? lock->Token : "";
  }
};

// Two lock requests on one manager, and whether the second is refused while the first is held.
struct ConflictCase {
  const char* name;
  LockDetails first;
  LockDetails second;
  bool conflict;
};

class LockConflictTest : public LockManagerTest, public testing::WithParamInterface<ConflictCase> {};

// Neither request asks for a timeout. The second must fail exactly when conflict is set, and a
// refusal must be of kind locked.
TEST_P(LockConflictTest, GrantsOrRefuses) {
  const ConflictCase& c = GetParam();
  ASSERT_TRUE(locks_.Create(c.first, std::nullopt));
  auto second = locks_.Create(c.second, std::nullopt);
  EXPECT_EQ(!second, c.conflict);
  if (!second) {
    EXPECT_TRUE(second.error().Is(ErrLocked()));
  }
}

// Depth decides the folder cases: a deep lock on /d clashes with /d/x in either order, while a
// zero-depth one does not. /d-x shares the prefix of /d but is a sibling, not a member.
INSTANTIATE_TEST_SUITE_P(
    Locks, LockConflictTest,
    testing::Values(ConflictCase{"ExclusiveTwice", On("/a"), On("/a"), true},
                    ConflictCase{"SharedTwice", On("/a", true), On("/a", true), false},
                    ConflictCase{"SharedThenExclusive", On("/a", true), On("/a"), true},
                    ConflictCase{"DeepFolderThenMember", On("/d"), On("/d/x"), true},
                    ConflictCase{"MemberThenDeepFolder", On("/d/x"), On("/d"), true},
                    ConflictCase{"ShallowFolderThenMember", On("/d", false, true), On("/d/x"), false},
                    ConflictCase{"MemberThenShallowFolder", On("/d/x"), On("/d", false, true), false},
                    ConflictCase{"Siblings", On("/d"), On("/d-x"), false},
                    ConflictCase{"RootCoversAll", On("/"), On("/z/y"), true}),
    [](const testing::TestParamInfo<ConflictCase>& info) { return std::string(info.param.name); });

// The expected length is the 9 characters of urn:uuid: plus 36 for the UUID, 45 in all. Twenty
// grants on distinct paths must give twenty distinct tokens.
TEST_F(LockManagerTest, TokensAreRandomUuidUrns) {
  std::set<std::string> tokens;
  for (int i = 0; i < 20; ++i) {
    const std::string token = Grant("/f" + std::to_string(i));
    EXPECT_TRUE(token.starts_with("urn:uuid:")) << token;
    EXPECT_EQ(token.size(), 45u);
    tokens.insert(token);
  }
  EXPECT_EQ(tokens.size(), 20u);
}

// Asked and granted timeouts: 60 s is kept, and 36000 s is cut to the 3600 s cap. No timeout and a
// zero timeout both get the full 3600 s. Remaining equals Timeout because the clock has not moved.
TEST_F(LockManagerTest, TimeoutsAreCapped) {
  struct Case {
    std::optional<seconds> asked;
    seconds granted;
  };
  int n = 0;
  for (const Case& c : {Case{seconds(60), seconds(60)}, Case{seconds(36000), seconds(3600)},
                        Case{std::nullopt, seconds(3600)}, Case{seconds(0), seconds(3600)}}) {
    // Each case locks its own path, so earlier grants cause no conflict.
    auto lock = locks_.Create(On("/t" + std::to_string(n++)), c.asked);
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->Timeout, c.granted);
    EXPECT_EQ(lock->Remaining, c.granted);
  }
}

// Trace: a lock granted for 60 s has 10 s left after 50 s. Refreshing it for 30 s sets Remaining
// to 30 s from now, not 10 + 30. Thirty seconds later it has expired, so Lookup and Refresh no
// longer find it and it no longer conflicts.
TEST_F(LockManagerTest, LocksExpireAndRefreshRestartsTheTimeout) {
  const std::string token = Grant("/a");
  now_ += seconds(50);
  ASSERT_EQ(locks_.Lookup(token)->Remaining, seconds(10));
  auto refreshed = locks_.Refresh(token, seconds(30));
  ASSERT_TRUE(refreshed);
  EXPECT_EQ(refreshed->Remaining, seconds(30));
  now_ += seconds(30);
  EXPECT_FALSE(locks_.Lookup(token));
  EXPECT_TRUE(locks_.Refresh(token, std::nullopt).error().Is(ErrNoSuchLock()));
  EXPECT_TRUE(locks_.Create(On("/a"), std::nullopt)) << "an expired lock no longer conflicts";
}

// With MaxLocks 3, three shared locks on one path fill the manager, so a lock on an unrelated path
// is refused with kind locked.
TEST_F(LockManagerTest, GrantsNoMoreThanTheMostLocksAtOnce) {
  LockManager few{LockManagerOptions{.Now = [this] { return now_; }, .MaxLocks = 3}};
  std::vector<std::string> tokens;
  for (int i = 0; i < 3; ++i) tokens.push_back(few.Create(On("/shared", true), seconds(60))->Token);
  auto fourth = few.Create(On("/other"), seconds(60));
  ASSERT_FALSE(fourth);
  EXPECT_TRUE(fourth.error().Is(ErrLocked())) << fourth.error().Text();
  // Room comes back when a lock is released or expires.
  ASSERT_TRUE(few.Unlock(tokens[0]));
  EXPECT_TRUE(few.Create(On("/other"), seconds(10)));
  // /other took the slot that was freed, so three locks are held again.
  EXPECT_FALSE(few.Create(On("/third"), seconds(10)));
  // After 61 s, the 60 s locks and the 10 s lock on /other have all run out.
  now_ += seconds(61);
  EXPECT_TRUE(few.Create(On("/third"), seconds(10)));
}

// Paths starting with /table are reserved and counted apart from the cap: three .tmp locks use up
// MaxLocks, yet two /table locks are still granted. The fourth .tmp lock stays refused.
TEST_F(LockManagerTest, LocksOnOtherNamesLeaveRoomForTheReservedOnes) {
  LockManager few{LockManagerOptions{.Now = [this] { return now_; },
                                     .MaxLocks = 3,
                                     .Reserved = [](std::string_view path) { return path.starts_with("/table"); }}};
  for (const char* name : {"/t1.tmp", "/t2.tmp", "/t3.tmp"}) ASSERT_TRUE(few.Create(On(name), seconds(60)));
  auto fourth = few.Create(On("/t4.tmp"), seconds(60));
  ASSERT_FALSE(fourth);
  // The full text is the held count followed by the kind's ": locked" suffix.
  EXPECT_EQ(fourth.error().Text(), "3 locks are held, no more are granted until one is released: locked");
  // The reserved names are locked whatever the other names hold, and take no room from them.
  EXPECT_TRUE(few.Create(On("/table1"), seconds(60)));
  EXPECT_TRUE(few.Create(On("/table2", true), seconds(60)));
  EXPECT_FALSE(few.Create(On("/t4.tmp"), seconds(60)));
}

// MaxLocksPerName 2 applies to a reserved name and to an ordinary one alike. A third shared lock
// on the same path is refused with a text that names the path.
TEST_F(LockManagerTest, EachNameHoldsOnlySoManyLocks) {
  LockManager few{LockManagerOptions{.Now = [this] { return now_; },
                                     .MaxLocksPerName = 2,
                                     .Reserved = [](std::string_view path) { return path == "/table"; }}};
  for (const char* name : {"/table", "/other"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(few.Create(On(name, true), seconds(60)));
    ASSERT_TRUE(few.Create(On(name, true), seconds(60)));
    auto third = few.Create(On(name, true), seconds(60));
    ASSERT_FALSE(third);
    EXPECT_TRUE(third.error().Is(ErrLocked()));
    EXPECT_EQ(third.error().Text(),
              std::string("2 locks are held on ") + name + ", no more are granted until one is released: locked");
  }
  // Once the 60 s locks expire, they no longer count against the name.
  now_ += seconds(61);
  EXPECT_TRUE(few.Create(On("/table", true), seconds(60))) << "expired locks make room";
}

// A second Unlock of the same token fails with kind no such lock, and nothing covers the path
// afterwards.
TEST_F(LockManagerTest, UnlockRemovesOnlyKnownLocks) {
  const std::string token = Grant("/a");
  EXPECT_TRUE(locks_.Unlock(token));
  EXPECT_TRUE(locks_.Unlock(token).error().Is(ErrNoSuchLock()));
  EXPECT_TRUE(locks_.Covering("/a").empty());
}

// Covering returns the locks on the path itself plus deep locks on any ancestor. /d covers /d/x/y,
// the zero-depth /s covers only /s, and the lock on /d2/f does not cover its parent /d2.
TEST_F(LockManagerTest, CoveringFindsLocksOnTheResourceAndDeepLocksAbove) {
  const std::string deep = Grant("/d");
  const std::string shallow = Grant("/s", false, true);
  const std::string file = Grant("/d2/f");
  EXPECT_EQ(locks_.Covering("/d/x/y").size(), 1u);
  EXPECT_EQ(locks_.Covering("/s").size(), 1u);
  EXPECT_TRUE(locks_.Covering("/s/x").empty());
  EXPECT_TRUE(locks_.Covering("/d2").empty());
  // RemoveTree drops the locks at /d2 and below and leaves the lock on /d.
  locks_.RemoveTree("/d2");
  EXPECT_FALSE(locks_.Lookup(file));
  EXPECT_TRUE(locks_.Lookup(deep));
}

// Confirm needs the token of every lock that the claimed paths touch. A claim whose flag is true
// also reaches the path's members. For example, /dir/other needs no token, because the zero-depth
// /dir lock stops at /dir itself. Claiming /dir needs the shallow token, /dir/m needs the member's
// token, and a tree claim on /dir needs both.
TEST_F(LockManagerTest, ConfirmWantsTheTokenOfEveryLockTouched) {
  const std::string shallow = Grant("/dir", false, true);
  const std::string member = Grant("/dir/m");
  struct Case {
    std::vector<LockClaim> claims;
    std::vector<std::string> tokens;
    bool ok;
  };
  for (const Case& c : {
           Case{{LockClaim{"/dir/other", false}}, {}, true},
           Case{{LockClaim{"/dir/other", false}, LockClaim{"/dir", false}}, {}, false},
           Case{{LockClaim{"/dir/other", false}, LockClaim{"/dir", false}}, {shallow}, true},
           Case{{LockClaim{"/dir/m", false}}, {shallow}, false},
           Case{{LockClaim{"/dir/m", false}}, {member}, true},
           Case{{LockClaim{"/dir", true}}, {shallow}, false},
           Case{{LockClaim{"/dir", true}}, {shallow, member}, true},
           Case{{LockClaim{"/elsewhere", true}}, {}, true},
       }) {
    // The hold is local to the loop body, so it is released before the next case runs.
    auto hold = locks_.Confirm(c.claims, c.tokens);
    EXPECT_EQ(bool(hold), c.ok) << c.claims.front().Path << " with " << c.tokens.size() << " tokens";
  }
}

// Each holder of a shared lock may change what its lock covers: the token of one shared lock over
// every changed resource is enough, one that covers less than the others is not.
TEST_F(LockManagerTest, ConfirmTakesTheTokenOfOneSharedLockOverEachChange) {
  // first and second are two shared zero-depth locks on the same file. deep covers /d and
  // everything below it. member and folder are zero-depth locks beneath /d.
  const std::string first = Grant("/f", true, true);
  const std::string second = Grant("/f", true, true);
  const std::string deep = Grant("/d", true);
  const std::string member = Grant("/d/m", true, true);
  const std::string folder = Grant("/d/s", true, true);
  struct Case {
    const char* name;
    LockClaim claim;
    std::vector<std::string> tokens;
    bool ok;
  };
  for (const Case& c : {
           Case{"no token", {"/f", false}, {}, false},
           Case{"the first holder's", {"/f", false}, {first}, true},
           Case{"the second holder's", {"/f", false}, {second}, true},
           Case{"a lock elsewhere", {"/f", false}, {deep}, false},
           Case{"a member's own lock", {"/d/m", false}, {member}, true},
           Case{"the folder's deep lock on a member", {"/d/m", false}, {deep}, true},
           Case{"a member's lock on another member", {"/d/x", false}, {member}, false},
           Case{"the deep lock on the whole folder", {"/d", true}, {deep}, true},
           Case{"a member's lock on the whole folder", {"/d", true}, {member}, false},
           Case{"a shallow lock on the subfolder alone", {"/d/s", false}, {folder}, true},
           Case{"a shallow lock on the subfolder's tree", {"/d/s", true}, {folder}, false},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bool(locks_.Confirm(std::vector<LockClaim>{c.claim}, c.tokens)), c.ok);
  }
}

// With no locks present, Confirm succeeds and returns a hold on /busy's tree. While the hold
// lives, Create refuses a lock beneath /busy but grants one elsewhere. When the block closes, the
// hold is released and the same Create succeeds.
TEST_F(LockManagerTest, AHoldKeepsNewLocksOffTheResourceUntilReleased) {
  {
    auto hold = locks_.Confirm(std::vector<LockClaim>{LockClaim{"/busy", true}}, {});
    ASSERT_TRUE(hold);
    auto refused = locks_.Create(On("/busy/x"), std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().Is(ErrLocked()));
    EXPECT_TRUE(locks_.Create(On("/idle"), std::nullopt));
  }
  EXPECT_TRUE(locks_.Create(On("/busy/x"), std::nullopt));
}

}  // namespace
}  // namespace dz::webdav
