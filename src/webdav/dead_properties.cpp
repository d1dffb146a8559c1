#include "webdav/dead_properties.h"

namespace dz::webdav {

namespace {

// The path of a resource inside `root` whose path relative to it is `suffix` ("" or "/...").
std::string Inside(std::string_view root, std::string_view suffix) {
  if (root == "/" && !suffix.empty()) return std::string(suffix);
  return std::string(root) + std::string(suffix);
}

}  // namespace

std::map<XmlName, std::string> DeadPropertyStore::Get(std::string_view path) const {
  std::lock_guard lock(mu_);
  auto it = byPath_.find(path);
  return it == byPath_.end() ? Properties() : it->second;
}

void DeadPropertyStore::Apply(std::string_view path, const std::vector<PropertyChange>& changes) {
  std::lock_guard lock(mu_);
  Properties& properties = byPath_[std::string(path)];
  for (const PropertyChange& change : changes) {
    if (change.Remove) {
      properties.erase(change.Name);
    } else {
      properties[change.Name] = change.ValueXml;
    }
  }
  if (properties.empty()) byPath_.erase(std::string(path));
}

std::vector<std::pair<std::string, DeadPropertyStore::Properties>> DeadPropertyStore::TreeLocked(
    std::string_view path) const {
  std::vector<std::pair<std::string, Properties>> out;
  if (auto it = byPath_.find(path); it != byPath_.end()) out.emplace_back("", it->second);
  // Paths inside the resource sort together right after its path and a slash.
  const std::string prefix = path == "/" ? "/" : std::string(path) + "/";
  for (auto it = byPath_.lower_bound(prefix); it != byPath_.end() && it->first.starts_with(prefix); ++it) {
    if (it->first != path) out.emplace_back(it->first.substr(prefix.size() - 1), it->second);
  }
  return out;
}

void DeadPropertyStore::RemoveTreeLocked(std::string_view path) {
  for (const auto& [suffix, properties] : TreeLocked(path)) byPath_.erase(Inside(path, suffix));
}

void DeadPropertyStore::Copy(std::string_view from, std::string_view to, bool subtree) {
  std::lock_guard lock(mu_);
  auto tree = TreeLocked(from);
  if (subtree) {
    RemoveTreeLocked(to);
  } else {
    byPath_.erase(std::string(to));
  }
  for (auto& [suffix, properties] : tree) {
    if (!subtree && !suffix.empty()) continue;
    byPath_[Inside(to, suffix)] = std::move(properties);
  }
}

void DeadPropertyStore::Move(std::string_view from, std::string_view to) {
  std::lock_guard lock(mu_);
  auto tree = TreeLocked(from);
  RemoveTreeLocked(from);
  RemoveTreeLocked(to);
  for (auto& [suffix, properties] : tree) byPath_[Inside(to, suffix)] = std::move(properties);
}

void DeadPropertyStore::RemoveTree(std::string_view path) {
  std::lock_guard lock(mu_);
  RemoveTreeLocked(path);
}

}  // namespace dz::webdav
