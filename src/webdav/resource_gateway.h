#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace dz::webdav {

// One earlier content of a table file, served or saved, that a save may have been made from.
struct BaseVersion {
  // The bytes.
  std::shared_ptr<const std::string> Bytes;
  // The record that each row without identifier in Bytes created (or was found to be), by the
  // row's place among the rows without identifier; empty where none is known. May be null.
  std::shared_ptr<const std::vector<std::string>> Rows;
};

// The records of one resource as one export from the platform server gave them, decoded once;
// each table-file format is encoded from them.
class RecordSnapshot {
 public:
  virtual ~RecordSnapshot() = default;
  // The records encoded in `format` ("xlsx", "json", "yaml" or "csv"); an empty list is an empty
  // table (the header row in CSV and XLSX).
  virtual core::Result<std::string> Encode(std::string_view format) const = 0;
  // Whether `saved`, bytes a client saved in `format`, still shows these records, so that saving
  // them again would change nothing: the file holds each record once, under its identifier or as
  // a row without identifier that `saved`'s Rows name, no member the file carries differs from the
  // record as `format` shows it (by CountChangedMembers), and it holds no other row.
  virtual bool Shows(const BaseVersion& saved, std::string_view format) const = 0;
};

// What a save did on the server.
struct SaveOutcome {
  // The record that each row without identifier in the saved bytes stands for, by the row's place
  // among them (the Rows of the saved bytes as a BaseVersion); empty where none is known.
  std::vector<std::string> Rows;
  // Whether records were sent to the server; false when the save changes nothing there.
  bool Imported = false;
};

// The platform server as one resource's table files see it: the resource's records exported, and a
// saved file merged with the records on the server and imported. The virtual file system calls one
// gateway at a time.
class ResourceGateway {
 public:
  virtual ~ResourceGateway() = default;
  // All records of the resource from the server, decoded.
  virtual core::Result<std::shared_ptr<const RecordSnapshot>> Fetch() = 0;
  // Decodes `bytes` in `format` and imports the changes they make against one base: the only one
  // of `bases` when there is one (the content the save was made from), else the one of `bases`
  // (earlier contents of the file, newest first) closest to the saved file as a whole (the fewest
  // differing cells, the newest on a tie). Bytes equal to the base change nothing. Otherwise each
  // record is compared with its record in the base (by identifier; the server's current record as
  // it reads in `format` when the base lacks it), and only the members that the saved file carries
  // and that differ from the base are changed in the server's record as the server gave it. A row
  // without identifier that is the same row as one that the base's Rows names stands for that
  // record, unless the saved file holds that record under its identifier; other rows without
  // identifier are new records. A record unchanged against the base is never sent; one changed
  // that the server no longer lists is refused. A failure that the content causes (it does not
  // decode, holds no records, breaks the records' rules or changes a record the server no longer
  // lists) wraps ErrConflict; a failure of the server wraps ErrBadGateway.
  virtual core::Result<SaveOutcome> Import(std::string_view bytes, std::string_view format,
                                           std::span<const BaseVersion> bases) = 0;
};

}  // namespace dz::webdav
