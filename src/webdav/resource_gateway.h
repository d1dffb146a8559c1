#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace dz::webdav {

// The platform server as one resource's table files see it: the resource's records exported and
// encoded in a file format, and encoded records decoded and imported. The virtual file system
// calls one gateway at a time.
class ResourceGateway {
 public:
  virtual ~ResourceGateway() = default;
  // All records of the resource from the server, encoded in `format` ("xlsx", "json", "yaml" or "csv").
  virtual core::Result<std::string> Export(std::string_view format) = 0;
  // Decodes `bytes` in `format` and sends the records to the server in one import. A failure that
  // the content causes (it does not decode, holds no records or breaks the records' rules) wraps
  // ErrConflict; a failure of the server wraps ErrBadGateway.
  virtual core::Status Import(std::string_view bytes, std::string_view format) = 0;
};

}  // namespace dz::webdav
