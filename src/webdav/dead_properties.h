#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webdav/dav_bodies.h"
#include "webdav/dav_xml.h"

namespace dz::webdav {

// Properties that clients set on resources, kept in memory by resource path. They follow the
// resources through copies, moves and deletions that the handler performs. Safe to use from
// several threads.
class DeadPropertyStore {
 public:
  // The stored properties of a resource: name and value as XML content.
  std::map<XmlName, std::string> Get(std::string_view path) const;
  // Applies the changes in order, all at once.
  void Apply(std::string_view path, const std::vector<PropertyChange>& changes);
  // Gives `to` (and with `subtree` everything inside it) the properties of `from`, replacing what
  // was stored there.
  void Copy(std::string_view from, std::string_view to, bool subtree);
  // Moves the properties of `from` and everything inside it to `to`.
  void Move(std::string_view from, std::string_view to);
  // Forgets the properties of `path` and everything inside it.
  void RemoveTree(std::string_view path);

 private:
  using Properties = std::map<XmlName, std::string>;
  std::vector<std::pair<std::string, Properties>> TreeLocked(std::string_view path) const;
  void RemoveTreeLocked(std::string_view path);

  mutable std::mutex mu_;
  std::map<std::string, Properties, std::less<>> byPath_;
};

}  // namespace dz::webdav
