/*
 * Keeps WebDAV write locks in memory in a map keyed by token and guarded by one mutex, alongside
 * "holds", which are the resources requests are changing at that moment. Most public calls take
 * the mutex and first drop expired locks, so those calls never see an expired lock. Create waits
 * on the condition variable until no hold touches the new lock's area, then checks for conflicts
 * and the count limits. Confirm checks a change against the held locks and registers a hold. The
 * returned LockHold's destructor calls Release, which erases the hold and wakes any waiting
 * Create.
 */
#include "webdav/lock_manager.h"

#include <algorithm>

#include "core/fmt.h"
#include "core/types/uuid.h"
#include "webdav/dav_path.h"

namespace dz::webdav {

namespace {

// Whether a change described by `claim` touches a resource the lock covers.
bool Touches(const LockClaim& claim, const LockDetails& lock) {
  // For example, deleting /a touches a depth-0 lock on /a/b even though that lock does not cover
  // /a itself.
  return LockCovers(lock, claim.Path) || (claim.Subtree && IsWithin(lock.Root, claim.Path));
}

// Whether the submitted lock `held` lets the change described by `claim` past the lock `other`:
// both are shared, and `held` covers the resource where the change meets `other` (the root of
// `other` inside a changed subtree, else the changed path), and for a changed subtree also all
// that `other` covers below it. Each holder of a shared lock may change what the lock covers.
bool SharedWith(const LockClaim& claim, const LockDetails& held, const LockDetails& other) {
  if (!held.Shared || !other.Shared) return false;
  // When deleting /a runs into a lock rooted at /a/b, the meeting point is /a/b, and `held` must
  // cover that path rather than /a.
  const std::string_view met = IsWithin(other.Root, claim.Path) ? std::string_view(other.Root) : claim.Path;
  // For a subtree change, a depth-0 held lock is enough only when `other` is also depth 0;
  // otherwise `other` reaches below what `held` covers.
  return LockCovers(held, met) && (!claim.Subtree || other.ZeroDepth || !held.ZeroDepth);
}

// Whether two locks cover a common resource.
bool Overlap(const LockDetails& a, const LockDetails& b) { return LockCovers(a, b.Root) || LockCovers(b, a.Root); }

}  // namespace

bool LockCovers(const LockDetails& lock, std::string_view path) {
  // A depth-infinity lock on /a covers /a itself and anything inside it, such as /a/x.
  return lock.Root == path || (!lock.ZeroDepth && IsWithin(path, lock.Root));
}

const core::Error& ErrLocked() {
  // The function-local static is built once, and the errors built with %w below wrap this same
  // instance.
  static const core::Error err("locked");
  return err;
}

const core::Error& ErrNoSuchLock() {
  static const core::Error err("no such lock");
  return err;
}

// The moved-from hold loses its manager, so only one of the two objects ever releases the id.
LockHold::LockHold(LockHold&& other) noexcept : manager_(other.manager_), id_(other.id_) { other.manager_ = nullptr; }

LockHold& LockHold::operator=(LockHold&& other) noexcept {
  if (this != &other) {
    // Assigning over a live hold releases that hold first, so its claims do not linger in holds_.
    if (manager_) manager_->Release(id_);
    manager_ = other.manager_;
    id_ = other.id_;
    other.manager_ = nullptr;
  }
  return *this;
}

LockHold::~LockHold() {
  if (manager_) manager_->Release(id_);
}

LockManager::LockManager(LockManagerOptions options) : options_(std::move(options)) {}

void LockManager::ExpireLocked(Clock::time_point now) {
  // A lock whose expiry equals `now` already counts as expired.
  std::erase_if(locks_, [now](const auto& item) { return item.second.Expires <= now; });
}

std::chrono::seconds LockManager::Capped(std::optional<std::chrono::seconds> timeout) const {
  // A missing, zero, negative or over-cap timeout becomes MaxTimeout; with a cap of 3600, a
  // request for 7200 gives 3600.
  if (!timeout || timeout->count() <= 0 || *timeout > options_.MaxTimeout) return options_.MaxTimeout;
  return *timeout;
}

ActiveLock LockManager::ViewLocked(const std::string& token, const Entry& entry, Clock::time_point now) const {
  // Partial seconds round up, so 1.2 s left shows as 2; the max clamps an overdue lock to 0.
  const auto left = std::chrono::ceil<std::chrono::seconds>(entry.Expires - now);
  return ActiveLock{token, entry.Details, entry.Timeout, std::max(left, std::chrono::seconds(0))};
}

bool LockManager::HeldLocked(const LockDetails& details) const {
  for (const auto& [id, claims] : holds_) {
    for (const LockClaim& claim : claims) {
      if (Touches(claim, details)) return true;
    }
  }
  return false;
}

core::Status LockManager::RoomLocked(const std::string& root) const {
  const std::size_t onName =
      std::ranges::count_if(locks_, [&](const auto& item) { return item.second.Details.Root == root; });
  // The per-name limit applies to reserved names too.
  if (onName >= options_.MaxLocksPerName) {
    return core::Fail(core::Errorf("%d locks are held on %s, no more are granted until one is released: %w", onName,
                                   root, ErrLocked()));
  }
  const auto reserved = [&](const std::string& path) { return options_.Reserved && options_.Reserved(path); };
  // Reserved names skip the global limit, and their locks are left out of the count below, so
  // other names can never use up their room.
  if (reserved(root)) return {};
  const std::size_t common =
      std::ranges::count_if(locks_, [&](const auto& item) { return !reserved(item.second.Details.Root); });
  if (common >= options_.MaxLocks) {
    return core::Fail(
        core::Errorf("%d locks are held, no more are granted until one is released: %w", common, ErrLocked()));
  }
  return {};
}

core::Result<ActiveLock> LockManager::Create(LockDetails details, std::optional<std::chrono::seconds> timeout) {
  details.Root = CleanPath(details.Root);
  std::unique_lock lock(mu_);
  // A change in progress on these resources finishes first, so it cannot land under the new lock.
  if (!released_.wait_for(lock, options_.HoldWait, [&] { return !HeldLocked(details); })) {
    return core::Fail(core::Errorf("%s is being changed: %w", details.Root, ErrLocked()));
  }
  const auto now = options_.Now();
  ExpireLocked(now);
  for (const auto& [token, entry] : locks_) {
    // Any overlap is a conflict unless both locks are shared.
    if (Overlap(entry.Details, details) && !(entry.Details.Shared && details.Shared)) {
      return core::Fail(core::Errorf("%s: %w", entry.Details.Root, ErrLocked()));
    }
  }
  if (auto room = RoomLocked(details.Root); !room) return core::Fail(room.error());
  const auto duration = Capped(timeout);
  const std::string token = core::NewUUID().URN();
  // The reference points into the std::map, which stays valid because map nodes do not move.
  const Entry& entry = locks_[token] = Entry{std::move(details), duration, now + duration};
  return ViewLocked(token, entry, now);
}

core::Result<ActiveLock> LockManager::Refresh(std::string_view token, std::optional<std::chrono::seconds> timeout) {
  std::lock_guard lock(mu_);
  const auto now = options_.Now();
  ExpireLocked(now);
  auto it = locks_.find(token);
  if (it == locks_.end()) return core::Fail(core::Errorf("%s: %w", token, ErrNoSuchLock()));
  // The new timeout is capped again and counts from now, not from the old expiry.
  it->second.Timeout = Capped(timeout);
  it->second.Expires = now + it->second.Timeout;
  return ViewLocked(it->first, it->second, now);
}

core::Status LockManager::Unlock(std::string_view token) {
  std::lock_guard lock(mu_);
  ExpireLocked(options_.Now());
  auto it = locks_.find(token);
  if (it == locks_.end()) return core::Fail(core::Errorf("%s: %w", token, ErrNoSuchLock()));
  locks_.erase(it);
  return {};
}

std::optional<ActiveLock> LockManager::Lookup(std::string_view token) {
  std::lock_guard lock(mu_);
  const auto now = options_.Now();
  ExpireLocked(now);
  auto it = locks_.find(token);
  if (it == locks_.end()) return std::nullopt;
  return ViewLocked(it->first, it->second, now);
}

std::vector<ActiveLock> LockManager::Covering(std::string_view path) {
  std::lock_guard lock(mu_);
  const auto now = options_.Now();
  ExpireLocked(now);
  std::vector<ActiveLock> out;
  for (const auto& [token, entry] : locks_) {
    if (LockCovers(entry.Details, path)) out.push_back(ViewLocked(token, entry, now));
  }
  return out;
}

void LockManager::RemoveTree(std::string_view path) {
  std::lock_guard lock(mu_);
  // Locks are not expired first here; locks rooted at `path` or below it are dropped whatever
  // their expiry.
  std::erase_if(locks_, [path](const auto& item) { return IsWithin(item.second.Details.Root, path); });
}

core::Result<LockHold> LockManager::Confirm(std::span<const LockClaim> claims, std::span<const std::string> tokens) {
  std::lock_guard lock(mu_);
  ExpireLocked(options_.Now());
  std::vector<const LockDetails*> submitted;
  // Tokens that name unknown or expired locks are ignored rather than rejected.
  for (const std::string& token : tokens) {
    if (auto it = locks_.find(token); it != locks_.end()) submitted.push_back(&it->second.Details);
  }
  for (const LockClaim& claim : claims) {
    for (const auto& [token, entry] : locks_) {
      // A lock the change does not touch, or whose own token was submitted, needs no further
      // check.
      if (!Touches(claim, entry.Details) || std::ranges::find(tokens, token) != tokens.end()) continue;
      const auto shares = [&](const LockDetails* held) { return SharedWith(claim, *held, entry.Details); };
      // Otherwise some submitted lock must be shared with this one and cover the meeting point, or
      // the change is refused.
      if (!std::ranges::any_of(submitted, shares)) {
        return core::Fail(core::Errorf("%s: %w", entry.Details.Root, ErrLocked()));
      }
    }
  }
  // Hold ids start at 1 and only increase, so the id of a live hold is never reused.
  const std::uint64_t id = nextHold_++;
  holds_[id] = std::vector<LockClaim>(claims.begin(), claims.end());
  return LockHold(this, id);
}

void LockManager::Release(std::uint64_t id) {
  {
    std::lock_guard lock(mu_);
    holds_.erase(id);
  }
  // Waiters are notified after the mutex is released; every waiting Create rechecks, since the
  // erased hold may have been the last one blocking any of them.
  released_.notify_all();
}

}  // namespace dz::webdav
