#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/error.h"

namespace dz::webdav {

// The records of one resource as one export from the platform server gave them, decoded once;
// each table-file format is encoded from them.
class RecordSnapshot {
 public:
  virtual ~RecordSnapshot() = default;
  // The records encoded in `format` ("xlsx", "json", "yaml" or "csv"); an empty list is an empty
  // table (the header row in CSV and XLSX).
  virtual core::Result<std::string> Encode(std::string_view format) const = 0;
};

// The platform server as one resource's table files see it: the resource's records exported, and a
// saved file merged with the records on the server and imported. The virtual file system calls one
// gateway at a time.
class ResourceGateway {
 public:
  virtual ~ResourceGateway() = default;
  // All records of the resource from the server, decoded.
  virtual core::Result<std::shared_ptr<const RecordSnapshot>> Fetch() = 0;
  // Decodes `bytes` in `format` and imports the changes they make. `seen` is the content of the file
  // as the client last got it (empty when unknown): a record the file names by its identifier keeps
  // every member whose value reads the same in `bytes` as in `seen`, and every member the format
  // does not carry, from the server's current record. A failure that the content causes (it does
  // not decode, holds no records or breaks the records' rules) wraps ErrConflict; a failure of the
  // server wraps ErrBadGateway.
  virtual core::Status Import(std::string_view bytes, std::string_view format, std::string_view seen) = 0;
};

}  // namespace dz::webdav
