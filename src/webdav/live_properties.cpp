/*
 * Builds the WebDAV live-property XML for one resource from its path, file metadata and the locks
 * covering it. LivePropertyNames lists the properties, and IsLiveProperty checks a parsed name
 * against that list in the DAV namespace. AppendLiveProperty writes one property as a
 * "D:"-prefixed element and, for lockdiscovery, calls AppendActiveLock once per lock. Text values
 * go through AppendEscaped between Open and Close tags, while fixed markup such as resourcetype
 * and supportedlock is appended as it stands; the enclosing document must bind the "D" prefix.
 */
#include "webdav/live_properties.h"

#include <algorithm>

#include "core/fmt.h"
#include "webdav/http_meta.h"

namespace dz::webdav {

namespace {

void Open(std::string& out, std::string_view local) {
  out += "<D:";
  out += local;
  out += '>';
}

void Close(std::string& out, std::string_view local) {
  out += "</D:";
  out += local;
  out += '>';
}

// Only `text` is escaped; `local` is written raw, so it must already be a valid element name.
void AppendText(std::string& out, std::string_view local, std::string_view text) {
  Open(out, local);
  AppendEscaped(out, text);
  Close(out, local);
}

}  // namespace

const std::vector<std::string_view>& LivePropertyNames() {
  static const std::vector<std::string_view> names = {"resourcetype",   "displayname",   "getcontentlength",
                                                      "getcontenttype", "getetag",       "getlastmodified",
                                                      "creationdate",   "supportedlock", "lockdiscovery"};
  return names;
}

bool IsLiveProperty(const XmlName& name) {
  // Both the namespace and the local name must match; a "resourcetype" in another namespace is an
  // ordinary dead property.
  return name.Space == kDavNamespace && std::ranges::find(LivePropertyNames(), name.Local) != LivePropertyNames().end();
}

bool AppendLiveProperty(std::string& out, std::string_view local, const ResourceState& resource) {
  const FileInfo& info = resource.Info;
  if (local == "resourcetype") {
    out += info.IsDir ? "<D:resourcetype><D:collection/></D:resourcetype>" : "<D:resourcetype/>";
  } else if (local == "displayname") {
    // The root has no last segment to name, so it reports no displayname.
    if (resource.Path == "/") return false;
    // The name is what follows the last slash, so "/docs/a.xlsx" gives "a.xlsx"; with no slash,
    // rfind's npos plus one wraps to 0 and the whole path is used.
    AppendText(out, local, resource.Path.substr(resource.Path.rfind('/') + 1));
  } else if (local == "getcontentlength") {
    // Folders have no length, content type or entity tag, so these report the property as absent.
    if (info.IsDir) return false;
    AppendText(out, local, core::Sprintf("%d", info.Size));
  } else if (local == "getcontenttype") {
    if (info.IsDir) return false;
    AppendText(out, local, ContentTypeFor(resource.Path));
  } else if (local == "getetag") {
    if (info.IsDir) return false;
    AppendText(out, local, EntityTag(info));
  } else if (local == "getlastmodified") {
    AppendText(out, local, FormatHttpDate(info.ModTime));
  } else if (local == "creationdate") {
    // The file systems keep no creation time; the last change is the closest they know.
    AppendText(out, local, info.ModTime.RFC3339());
  } else if (local == "supportedlock") {
    // Both exclusive and shared write locks are offered, matching the two scopes LockManager
    // grants.
    out +=
        "<D:supportedlock>"
        "<D:lockentry><D:lockscope><D:exclusive/></D:lockscope><D:locktype><D:write/></D:locktype></D:lockentry>"
        "<D:lockentry><D:lockscope><D:shared/></D:lockscope><D:locktype><D:write/></D:locktype></D:lockentry>"
        "</D:supportedlock>";
  } else if (local == "lockdiscovery") {
    // An empty element tells the client that no lock covers the resource.
    if (resource.Locks.empty()) {
      out += "<D:lockdiscovery/>";
    } else {
      Open(out, local);
      for (const DiscoveredLock& lock : resource.Locks) AppendActiveLock(out, lock);
      Close(out, local);
    }
  } else {
    // Unknown names return false and leave `out` unchanged.
    return false;
  }
  return true;
}

void AppendActiveLock(std::string& out, const DiscoveredLock& lock) {
  const ActiveLock& active = lock.Lock;
  out += "<D:activelock><D:locktype><D:write/></D:locktype><D:lockscope>";
  out += active.Details.Shared ? "<D:shared/>" : "<D:exclusive/>";
  out += "</D:lockscope>";
  // LockDetails can express only depth 0 or infinity, so only those two values are written.
  AppendText(out, "depth", active.Details.ZeroDepth ? "0" : "infinity");
  // OwnerXML is inserted unescaped because it is already XML taken from the client's request.
  if (!active.Details.OwnerXML.empty()) {
    out += "<D:owner>";
    out += active.Details.OwnerXML;
    out += "</D:owner>";
  }
  // Remaining is rounded up and clamped at zero by ViewLocked, so 90 seconds left gives
  // "Second-90".
  AppendText(out, "timeout", core::Sprintf("Second-%d", active.Remaining.count()));
  out += "<D:locktoken>";
  AppendText(out, "href", active.Token);
  out += "</D:locktoken><D:lockroot>";
  AppendText(out, "href", lock.RootHref);
  out += "</D:lockroot></D:activelock>";
}

}  // namespace dz::webdav
