#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/time.h"
#include "webdav/file_system.h"
#include "webdav/resource_gateway.h"

namespace dz::webdav {

// The contents of one table file that clients were served or saved lately, newest first, each
// with what its rows without identifier stand for: the bases that a later save is merged against.
// The newest version is always kept; the others go by age, count and bytes. For the clients that
// were served or saved a version lately it also knows which version each holds.
class KeptVersions {
 public:
  // How many clients are remembered at most; the one noted longest ago goes first.
  static constexpr std::size_t kMaxHolders = 64;

  // Keeps `bytes`, whose hash is `hash`, as the newest version, seen at `now`. Content that is
  // kept already moves to the front; it keeps its rows unless `rows` is given.
  void Keep(std::shared_ptr<const std::string> bytes, std::string_view hash, core::Time now,
            std::shared_ptr<const std::vector<std::string>> rows);
  // Drops the versions last seen before `oldest` and those beyond the newest `maxCount`, and
  // forgets the clients noted before `oldest`.
  void Prune(core::Time oldest, std::size_t maxCount);
  // Notes at `now` that `client` holds the kept version whose hash is `hash` (it was served or
  // saved it); nothing is noted for an unknown client or a version that is not kept.
  void Hold(const ClientIdentity& client, std::string_view hash, core::Time now);
  // The version that `client` was last noted to hold, while it is kept.
  std::optional<BaseVersion> HeldBy(const ClientIdentity& client) const;
  // The version whose entity tag (the quoted hash) an If-Match list names, or nothing.
  std::optional<BaseVersion> Named(std::string_view ifMatch) const;
  // The versions, newest first.
  std::vector<BaseVersion> All() const;
  // The bytes that the versions other than the newest hold.
  std::size_t OlderBytes() const;
  // When the oldest version other than the newest was last seen; the zero time when there is none.
  core::Time OldestSeen() const;
  // Drops the oldest version other than the newest.
  void DropOldest();

 private:
  struct Entry {
    BaseVersion version;
    std::string hash;
    core::Time seen;
  };
  struct Holder {
    ClientIdentity client;
    std::string hash;
    core::Time noted;
  };
  std::deque<Entry> entries_;
  // The clients by when they were noted, oldest first.
  std::deque<Holder> holders_;
};

}  // namespace dz::webdav
