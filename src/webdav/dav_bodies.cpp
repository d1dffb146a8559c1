/*
 * Turns the XML bodies of PROPFIND, PROPPATCH and LOCK into request structs. Each parser first
 * goes through ParseRoot, which parses with ParseXml and insists on the expected DAV: root
 * element. It then walks only the DAV: children it knows and ignores the rest. PROPFIND and
 * PROPPATCH pass their property count and summed name bytes to CheckPropertyCount, and LOCK caps
 * the size of the owner's XML, so oversized requests fail with ErrTooLarge.
 */
#include "webdav/dav_bodies.h"

#include "core/fmt.h"
#include "webdav/file_system.h"

namespace dz::webdav {

namespace {

// The names of the elements inside a "prop" element.
std::vector<XmlName> PropNames(const XmlNode& prop) {
  std::vector<XmlName> names;
  // Elements skips text nodes, so only element names are collected, in document order and with
  // duplicates kept.
  for (const XmlNode* child : prop.Elements()) names.push_back(child->Name);
  return names;
}

// Checks that a request names no more properties, and no more name bytes, than allowed.
core::Status CheckPropertyCount(std::size_t count, std::size_t nameBytes) {
  if (count > kMaxPropertiesPerRequest)
    return core::Fail(core::Errorf("xml: %d properties in one request, at most %d are answered: %w", count,
                                   kMaxPropertiesPerRequest, ErrTooLarge()));
  if (nameBytes > kMaxPropertyNameBytes)
    return core::Fail(core::Errorf("xml: the property names take %d bytes, at most %d are answered: %w", nameBytes,
                                   kMaxPropertyNameBytes, ErrTooLarge()));
  return {};
}

// The bytes of a property name.
std::size_t NameBytes(const XmlName& name) { return name.Space.size() + name.Local.size(); }

// Parses the body and returns the root only when it is the DAV: element named `local`. ParseXml's
// errors pass through unchanged.
core::Result<XmlNode> ParseRoot(std::string_view body, std::string_view local) {
  auto root = ParseXml(body);
  if (!root) return core::Fail(root.error());
  if (!root->Is(kDavNamespace, local)) return core::Fail(core::Errorf("xml: the document is no DAV:%s", local));
  return root;
}

}  // namespace

core::Result<PropfindRequest> ParsePropfind(std::string_view body) {
  PropfindRequest request;
  // An empty body means allprop with no extra names, and nothing is parsed.
  if (body.empty()) return request;
  auto root = ParseRoot(body, "propfind");
  if (!root) return core::Fail(root.error());
  int forms = 0;
  // Elements of other namespaces are extensions and ignored.
  for (const XmlNode* child : root->Elements()) {
    if (child->Is(kDavNamespace, "allprop")) {
      request.Form = PropfindRequest::Kind::AllProp;
      ++forms;
    } else if (child->Is(kDavNamespace, "propname")) {
      request.Form = PropfindRequest::Kind::PropName;
      ++forms;
    } else if (child->Is(kDavNamespace, "prop")) {
      request.Form = PropfindRequest::Kind::Prop;
      request.Names = PropNames(*child);
      ++forms;
    }
  }
  // Each form element bumps the count. Zero forms are refused, and so are two, such as prop with
  // allprop or two prop elements.
  if (forms != 1) return core::Fail(core::NewError("xml: propfind needs exactly one of allprop, propname and prop"));
  if (request.Form == PropfindRequest::Kind::AllProp) {
    // Include names are read only for allprop. An include beside prop or propname is ignored.
    if (const XmlNode* include = root->Child(kDavNamespace, "include")) request.Names = PropNames(*include);
  }
  // Names are counted after the form is known, so prop names and include names face the same
  // limits.
  std::size_t nameBytes = 0;
  for (const XmlName& name : request.Names) nameBytes += NameBytes(name);
  if (auto st = CheckPropertyCount(request.Names.size(), nameBytes); !st) return core::Fail(st.error());
  return request;
}

core::Result<std::vector<PropertyChange>> ParseProppatch(std::string_view body) {
  auto root = ParseRoot(body, "propertyupdate");
  if (!root) return core::Fail(root.error());
  std::vector<PropertyChange> changes;
  for (const XmlNode* op : root->Elements()) {
    const bool set = op->Is(kDavNamespace, "set");
    // Children other than DAV:set and DAV:remove are skipped, and so are non-prop elements inside
    // them.
    if (!set && !op->Is(kDavNamespace, "remove")) continue;
    for (const XmlNode* prop : op->Elements()) {
      if (!prop->Is(kDavNamespace, "prop")) continue;
      for (const XmlNode* property : prop->Elements()) {
        // A set keeps the property's content as XML whose default namespace is the property's own,
        // so children in that namespace carry no xmlns. A remove keeps an empty value.
        changes.push_back(PropertyChange{!set, property->Name, set ? InnerXml(*property, property->Name.Space) : ""});
      }
    }
  }
  if (changes.empty()) return core::Fail(core::NewError("xml: propertyupdate without properties"));
  std::size_t nameBytes = 0;
  for (const PropertyChange& change : changes) nameBytes += NameBytes(change.Name);
  if (auto st = CheckPropertyCount(changes.size(), nameBytes); !st) return core::Fail(st.error());
  return changes;
}

core::Result<LockRequest> ParseLockInfo(std::string_view body) {
  auto root = ParseRoot(body, "lockinfo");
  if (!root) return core::Fail(root.error());
  LockRequest request;
  const XmlNode* scope = root->Child(kDavNamespace, "lockscope");
  const XmlNode* type = root->Child(kDavNamespace, "locktype");
  if (!scope || !type) return core::Fail(core::NewError("xml: lockinfo needs lockscope and locktype"));
  // Shared is tested first, so a scope naming both shared and exclusive gives a shared lock.
  if (scope->Child(kDavNamespace, "shared")) {
    request.Shared = true;
  } else if (!scope->Child(kDavNamespace, "exclusive")) {
    return core::Fail(core::NewError("xml: unknown lock scope"));
  }
  if (!type->Child(kDavNamespace, "write")) return core::Fail(core::NewError("xml: only write locks exist"));
  if (const XmlNode* owner = root->Child(kDavNamespace, "owner")) {
    // With an empty default namespace, every namespaced element of the owner declares its own
    // xmlns. The size limit applies to this rendered form.
    request.OwnerXml = InnerXml(*owner, "");
    if (request.OwnerXml.size() > kMaxLockOwnerBytes)
      return core::Fail(core::Errorf("xml: the lock owner takes %d bytes, at most %d are kept: %w",
                                     request.OwnerXml.size(), kMaxLockOwnerBytes, ErrTooLarge()));
  }
  return request;
}

}  // namespace dz::webdav
