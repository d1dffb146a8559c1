#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/types/time.h"
#include "webdav/file_system.h"
#include "webdav/resource_gateway.h"

namespace dz::webdav {

// The token a workbook carries (see WorkbookTokens), and whether serve made it for these bytes.
struct VersionToken {
  // The token; empty for none.
  std::string Text;
  // Serve wrote the bytes with this token: the token names them.
  bool Names = false;
};

// The contents of one table file that clients were served or saved lately, newest first, each
// with what its rows without identifier stand for: the bases that a later save is merged against.
// The newest version is always kept, and so is each version that a client holding a lock on the
// file holds; the others go by age, count and bytes. For the clients that were served or saved a
// version lately it also knows which version each holds.
class KeptVersions {
 public:
  // How many clients are remembered at most besides those holding a lock; the one noted longest
  // ago goes first. Each takes some hundred bytes, whatever its address and User-Agent.
  static constexpr std::size_t kMaxHolders = 4096;
  // How long a client forgotten on the file is still known to have held a copy of it, and how
  // many such clients are known at most (the one noted longest ago goes first).
  static constexpr core::Duration kFormerLifetime = std::chrono::hours(24);
  static constexpr std::size_t kMaxFormer = 16384;
  // How long before it takes a lock a client's read may count as the document it opens.
  static constexpr core::Duration kLoadWindow = std::chrono::seconds(10);
  // How soon after it takes a lock a client's read is the document it opens: a client that locks,
  // then reads, does so at once; an office program reads a document it opened again only when the
  // user stores it.
  static constexpr core::Duration kReadAfterLock = std::chrono::seconds(3);

  // What a client was last noted to hold.
  struct Holding {
    // The version, while it is kept.
    std::optional<BaseVersion> Version;
    // When the client was noted to hold it.
    core::Time Noted;
  };

  // Versions of a file in `format`, which each version carries.
  explicit KeptVersions(std::string format = {}) : format_(std::move(format)) {}

  // Keeps `bytes`, whose hash is `hash` and which carry `token`, as the newest version, seen at
  // `now`. Content that is kept already moves to the front; it keeps its rows unless `rows` is
  // given, and its token unless `token` names it.
  void Keep(std::shared_ptr<const std::string> bytes, std::string_view hash, core::Time now,
            std::shared_ptr<const std::vector<std::string>> rows, VersionToken token = {});
  // Notes which clients hold a lock on the file now: the versions they hold, and the clients
  // themselves, are kept whatever the limits until the next call leaves them out.
  void Pin(std::span<const ClientIdentity> lockHolders);
  // Drops the versions last seen before `oldest` and those beyond the newest `maxCount`, and
  // forgets the clients noted before `oldest` (they are known to have held a copy for
  // kFormerLifetime more); pinned versions and clients stay.
  void Prune(core::Time oldest, std::size_t maxCount);
  // Notes at `now` that `client` saved the kept version whose hash is `hash`, holding a lock on
  // the file (`locking`) or not: that is its copy, and under a lock it stays so but for its later
  // saves and reads conditional on it. A saved workbook that carries a token is also the client's
  // latest save made from that token's version.
  void Saved(const ClientIdentity& client, std::string_view hash, bool locking, core::Time now);
  // Notes at `now` that `client` took a lock on the file. Its first full read in the
  // kReadAfterLock after is the document it opens (a client that locks, then reads). Otherwise a
  // copy it read without a lock in the kLoadWindow before (and did not save over since) is that
  // document (a client that reads, then locks): it stays its copy under the lock; without one, its
  // first full read under the lock gives its copy. After that only its saves, and reads
  // conditional on that copy, move it: an office program reads the file again before it stores a
  // document whose file changed meanwhile, without loading what it read.
  void Locked(const ClientIdentity& client, core::Time now);
  // Notes at `now` that `client` was served the kept version whose hash is `hash` by a GET whose
  // If-None-Match list was `ifNoneMatch` (empty for none), while it holds a lock on the file
  // (`locking`) or not. Outside a lock that is its copy; under a lock see Locked.
  void Served(const ClientIdentity& client, std::string_view hash, std::string_view ifNoneMatch, bool locking,
              core::Time now);
  // What `client` was last noted to hold, also when that version is no longer kept; for a client
  // forgotten in the kFormerLifetime before, no version.
  std::optional<Holding> HeldBy(const ClientIdentity& client) const;
  // The versions a workbook that carries `token` may have been made from, for a save by `client`:
  // the client's copy when that carries the token (it read or saved those bytes), else its latest
  // save made from the token's version; else every kept version that carries the token, the one it
  // names and bytes saved from that (which others read as they were saved), newest first. None
  // when the client's version or the one the token names is no longer kept.
  std::vector<BaseVersion> Tokened(const ClientIdentity& client, std::string_view token) const;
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
    VersionToken token;
  };
  struct Holder {
    // A digest of the client's identity, so that a long User-Agent costs nothing here.
    std::string client;
    // The client's copy, and the token it carries.
    std::string hash;
    std::string token;
    core::Time noted;
    bool locking = false;
    // The copy came from a read outside a lock (not a save, nor a read under an earlier lock, which
    // belongs to a document closed since).
    bool read = false;
    // Under a lock, the copy is the document the client opened: reads leave it.
    bool fixed = false;
    // When the client took its lock, until a read or save follows it.
    std::optional<core::Time> lockedAt;
    // The client's latest save of a workbook that carries a token, and that token.
    std::string savedHash;
    std::string savedToken;
  };
  // Whether the entry at `index` may go: neither the newest nor pinned.
  bool Droppable(std::size_t index) const { return index > 0 && !entries_[index].pinned; }
  // The kept entry whose hash is `hash`, or null.
  const Entry* Find(std::string_view hash) const;
  // The holder of `client`, or null.
  Holder* HolderOf(const ClientIdentity& client);
  const Holder* HolderOf(const ClientIdentity& client) const;
  // Forgets `holder`, which is still known to have held a copy.
  void Forget(const Holder& holder);
  // Notes at `now` that `client` holds the kept version whose hash is `hash`, by a read outside a
  // lock (`read`) or otherwise; gives its holder, or null for an unknown client or a version that
  // is not kept.
  Holder* Hold(const ClientIdentity& client, std::string_view hash, bool read, core::Time now);

  std::string format_;
  std::deque<Entry> entries_;
  // The clients by when they were noted, oldest first.
  std::deque<Holder> holders_;
  // The clients forgotten lately, by the digest of their identity, with when they were last noted.
  std::unordered_map<std::string, core::Time> former_;
};

}  // namespace dz::webdav
