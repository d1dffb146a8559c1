#pragma once

#include <expat.h>
#include <zip.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace dz::recordio {

// Upper bound of one decompressed workbook part; protects against zip bombs.
inline constexpr std::uint64_t kMaxWorkbookPartSize = 512ULL * 1024 * 1024;

// Closes a zip archive opened for reading.
struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
// A zip archive opened for reading.
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

// Opens the zip archive in `bytes` (which must outlive the handle); fails with "zip: not a valid
// zip file".
core::Result<ZipHandle> OpenZip(std::string_view bytes);

// Local part of a prefixed name ("x:row" → "row"). Workbook parts use one fixed vocabulary, so
// prefixes are dropped instead of resolving namespaces, which would cost a string per element.
std::string_view LocalName(const XML_Char* name);

// Value of the attribute with the given local name, or empty.
std::string_view Attribute(const XML_Char** attrs, std::string_view local);

// Streaming XML parse of one zip entry with element callbacks, its decompressed size capped.
class PartParser {
 public:
  // Called for each element's start with its local name and attributes.
  std::function<void(std::string_view, const XML_Char**)> onStart;
  // Called for each element's end with its local name.
  std::function<void(std::string_view)> onEnd;
  // Called for character data.
  std::function<void(std::string_view)> onText;
  // The most decompressed bytes the part may have; more fails with "<name>: part too large".
  std::uint64_t maxBytes = kMaxWorkbookPartSize;

  // Ends the parse from inside a callback; Parse returns `err`.
  void Stop(core::Error err);
  // Parses the entry `name`; fails when it is missing, too large or not well-formed XML.
  core::Status Parse(zip_t* zip, const std::string& name);

 private:
  XML_Parser parser_ = nullptr;
  std::optional<core::Error> failure_;
};

}  // namespace dz::recordio
