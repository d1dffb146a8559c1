#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "webdav/file_system.h"

namespace dz::webdav {

// What a lock covers and how.
struct LockDetails {
  // The clean path of the locked resource.
  std::string Root;
  // A shared lock may coexist with other shared locks; an exclusive one with none.
  bool Shared = false;
  // A depth-0 lock covers the root only; otherwise it covers everything inside it too.
  bool ZeroDepth = false;
  // The owner element the client sent, as XML, echoed in lock discovery.
  std::string OwnerXML;
  // The client that took the lock.
  ClientIdentity Holder{};
};

// A granted lock.
struct ActiveLock {
  // The lock token, a "urn:uuid:" URI.
  std::string Token;
  // What the lock covers.
  LockDetails Details;
  // The time the lock lasts from its creation or last refresh.
  std::chrono::seconds Timeout{0};
  // The seconds left until it expires (rounded up).
  std::chrono::seconds Remaining{0};
};

// A resource a request is about to change: the path, and whether everything inside it changes too
// (deleting or replacing a folder).
struct LockClaim {
  // The clean path.
  std::string Path;
  // Whether the change reaches every resource inside the path.
  bool Subtree = false;
};

class LockManager;

// Whether a lock with these details covers `path`: its root, and with depth infinity everything
// inside the root.
bool LockCovers(const LockDetails& lock, std::string_view path);

// Keeps locks from being granted over resources a request is changing, until it is destroyed.
class LockHold {
 public:
  LockHold() = default;
  LockHold(LockHold&& other) noexcept;
  LockHold& operator=(LockHold&& other) noexcept;
  ~LockHold();

 private:
  friend class LockManager;
  LockHold(LockManager* manager, std::uint64_t id) : manager_(manager), id_(id) {}
  LockManager* manager_ = nullptr;
  std::uint64_t id_ = 0;
};

// The error kind of a resource that is locked by a lock whose token the request did not submit.
const core::Error& ErrLocked();
// The error kind of a lock token that names no active lock.
const core::Error& ErrNoSuchLock();

// Settings of a lock manager.
struct LockManagerOptions {
  // The longest timeout granted; longer and infinite requests get this one.
  std::chrono::seconds MaxTimeout{3600};
  // The clock the timeouts run on; tests replace it.
  std::function<std::chrono::steady_clock::time_point()> Now = [] { return std::chrono::steady_clock::now(); };
  // How long a lock request waits for changes in progress on its resources before it fails.
  std::chrono::milliseconds HoldWait{30000};
  // The most locks held at once on names that are not reserved; further lock requests on such
  // names fail until one is released or expires.
  std::size_t MaxLocks = 100;
  // The most locks held at once on one name (shared locks may be many).
  std::size_t MaxLocksPerName = 8;
  // The names (clean paths) whose locks do not count against MaxLocks, so that locks on other names
  // can never keep them from being locked; none when empty.
  std::function<bool(std::string_view path)> Reserved = {};
};

// Write locks held in memory: exclusive and shared, depth 0 or infinity, with timeouts that are
// capped and expire. Safe to use from several threads.
class LockManager {
 public:
  // The clock the timeouts run on.
  using Clock = std::chrono::steady_clock;

  // A manager without locks.
  explicit LockManager(LockManagerOptions options = {});

  // Grants a new lock with a fresh random token; fails with ErrLocked when it conflicts with a lock
  // that is held, when MaxLocksPerName locks are held on its name, or, for a name that is not
  // reserved, when MaxLocks locks are held on such names. `timeout` is capped; zero or none means
  // the cap.
  core::Result<ActiveLock> Create(LockDetails details, std::optional<std::chrono::seconds> timeout);
  // Restarts a lock's timeout; fails with ErrNoSuchLock for an unknown or expired token.
  core::Result<ActiveLock> Refresh(std::string_view token, std::optional<std::chrono::seconds> timeout);
  // Removes a lock; fails with ErrNoSuchLock for an unknown or expired token.
  core::Status Unlock(std::string_view token);
  // The active lock with this token.
  std::optional<ActiveLock> Lookup(std::string_view token);
  // The active locks that cover `path`: locks on it and depth-infinity locks on folders above it.
  std::vector<ActiveLock> Covering(std::string_view path);
  // Removes every lock on `path` and inside it (the resources are gone).
  void RemoveTree(std::string_view path);
  // Checks that every lock over the claimed resources has its token among `tokens` or, when shared,
  // another shared lock over the same resources does (each holder of a shared lock may write), and
  // keeps new locks off those resources while the returned hold lives; fails with ErrLocked (naming
  // the locked path) otherwise.
  core::Result<LockHold> Confirm(std::span<const LockClaim> claims, std::span<const std::string> tokens);

 private:
  friend class LockHold;
  struct Entry {
    LockDetails Details;
    std::chrono::seconds Timeout{0};
    Clock::time_point Expires;
  };
  void ExpireLocked(Clock::time_point now);
  std::chrono::seconds Capped(std::optional<std::chrono::seconds> timeout) const;
  ActiveLock ViewLocked(const std::string& token, const Entry& entry, Clock::time_point now) const;
  bool HeldLocked(const LockDetails& details) const;
  core::Status RoomLocked(const std::string& root) const;
  void Release(std::uint64_t id);

  const LockManagerOptions options_;
  std::mutex mu_;
  std::condition_variable released_;
  std::map<std::string, Entry, std::less<>> locks_;
  std::map<std::uint64_t, std::vector<LockClaim>> holds_;
  std::uint64_t nextHold_ = 1;
};

}  // namespace dz::webdav
