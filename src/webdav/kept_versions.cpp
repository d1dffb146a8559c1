#include "webdav/kept_versions.h"

#include <algorithm>

#include "webdav/conditional.h"

namespace dz::webdav {

void KeptVersions::Keep(std::shared_ptr<const std::string> bytes, std::string_view hash, core::Time now,
                        std::shared_ptr<const std::vector<std::string>> rows) {
  if (auto kept = std::ranges::find(entries_, hash, &Entry::hash); kept != entries_.end()) {
    if (!rows) rows = kept->version.Rows;
    entries_.erase(kept);
  }
  entries_.push_front(Entry{BaseVersion{std::move(bytes), std::move(rows)}, std::string(hash), now});
}

void KeptVersions::Prune(core::Time oldest, std::size_t maxCount) {
  while (entries_.size() > 1 && (entries_.size() > maxCount || oldest.After(entries_.back().seen))) {
    entries_.pop_back();
  }
  while (!holders_.empty() && oldest.After(holders_.front().noted)) holders_.pop_front();
}

void KeptVersions::Hold(const ClientIdentity& client, std::string_view hash, core::Time now) {
  if (!client.Known() || std::ranges::find(entries_, hash, &Entry::hash) == entries_.end()) return;
  std::erase_if(holders_, [&](const Holder& holder) { return holder.client == client; });
  if (holders_.size() >= kMaxHolders) holders_.pop_front();
  holders_.push_back(Holder{client, std::string(hash), now});
}

std::optional<BaseVersion> KeptVersions::HeldBy(const ClientIdentity& client) const {
  if (!client.Known()) return std::nullopt;
  const auto holder = std::ranges::find(holders_, client, &Holder::client);
  if (holder == holders_.end()) return std::nullopt;
  const auto entry = std::ranges::find(entries_, holder->hash, &Entry::hash);
  if (entry == entries_.end()) return std::nullopt;
  return entry->version;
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
  for (std::size_t i = 1; i < entries_.size(); ++i) bytes += entries_[i].version.Bytes->size();
  return bytes;
}

core::Time KeptVersions::OldestSeen() const { return entries_.size() > 1 ? entries_.back().seen : core::Time{}; }

void KeptVersions::DropOldest() {
  if (entries_.size() > 1) entries_.pop_back();
}

}  // namespace dz::webdav
