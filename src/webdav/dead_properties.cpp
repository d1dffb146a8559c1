/*
 * Keeps each resource path's properties in byPath_ under mu_, with totalBytes_ holding their cost
 * as BytesOf counts it. Every public method takes the lock once and then works through the Locked
 * helpers, which expect it held. PutLocked is the one place that changes byPath_, and it updates
 * totalBytes_ in the same step. TreeLocked lists a path and every stored path below it as
 * suffixes, and Copy, Move and RemoveTree turn those suffixes back into full paths with Inside.
 */
#include "webdav/dead_properties.h"

#include "core/fmt.h"
#include "webdav/file_system.h"

namespace dz::webdav {

namespace {

// The path of a resource inside `root` whose path relative to it is `suffix` ("" or "/...").
std::string Inside(std::string_view root, std::string_view suffix) {
  // Without this branch the root would give "//a" for suffix "/a"; with an empty suffix the root
  // stays "/".
  if (root == "/" && !suffix.empty()) return std::string(suffix);
  return std::string(root) + std::string(suffix);
}

// What a stored property or path costs besides its bytes (the map nodes that hold it).
constexpr std::size_t kEntryOverhead = 64;

// The bytes the properties of one path take, as the limits count them.
std::size_t BytesOf(std::string_view path, const std::map<XmlName, std::string>& properties) {
  // Example: path "/doc" costs 4 + 64 = 68; one property with space "x:", local "tag" and a 5-byte
  // value adds 2 + 3 + 5 + 64 = 74, so 142 in all.
  std::size_t bytes = path.size() + kEntryOverhead;
  for (const auto& [name, value] : properties)
    bytes += name.Space.size() + name.Local.size() + value.size() + kEntryOverhead;
  return bytes;
}

}  // namespace

std::map<XmlName, std::string> DeadPropertyStore::Get(std::string_view path) const {
  std::lock_guard lock(mu_);
  auto it = byPath_.find(path);
  // A path with nothing stored gives an empty map.
  return it == byPath_.end() ? Properties() : it->second;
}

core::Status DeadPropertyStore::Apply(std::string_view path, const std::vector<PropertyChange>& changes) {
  std::lock_guard lock(mu_);
  const std::string key(path);
  auto it = byPath_.find(key);
  Properties properties = it == byPath_.end() ? Properties() : it->second;
  // The stored cost of this path is part of totalBytes_, so subtracting it at the total check
  // cannot underflow.
  const std::size_t before = it == byPath_.end() ? 0 : BytesOf(key, it->second);
  for (const PropertyChange& change : changes) {
    if (change.Remove) {
      properties.erase(change.Name);
    } else {
      properties[change.Name] = change.ValueXml;
    }
  }
  // An empty result costs nothing, because PutLocked then drops the path.
  const std::size_t after = properties.empty() ? 0 : BytesOf(key, properties);
  // Limits apply only when the change grows the cost, so removals and same-size edits always
  // succeed even in a store over its limits.
  if (after > before) {
    if (properties.size() > limits_.PerResourceCount)
      return core::Fail(core::Errorf("%s would carry %d properties, at most %d are kept: %w", path, properties.size(),
                                     limits_.PerResourceCount, ErrTooLarge()));
    if (after > limits_.PerResourceBytes)
      return core::Fail(core::Errorf("the properties of %s would take %d bytes, at most %d are kept: %w", path, after,
                                     limits_.PerResourceBytes, ErrTooLarge()));
    if (totalBytes_ - before + after > limits_.TotalBytes)
      return core::Fail(
          core::Errorf("the room for properties (%d bytes) is used up: %w", limits_.TotalBytes, ErrTooLarge()));
  }
  PutLocked(key, std::move(properties));
  return {};
}

void DeadPropertyStore::PutLocked(const std::string& path, Properties properties) {
  // The old entry is erased first so its cost leaves totalBytes_ before the new cost is added.
  if (auto it = byPath_.find(path); it != byPath_.end()) {
    totalBytes_ -= BytesOf(path, it->second);
    byPath_.erase(it);
  }
  if (properties.empty()) return;
  totalBytes_ += BytesOf(path, properties);
  byPath_.emplace(path, std::move(properties));
}

std::vector<std::pair<std::string, DeadPropertyStore::Properties>> DeadPropertyStore::TreeLocked(
    std::string_view path) const {
  std::vector<std::pair<std::string, Properties>> out;
  if (auto it = byPath_.find(path); it != byPath_.end()) out.emplace_back("", it->second);
  // Paths inside the resource sort together right after its path and a slash.
  const std::string prefix = path == "/" ? "/" : std::string(path) + "/";
  // The trailing slash keeps "/ab" out of the tree of "/a"; substr keeps the slash, so "/a/b"
  // gives "/b", and under the root the whole path is the suffix.
  for (auto it = byPath_.lower_bound(prefix); it != byPath_.end() && it->first.starts_with(prefix); ++it) {
    if (it->first != path) out.emplace_back(it->first.substr(prefix.size() - 1), it->second);
  }
  return out;
}

void DeadPropertyStore::RemoveTreeLocked(std::string_view path) {
  // TreeLocked returns copies, so erasing from byPath_ here does not disturb the loop.
  for (const auto& [suffix, properties] : TreeLocked(path)) PutLocked(Inside(path, suffix), {});
}

void DeadPropertyStore::Copy(std::string_view from, std::string_view to, bool subtree) {
  std::lock_guard lock(mu_);
  // The source tree is captured before the target is cleared, so copying a path onto itself keeps
  // its properties.
  auto tree = TreeLocked(from);
  if (subtree) {
    RemoveTreeLocked(to);
  } else {
    PutLocked(std::string(to), {});
  }
  for (auto& [suffix, properties] : tree) {
    if (!subtree && !suffix.empty()) continue;
    const std::string path = Inside(to, suffix);
    // Only the total room is checked here; an entry that does not fit is skipped while the others
    // are still stored.
    if (totalBytes_ + BytesOf(path, properties) > limits_.TotalBytes) continue;
    PutLocked(path, std::move(properties));
  }
}

void DeadPropertyStore::Move(std::string_view from, std::string_view to) {
  std::lock_guard lock(mu_);
  auto tree = TreeLocked(from);
  // The tree was captured before both removals, so the source is cleared first and the target is
  // cleared after it.
  RemoveTreeLocked(from);
  RemoveTreeLocked(to);
  // A longer target path may take a little more room than the source did; a move never fails.
  for (auto& [suffix, properties] : tree) PutLocked(Inside(to, suffix), std::move(properties));
}

void DeadPropertyStore::RemoveTree(std::string_view path) {
  std::lock_guard lock(mu_);
  RemoveTreeLocked(path);
}

}  // namespace dz::webdav
