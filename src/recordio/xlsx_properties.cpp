#include "recordio/xlsx_properties.h"

#include "core/fmt.h"
#include "recordio/xlsx_parts.h"

namespace dz::recordio {

namespace {

// The most bytes the package's relationships part may take when it is read.
constexpr std::size_t kMaxPackageRelsBytes = 1u << 20;

// The path of the custom properties part that the package's relationships name; empty for none.
std::string CustomPropertiesPart(zip_t* zip) {
  if (zip_name_locate(zip, "_rels/.rels", 0) < 0) return {};
  std::string target;
  PartParser rels;
  rels.maxBytes = kMaxPackageRelsBytes;
  rels.onStart = [&](std::string_view el, const XML_Char** attrs) {
    if (el == "Relationship" && target.empty() && Attribute(attrs, "Type").ends_with("/custom-properties"))
      target = Attribute(attrs, "Target");
  };
  if (!rels.Parse(zip, "_rels/.rels")) return {};
  // Targets are relative to the package's root.
  if (target.starts_with('/')) target.erase(0, 1);
  return target;
}

}  // namespace

std::optional<std::string> ReadXLSXCustomProperty(std::string_view workbook, std::string_view name) {
  auto zip = OpenZip(workbook);
  if (!zip) return std::nullopt;
  const std::string part = CustomPropertiesPart(zip->get());
  if (part.empty() || zip_name_locate(zip->get(), part.c_str(), 0) < 0) return std::nullopt;
  // Inside the property of that name, the text of its value element.
  int depth = 0;
  bool found = false;
  std::string value;
  PartParser properties;
  properties.maxBytes = kMaxCustomPropertiesBytes;
  properties.onStart = [&](std::string_view el, const XML_Char** attrs) {
    if (depth > 0) {
      ++depth;
    } else if (el == "property" && !found && Attribute(attrs, "name") == name) {
      depth = 1;
      found = true;
    }
  };
  properties.onEnd = [&](std::string_view) {
    if (depth > 0) --depth;
  };
  properties.onText = [&](std::string_view text) {
    if (depth < 2) return;
    if (value.size() + text.size() > kMaxCustomPropertyBytes)
      return properties.Stop(core::NewError("custom property too long"));
    value.append(text);
  };
  if (!properties.Parse(zip->get(), part) || !found) return std::nullopt;
  return value;
}

}  // namespace dz::recordio
