#include "webdav/kept_versions.h"

#include <algorithm>

#include "webdav/conditional.h"

namespace dz::webdav {

void KeptVersions::Keep(std::shared_ptr<const std::string> bytes, std::string_view hash, core::Time now,
                        std::shared_ptr<const std::vector<std::string>> rows) {
  bool pinned = false;
  if (auto kept = std::ranges::find(entries_, hash, &Entry::hash); kept != entries_.end()) {
    if (!rows) rows = kept->version.Rows;
    pinned = kept->pinned;
    entries_.erase(kept);
  }
  entries_.push_front(Entry{BaseVersion{std::move(bytes), std::move(rows), format_}, std::string(hash), now, pinned});
}

void KeptVersions::Pin(std::span<const ClientIdentity> lockHolders) {
  for (Entry& entry : entries_) entry.pinned = false;
  for (Holder& holder : holders_) {
    holder.locking = std::ranges::find(lockHolders, holder.client) != lockHolders.end();
    if (!holder.locking) continue;
    if (auto entry = std::ranges::find(entries_, holder.hash, &Entry::hash); entry != entries_.end())
      entry->pinned = true;
  }
}

void KeptVersions::Prune(core::Time oldest, std::size_t maxCount) {
  std::size_t unpinned = 0;
  for (std::size_t i = 0; i < entries_.size();) {
    const bool keep = !Droppable(i) || (++unpinned < maxCount && !oldest.After(entries_[i].seen));
    if (keep) {
      ++i;
    } else {
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  std::erase_if(holders_, [&](const Holder& holder) { return !holder.locking && oldest.After(holder.noted); });
}

void KeptVersions::Hold(const ClientIdentity& client, std::string_view hash, core::Time now) {
  if (!client.Known() || std::ranges::find(entries_, hash, &Entry::hash) == entries_.end()) return;
  bool locking = false;
  bool heldAtLock = false;
  if (auto known = std::ranges::find(holders_, client, &Holder::client); known != holders_.end()) {
    locking = known->locking;
    heldAtLock = known->heldAtLock;
    holders_.erase(known);
  }
  if (holders_.size() >= kMaxHolders) {
    if (auto first = std::ranges::find(holders_, false, &Holder::locking); first != holders_.end())
      holders_.erase(first);
  }
  holders_.push_back(Holder{client, std::string(hash), now, locking, heldAtLock});
  // A locking client's new version is kept from now on, as its old one was.
  if (locking) std::ranges::find(entries_, hash, &Entry::hash)->pinned = true;
}

void KeptVersions::Locked(const ClientIdentity& client, std::string_view currentHash) {
  const auto holder = std::ranges::find(holders_, client, &Holder::client);
  if (!client.Known() || holder == holders_.end()) return;
  holder->heldAtLock =
      holder->hash == currentHash && std::ranges::find(entries_, holder->hash, &Entry::hash) != entries_.end();
}

void KeptVersions::Served(const ClientIdentity& client, std::string_view hash, std::string_view ifNoneMatch,
                          bool locking, core::Time now) {
  if (const auto holder = std::ranges::find(holders_, client, &Holder::client); holder != holders_.end()) {
    if (!locking) {
      holder->heldAtLock = false;
    } else if (holder->heldAtLock && !NamesEntityTag(ifNoneMatch, "\"" + holder->hash + "\"")) {
      return;
    }
  }
  Hold(client, hash, now);
}

std::optional<KeptVersions::Holding> KeptVersions::HeldBy(const ClientIdentity& client) const {
  if (!client.Known()) return std::nullopt;
  const auto holder = std::ranges::find(holders_, client, &Holder::client);
  if (holder == holders_.end()) return std::nullopt;
  Holding holding{std::nullopt, holder->noted};
  if (auto entry = std::ranges::find(entries_, holder->hash, &Entry::hash); entry != entries_.end())
    holding.Version = entry->version;
  return holding;
}

std::optional<BaseVersion> KeptVersions::Named(std::string_view ifMatch) const {
  for (const Entry& entry : entries_) {
    if (ETagListMatches(ifMatch, "\"" + entry.hash + "\"", false)) return entry.version;
  }
  return std::nullopt;
}

std::vector<BaseVersion> KeptVersions::All() const {
  std::vector<BaseVersion> versions;
  versions.reserve(entries_.size());
  for (const Entry& entry : entries_) versions.push_back(entry.version);
  return versions;
}

std::size_t KeptVersions::OlderBytes() const {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (Droppable(i)) bytes += entries_[i].version.Bytes->size();
  }
  return bytes;
}

core::Time KeptVersions::OldestSeen() const {
  for (std::size_t i = entries_.size(); i-- > 0;) {
    if (Droppable(i)) return entries_[i].seen;
  }
  return core::Time{};
}

void KeptVersions::DropOldest() {
  for (std::size_t i = entries_.size(); i-- > 0;) {
    if (Droppable(i)) {
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

}  // namespace dz::webdav
