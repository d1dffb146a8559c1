#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "webdav/dav_xml.h"
#include "webdav/file_system.h"
#include "webdav/lock_manager.h"

namespace dz::webdav {

// A granted lock together with the href of its root, as lock discovery shows it.
struct DiscoveredLock {
  // The lock.
  ActiveLock Lock;
  // The href of the locked resource.
  std::string RootHref;
};

// What the live properties of a resource are computed from.
struct ResourceState {
  // The clean path.
  std::string Path;
  // The file system's metadata.
  FileInfo Info;
  // The locks that cover the resource.
  std::vector<DiscoveredLock> Locks;
};

// The live properties in the order they are listed ("DAV:" names).
const std::vector<std::string_view>& LivePropertyNames();

// Whether a property is one of the live properties, which clients cannot set or remove.
bool IsLiveProperty(const XmlName& name);

// Appends a live property as a "D:" element with its value; false (nothing appended) when the
// property does not exist for this resource (for example the length of a folder).
bool AppendLiveProperty(std::string& out, std::string_view local, const ResourceState& resource);

// Appends a lock as a "D:activelock" element.
void AppendActiveLock(std::string& out, const DiscoveredLock& lock);

}  // namespace dz::webdav
