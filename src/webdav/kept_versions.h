#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/time.h"
#include "webdav/file_system.h"
#include "webdav/resource_gateway.h"

namespace dz::webdav {

// The contents of one table file that clients were served or saved lately, newest first, each
// with what its rows without identifier stand for: the bases that a later save is merged against.
// The newest version is always kept, and so is each version that a client holding a lock on the
// file holds; the others go by age, count and bytes. For the clients that were served or saved a
// version lately it also knows which version each holds.
class KeptVersions {
 public:
  // How many clients are remembered at most besides those holding a lock; the one noted longest
  // ago goes first.
  static constexpr std::size_t kMaxHolders = 64;

  // What a client was last noted to hold.
  struct Holding {
    // The version, while it is kept.
    std::optional<BaseVersion> Version;
    // When the client was noted to hold it.
    core::Time Noted;
  };

  // Versions of a file in `format`, which each version carries.
  explicit KeptVersions(std::string format = {}) : format_(std::move(format)) {}

  // Keeps `bytes`, whose hash is `hash`, as the newest version, seen at `now`. Content that is
  // kept already moves to the front; it keeps its rows unless `rows` is given.
  void Keep(std::shared_ptr<const std::string> bytes, std::string_view hash, core::Time now,
            std::shared_ptr<const std::vector<std::string>> rows);
  // Notes which clients hold a lock on the file now: the versions they hold, and the clients
  // themselves, are kept whatever the limits until the next call leaves them out.
  void Pin(std::span<const ClientIdentity> lockHolders);
  // Drops the versions last seen before `oldest` and those beyond the newest `maxCount`, and
  // forgets the clients noted before `oldest`; pinned versions and clients stay.
  void Prune(core::Time oldest, std::size_t maxCount);
  // Notes at `now` that `client` holds the kept version whose hash is `hash` (it saved it, or was
  // served it); nothing is noted for an unknown client or a version that is not kept.
  void Hold(const ClientIdentity& client, std::string_view hash, core::Time now);
  // Notes that `client` took a lock on the file whose content is now the version `currentHash`:
  // when the copy it holds is that version (it has just read the document it opens) and is kept,
  // that copy stays its copy under the lock. An office program reads the file again before it
  // stores a document whose file changed meanwhile, without loading what it read, so only its own
  // saves, and reads conditional on that copy, move it. A copy older than the content (from a
  // document closed before) does not stay: the client reads the file anew after it locks.
  void Locked(const ClientIdentity& client, std::string_view currentHash);
  // Notes at `now` that `client` was served the kept version whose hash is `hash` by a GET whose
  // If-None-Match list was `ifNoneMatch` (empty for none), while it holds a lock on the file
  // (`locking`) or not. Under a lock taken while it held a kept copy, the copy moves only when the
  // GET was conditional on it; otherwise as Hold.
  void Served(const ClientIdentity& client, std::string_view hash, std::string_view ifNoneMatch, bool locking,
              core::Time now);
  // What `client` was last noted to hold, also when that version is no longer kept.
  std::optional<Holding> HeldBy(const ClientIdentity& client) const;
  // The version whose entity tag (the quoted hash) an If-Match list names, or nothing.
  std::optional<BaseVersion> Named(std::string_view ifMatch) const;
  // The versions, newest first.
  std::vector<BaseVersion> All() const;
  // The bytes that the versions other than the newest and the pinned ones hold.
  std::size_t OlderBytes() const;
  // When the oldest of those versions was last seen; the zero time when there is none.
  core::Time OldestSeen() const;
  // Drops the oldest of those versions.
  void DropOldest();

 private:
  struct Entry {
    BaseVersion version;
    std::string hash;
    core::Time seen;
    bool pinned = false;
  };
  struct Holder {
    ClientIdentity client;
    std::string hash;
    core::Time noted;
    bool locking = false;
    // The client held this kept copy when it took its lock: reads under the lock leave it.
    bool heldAtLock = false;
  };
  // Whether the entry at `index` may go: neither the newest nor pinned.
  bool Droppable(std::size_t index) const { return index > 0 && !entries_[index].pinned; }

  std::string format_;
  std::deque<Entry> entries_;
  // The clients by when they were noted, oldest first.
  std::deque<Holder> holders_;
};

}  // namespace dz::webdav
