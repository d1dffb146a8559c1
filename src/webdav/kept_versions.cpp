/*
 * Keeps recent base versions of a document, newest first, and tracks which version each client
 * last fetched or saved. Later requests can then find the version a client's copy was made from.
 * Clients are known by a digest of host and agent. holders_ records each client's version, token
 * and lock state, and former_ remembers clients dropped from it with the time they were last
 * noted. Pin recomputes which versions are held by lock-holding clients, and Prune and DropOldest
 * remove only entries that Droppable accepts.
 */
#include "webdav/kept_versions.h"

#include <algorithm>

#include "core/crypto.h"
#include "webdav/conditional.h"

namespace dz::webdav {

namespace {

// The digest that stands for a client's identity.
std::string ClientKey(const ClientIdentity& client) { return core::Sha256(client.Host + '\n' + client.Agent); }

}  // namespace

const KeptVersions::Entry* KeptVersions::Find(std::string_view hash) const {
  const auto entry = std::ranges::find(entries_, hash, &Entry::hash);
  return entry == entries_.end() ? nullptr : &*entry;
}

KeptVersions::Holder* KeptVersions::HolderOf(const ClientIdentity& client) {
  return const_cast<Holder*>(std::as_const(*this).HolderOf(client));
}

const KeptVersions::Holder* KeptVersions::HolderOf(const ClientIdentity& client) const {
  // Clients that are not Known are never tracked.
  if (!client.Known()) return nullptr;
  const auto holder = std::ranges::find(holders_, ClientKey(client), &Holder::client);
  return holder == holders_.end() ? nullptr : &*holder;
}

void KeptVersions::Keep(std::shared_ptr<const std::string> bytes, std::string_view hash, core::Time now,
                        std::shared_ptr<const std::vector<std::string>> rows, VersionToken token) {
  bool pinned = false;
  if (auto kept = std::ranges::find(entries_, hash, &Entry::hash); kept != entries_.end()) {
    // A version kept again retains its earlier rows, token and pin unless new ones are given, and
    // it moves to the front with a fresh seen time.
    if (!rows) rows = kept->version.Rows;
    if (!token.Names) token = kept->token;
    pinned = kept->pinned;
    entries_.erase(kept);
  }
  entries_.push_front(
      Entry{BaseVersion{std::move(bytes), std::move(rows), format_}, std::string(hash), now, pinned, std::move(token)});
}

void KeptVersions::Pin(std::span<const ClientIdentity> lockHolders) {
  std::vector<std::string> keys;
  keys.reserve(lockHolders.size());
  for (const ClientIdentity& client : lockHolders) keys.push_back(ClientKey(client));
  // Pins are rebuilt from scratch each time, so a client that no longer holds a lock stops pinning
  // its versions.
  for (Entry& entry : entries_) entry.pinned = false;
  for (Holder& holder : holders_) {
    holder.locking = std::ranges::find(keys, holder.client) != keys.end();
    if (!holder.locking) continue;
    for (Entry& entry : entries_) {
      // Both the version the client last got and the one it last saved stay pinned.
      if (entry.hash == holder.hash || entry.hash == holder.savedHash) entry.pinned = true;
    }
  }
}

void KeptVersions::Prune(core::Time oldest, std::size_t maxCount) {
  std::size_t unpinned = 0;
  for (std::size_t i = 0; i < entries_.size();) {
    // Entries are visited newest first. Non-droppable ones are always kept and not counted. Each
    // droppable one is counted and kept only while the count stays below maxCount and it is not
    // older than oldest. With maxCount 3, the first two droppable entries can stay and the third
    // is dropped; with 0, none stays.
    const bool keep = !Droppable(i) || (++unpinned < maxCount && !oldest.After(entries_[i].seen));
    if (keep) {
      ++i;
    } else {
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  std::erase_if(holders_, [&](const Holder& holder) {
    // Locking holders stay regardless of age. Others not noted since oldest are moved to former_.
    if (holder.locking || !oldest.After(holder.noted)) return false;
    Forget(holder);
    return true;
  });
  const core::Time formerOldest = oldest.Add(-kFormerLifetime);
  // Former clients are remembered kFormerLifetime longer than holders.
  std::erase_if(former_, [&](const auto& former) { return formerOldest.After(former.second); });
}

void KeptVersions::Forget(const Holder& holder) {
  if (former_.size() >= kMaxFormer) {
    // At capacity, the former client noted earliest is evicted.
    former_.erase(std::ranges::min_element(former_, {}, [](const auto& former) { return former.second; }));
  }
  former_.insert_or_assign(holder.client, holder.noted);
}

KeptVersions::Holder* KeptVersions::Hold(const ClientIdentity& client, std::string_view hash, bool read,
                                         core::Time now) {
  const Entry* entry = Find(hash);
  // Nothing is held for an unknown client or for a version no longer kept.
  if (!client.Known() || entry == nullptr) return nullptr;
  Holder holder;
  holder.client = ClientKey(client);
  if (auto known = std::ranges::find(holders_, holder.client, &Holder::client); known != holders_.end()) {
    // An existing holder keeps its lock state and saved version and is moved to the back, so
    // holders_ runs from least to most recently active.
    holder = std::move(*known);
    holders_.erase(known);
  }
  if (holders_.size() >= kMaxHolders) {
    // The cap evicts the least recently active non-locking holder. If every holder is locking,
    // none is removed.
    if (auto first = std::ranges::find(holders_, false, &Holder::locking); first != holders_.end()) {
      Forget(*first);
      holders_.erase(first);
    }
  }
  // A client that is held again is no longer a former client.
  former_.erase(holder.client);
  holder.hash = hash;
  holder.token = entry->token.Text;
  holder.noted = now;
  holder.read = read;
  // A locking client's new version is kept from now on, as its old one was.
  if (holder.locking) std::ranges::find(entries_, hash, &Entry::hash)->pinned = true;
  holders_.push_back(std::move(holder));
  return &holders_.back();
}

void KeptVersions::Saved(const ClientIdentity& client, std::string_view hash, bool locking, core::Time now) {
  Holder* holder = Hold(client, hash, false, now);
  if (holder == nullptr) return;
  // Saving fixes the version for a locking client. A version with token text is also recorded as
  // the saved one, which Tokened and Pin consult.
  holder->fixed = locking;
  holder->lockedAt.reset();
  if (!holder->token.empty()) {
    holder->savedHash = hash;
    holder->savedToken = holder->token;
  }
}

void KeptVersions::Locked(const ClientIdentity& client, core::Time now) {
  Holder* holder = HolderOf(client);
  if (holder == nullptr) return;
  // The holder's version becomes fixed only if it was last read and the lock comes within
  // kLoadWindow of that read.
  holder->fixed = holder->read && !now.After(holder->noted.Add(kLoadWindow));
  holder->lockedAt = now;
}

void KeptVersions::Served(const ClientIdentity& client, std::string_view hash, std::string_view ifNoneMatch,
                          bool locking, core::Time now) {
  if (const Holder* holder = HolderOf(client); holder != nullptr && locking && holder->fixed) {
    const bool opens = holder->lockedAt && !now.After(holder->lockedAt->Add(kReadAfterLock));
    // For a locking client with a fixed version, another version replaces the held one only within
    // kReadAfterLock after the lock, or when If-None-Match names the held version.
    if (!opens && !NamesEntityTag(ifNoneMatch, "\"" + holder->hash + "\"")) return;
  }
  if (Holder* holder = Hold(client, hash, !locking, now); holder != nullptr) {
    holder->fixed = locking;
    holder->lockedAt.reset();
  }
}

std::optional<KeptVersions::Holding> KeptVersions::HeldBy(const ClientIdentity& client) const {
  const Holder* holder = HolderOf(client);
  if (holder == nullptr && client.Known()) {
    // A forgotten client gets no version but does get its last noted time; a client never seen
    // gets nothing.
    if (const auto former = former_.find(ClientKey(client)); former != former_.end())
      return Holding{std::nullopt, former->second};
  }
  if (holder == nullptr) return std::nullopt;
  Holding holding{std::nullopt, holder->noted};
  // The version is absent when its entry has since been dropped.
  if (const Entry* entry = Find(holder->hash)) holding.Version = entry->version;
  return holding;
}

std::vector<BaseVersion> KeptVersions::Tokened(const ClientIdentity& client, std::string_view token) const {
  const auto version = [&](std::string_view hash) -> std::vector<BaseVersion> {
    if (const Entry* entry = Find(hash)) return {entry->version};
    return {};
  };
  if (const Holder* holder = HolderOf(client)) {
    // The holder's own tokens are checked first, and each gives at most the one version it names.
    if (holder->token == token) return version(holder->hash);
    if (holder->savedToken == token) return version(holder->savedHash);
  }
  std::vector<BaseVersion> carriers;
  bool named = false;
  for (const Entry& entry : entries_) {
    if (entry.token.Text != token) continue;
    carriers.push_back(entry.version);
    named = named || entry.token.Names;
  }
  // Without the version the token names, which the workbook may have been made from, none stands in.
  if (!named) carriers.clear();
  return carriers;
}

std::optional<BaseVersion> KeptVersions::Named(std::string_view ifMatch) const {
  for (const Entry& entry : entries_) {
    // Entries are tried newest first, so the newest version whose quoted hash the If-Match list
    // accepts is returned.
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
    // Only entries that Droppable accepts are counted.
    if (Droppable(i)) bytes += entries_[i].version.Bytes->size();
  }
  return bytes;
}

core::Time KeptVersions::OldestSeen() const {
  // Scans from the back, where the oldest entries are. A default Time means no entry is droppable.
  for (std::size_t i = entries_.size(); i-- > 0;) {
    if (Droppable(i)) return entries_[i].seen;
  }
  return core::Time{};
}

void KeptVersions::DropOldest() {
  // Removes the oldest droppable entry, or nothing if there is none.
  for (std::size_t i = entries_.size(); i-- > 0;) {
    if (Droppable(i)) {
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

}  // namespace dz::webdav
