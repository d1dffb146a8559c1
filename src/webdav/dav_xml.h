#pragma once

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace dz::webdav {

// The namespace "DAV:" of WebDAV's own elements and properties.
inline constexpr std::string_view kDavNamespace = "DAV:";

// An expanded XML name: namespace URI (empty for none) and local name.
struct XmlName {
  // The namespace URI.
  std::string Space;
  // The local name.
  std::string Local;
  // Names compare by namespace, then local name.
  friend auto operator<=>(const XmlName&, const XmlName&) = default;
};

// A node of a parsed XML document: an element or a run of character data.
struct XmlNode {
  // Whether this node is character data (only Text is set then).
  bool IsText = false;
  // The character data of a text node.
  std::string Text;
  // The element's name.
  XmlName Name;
  // The element's attributes, namespace declarations left out.
  std::vector<std::pair<XmlName, std::string>> Attributes;
  // The element's content in document order.
  std::vector<XmlNode> Children;

  // Whether this is an element with this name.
  bool Is(std::string_view space, std::string_view local) const {
    return !IsText && Name.Space == space && Name.Local == local;
  }
  // The child elements, text left out.
  std::vector<const XmlNode*> Elements() const;
  // The first child element with this name, or null.
  const XmlNode* Child(std::string_view space, std::string_view local) const;
  // The character data of the element and everything inside it.
  std::string InnerText() const;
};

// Parses a request body with namespace processing. Fails on malformed XML, undeclared prefixes,
// document type declarations (which no WebDAV body needs), nesting deeper than `maxDepth` and
// more than `maxItems` elements and attributes together (so that the tree stays small).
core::Result<XmlNode> ParseXml(std::string_view body, int maxDepth = 64, std::size_t maxItems = 10000);

// The content of an element as XML that stands on its own: every element declares the namespace
// it is in (inherited from `defaultSpace` until one differs), so it can be written inside any
// element whose default namespace is `defaultSpace`.
std::string InnerXml(const XmlNode& element, std::string_view defaultSpace);

// Appends an element with this name and already serialised content, declaring its namespace as
// the default one: <local xmlns="space">content</local>.
void AppendElement(std::string& out, const XmlName& name, std::string_view content);

// Appends text with XML's escapes.
void AppendEscaped(std::string& out, std::string_view text);

}  // namespace dz::webdav
