#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/time.h"
#include "webdav/resource_gateway.h"

namespace dz::webdav {

// The contents of one table file that clients were served or saved lately, newest first, each
// with what its rows without identifier stand for: the bases that a later save is merged against.
// The newest version is always kept; the others go by age, count and bytes.
class KeptVersions {
 public:
  // Keeps `bytes`, whose hash is `hash`, as the newest version, seen at `now`. Content that is
  // kept already moves to the front; it keeps its rows unless `rows` is given.
  void Keep(std::shared_ptr<const std::string> bytes, std::string_view hash, core::Time now,
            std::shared_ptr<const std::vector<std::string>> rows);
  // Drops the versions last seen before `oldest` and those beyond the newest `maxCount`.
  void Prune(core::Time oldest, std::size_t maxCount);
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
  std::deque<Entry> entries_;
};

}  // namespace dz::webdav
