#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// One earlier content of a table file, served or saved, that a save may have been made from.
struct BaseVersion {
  // The bytes.
  std::shared_ptr<const std::string> Bytes;
  // The record that each row without identifier in Bytes created (or was found to be), by the
  // row's place among the rows without identifier; empty where none is known. May be null.
  std::shared_ptr<const std::vector<std::string>> Rows;
};

// The platform server as one resource's table files see it: the resource's records exported, and a
// saved file merged with the records on the server and imported. The virtual file system calls one
// gateway at a time.
class ResourceGateway {
 public:
  virtual ~ResourceGateway() = default;
  // All records of the resource from the server, decoded.
  virtual core::Result<std::shared_ptr<const RecordSnapshot>> Fetch() = 0;
  // Decodes `bytes` in `format` and imports the changes they make against `bases`, the earlier
  // contents of the file the save may come from, newest first. Bytes equal to a base change
  // nothing. Otherwise each record is compared with that record in the base it is closest to
  // (fewest changed members, the newest on a tie; the server's current record as it reads in
  // `format` when no base holds it), and only the members that the saved file carries and that
  // differ from that base are changed in the server's record as the server gave it. A row without
  // identifier that is the same row as one that a base's Rows names stands for that record; other
  // rows without identifier are new records. Gives the Rows of the saved bytes. A failure that the
  // content causes (it does not decode, holds no records or breaks the records' rules) wraps
  // ErrConflict; a failure of the server wraps ErrBadGateway.
  virtual core::Result<std::vector<std::string>> Import(std::string_view bytes, std::string_view format,
                                                        std::span<const BaseVersion> bases) = 0;
};

}  // namespace dz::webdav
