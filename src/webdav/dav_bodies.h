#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "webdav/dav_xml.h"

namespace dz::webdav {

// What a PROPFIND asks for.
struct PropfindRequest {
  // The three forms of the request.
  enum class Kind { AllProp, PropName, Prop };
  // Which form it is; an empty body asks for all properties.
  Kind Form = Kind::AllProp;
  // The properties asked for (the "prop" form) or included besides all properties.
  std::vector<XmlName> Names;
};

// One change of a PROPPATCH, in document order.
struct PropertyChange {
  // Whether the property is removed (otherwise set).
  bool Remove = false;
  // The property.
  XmlName Name;
  // The new value as XML content that declares its namespaces (see InnerXml).
  std::string ValueXml;
};

// What a LOCK body asks for.
struct LockRequest {
  // Whether a shared lock is asked for (otherwise exclusive).
  bool Shared = false;
  // The content of the owner element as XML for a place without default namespace; empty when none.
  std::string OwnerXml;
};

// Reads a PROPFIND body; fails on malformed XML or a document that is no propfind.
core::Result<PropfindRequest> ParsePropfind(std::string_view body);
// Reads a PROPPATCH body; fails on malformed XML, a document that is no propertyupdate, or none
// of the changes.
core::Result<std::vector<PropertyChange>> ParseProppatch(std::string_view body);
// Reads a LOCK body; fails on malformed XML, a document that is no lockinfo, or a lock type other
// than write.
core::Result<LockRequest> ParseLockInfo(std::string_view body);

}  // namespace dz::webdav
