#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "webdav/dav_xml.h"

namespace dz::webdav {

// The most properties one PROPFIND or PROPPATCH may name.
inline constexpr std::size_t kMaxPropertiesPerRequest = 256;
// The most bytes the property names of one request may take together (namespaces included).
inline constexpr std::size_t kMaxPropertyNameBytes = 16u << 10;
// The most bytes a lock's owner may take as XML.
inline constexpr std::size_t kMaxLockOwnerBytes = 1u << 10;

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

// Reads a PROPFIND body; fails on malformed XML or a document that is no propfind, and with
// ErrTooLarge when it names more properties or name bytes than allowed.
core::Result<PropfindRequest> ParsePropfind(std::string_view body);
// Reads a PROPPATCH body; fails on malformed XML, a document that is no propertyupdate, or none
// of the changes, and with ErrTooLarge when it names more properties or name bytes than allowed.
core::Result<std::vector<PropertyChange>> ParseProppatch(std::string_view body);
// Reads a LOCK body; fails on malformed XML, a document that is no lockinfo, or a lock type other
// than write, and with ErrTooLarge when the owner is longer than allowed.
core::Result<LockRequest> ParseLockInfo(std::string_view body);

}  // namespace dz::webdav
