#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "webdav/dav_bodies.h"
#include "webdav/dav_xml.h"

namespace dz::webdav {

// How much room the dead properties get. A property counts its name, its value and a fixed
// overhead, so that many tiny properties cost as much as a few large ones.
struct DeadPropertyLimits {
  // The most properties one resource may carry.
  std::size_t PerResourceCount = 100;
  // The most bytes the properties of one resource may take.
  std::size_t PerResourceBytes = 64u << 10;
  // The most bytes all properties of all resources may take.
  std::size_t TotalBytes = 1u << 20;
};

// Properties that clients set on resources, kept in memory by resource path within the limits. They
// follow the resources through copies, moves and deletions that the handler performs. Safe to use
// from several threads.
class DeadPropertyStore {
 public:
  // A store with the given limits.
  explicit DeadPropertyStore(DeadPropertyLimits limits = {}) : limits_(limits) {}

  // The stored properties of a resource: name and value as XML content.
  std::map<XmlName, std::string> Get(std::string_view path) const;
  // Applies the changes in order, all at once; fails with ErrTooLarge (changing nothing) when the
  // result would not fit the limits.
  core::Status Apply(std::string_view path, const std::vector<PropertyChange>& changes);
  // Gives `to` (and with `subtree` everything inside it) the properties of `from`, replacing what
  // was stored there; a copy that would not fit the total room gets no properties.
  void Copy(std::string_view from, std::string_view to, bool subtree);
  // Moves the properties of `from` and everything inside it to `to`.
  void Move(std::string_view from, std::string_view to);
  // Forgets the properties of `path` and everything inside it.
  void RemoveTree(std::string_view path);

 private:
  using Properties = std::map<XmlName, std::string>;
  std::vector<std::pair<std::string, Properties>> TreeLocked(std::string_view path) const;
  void RemoveTreeLocked(std::string_view path);
  // Stores the properties of one path (none removes it), keeping the byte count.
  void PutLocked(const std::string& path, Properties properties);

  const DeadPropertyLimits limits_;
  mutable std::mutex mu_;
  std::map<std::string, Properties, std::less<>> byPath_;
  // The bytes of everything in byPath_, as the limits count them.
  std::size_t totalBytes_ = 0;
};

}  // namespace dz::webdav
