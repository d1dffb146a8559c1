#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "recordio/xlsx_writer.h"

namespace dz::webdav {

// One earlier content of a table file, served or saved, that a save may have been made from.
struct BaseVersion {
  // The bytes.
  std::shared_ptr<const std::string> Bytes;
  // The record that each row without identifier in Bytes created (or was found to be), by the
  // row's place among the rows without identifier; empty where none is known. May be null.
  std::shared_ptr<const std::vector<std::string>> Rows;
  // The format of Bytes ("xlsx", "json", "yaml" or "csv"); the saved file's when empty.
  std::string Format;
};

// How a save's base is chosen among the versions it may have been made from.
enum class BaseChoice {
  // The versions are copies the saving client holds, of the saved file first and then of the
  // resource's other files, or the saved file's versions that a workbook's token names, newest
  // first: the one closest to the saved records wins, the first on a tie. A row
  // without identifier of a version stands for the record it created; the saved file's rows
  // without identifier are paired with such rows (an edited row stays its record), in the choice
  // only with those of the copy of the saved file.
  ClientsCopies,
  // The versions are the saved file's kept contents, newest first, none known to be the
  // client's: the one closest to the saved file wins, the newest on a tie. The saved file's rows
  // without identifier are never paired with a version's rows: a stranger's rows are its own.
  ClosestKept,
};

// The versions a save may have been made from.
struct SaveBases {
  // The candidates; a save without any is compared with the server's records alone.
  std::vector<BaseVersion> Versions;
  // How the base is chosen among them.
  BaseChoice Choice = BaseChoice::ClosestKept;
  // The client's copy is older than every kept version: a save that would change something is
  // refused.
  bool Outdated = false;
};

// The records a save decoded from the bytes it saved, kept in the gateway's own form so that
// later checks of those bytes need not decode them again.
class DecodedSave {
 public:
  virtual ~DecodedSave() = default;
};

// Bytes a client saved, as a table file holds them.
struct SavedContent {
  // The bytes and what their rows without identifier stand for.
  BaseVersion Version;
  // Their records as the save decoded them; null when they are to be decoded anew.
  std::shared_ptr<const DecodedSave> Decoded;
};

// How closely saved bytes must show the records for them to stay a table file's content.
enum class ShowRule {
  // Saving them again would change nothing: spreadsheet forms of numbers count as unchanged and
  // rows without identifier may stand for the records they created.
  SavingChangesNothing,
  // Every cell holds exactly what the records give and every row names its record by identifier.
  Exactly,
};

// The records of one resource as one export from the platform server gave them, decoded once;
// each table-file format is encoded from them.
class RecordSnapshot {
 public:
  virtual ~RecordSnapshot() = default;
  // The records encoded in `format` ("xlsx", "json", "yaml" or "csv"); an empty list is an empty
  // table (the header row in CSV and XLSX). A workbook carries the custom document properties that
  // `properties` make, when given.
  virtual core::Result<std::string> Encode(std::string_view format,
                                           const recordio::WorkbookProperties& properties) const = 0;
  // Whether `saved`, bytes a client saved in `format`, still shows these records by `rule`: the
  // file holds each record once (under its identifier, or, when the rule allows, as a row without
  // identifier that its Rows name), no member the file carries differs from the record as
  // `format` shows it, and it holds no other row. `encoded` is what Encode gave for `format`.
  virtual bool Shows(const SavedContent& saved, std::string_view format, ShowRule rule,
                     std::string_view encoded) const = 0;
};

// What a save did on the server.
struct SaveOutcome {
  // The record that each row without identifier in the saved bytes stands for, by the row's place
  // among them (the Rows of the saved bytes as a BaseVersion); empty where none is known.
  std::vector<std::string> Rows;
  // Whether records were sent to the server; false when the save changes nothing there.
  bool Imported = false;
  // The saved records as decoded; null when the save did not decode them.
  std::shared_ptr<const DecodedSave> Decoded;
  // Whether the saved bytes have the header and rows of what this program writes
  // (LaidOutAsWritten): all its columns and no other, no blank row.
  bool AsWritten = true;
};

// The platform server as one resource's table files see it: the resource's records exported, and a
// saved file merged with the records on the server and imported. The virtual file system calls one
// gateway at a time.
class ResourceGateway {
 public:
  virtual ~ResourceGateway() = default;
  // All records of the resource from the server, decoded.
  virtual core::Result<std::shared_ptr<const RecordSnapshot>> Fetch() = 0;
  // Decodes `bytes` in `format` and imports the changes they make against one base, chosen among
  // `bases` (the only one when there is one; see BaseChoice). Bytes equal to a version of the
  // saved file change nothing. Otherwise each record is compared with its record in the base (by
  // identifier; the server's current record as it reads in `format` when the base lacks it), and
  // only the members that the saved file carries and that differ from the base are changed in the
  // server's record as the server gave it; CSV and XLSX files compare texts by
  // TextRule::SpreadsheetNumbers. A row without identifier that is the same row as one that the
  // base's Rows names (in a copy the client held) stands for that record, unless the saved file
  // holds that record under its identifier; else a row that agrees both ways with a record the
  // server lists (each cell it fills holds the record's value, each cell it leaves empty is empty
  // in the record too, but for the members the platform fills itself on creation), and that no
  // other row names or claimed before, is that record; other rows without identifier are new
  // records. A record unchanged against the base is never sent. A failure that the content causes
  // (it does not decode, holds no records, breaks the records' rules, changes a record the server
  // no longer lists, names a record neither the base nor the server knows, or changes something
  // while its copy is outdated) wraps ErrConflict; a failure of the server wraps ErrBadGateway.
  virtual core::Result<SaveOutcome> Import(std::string_view bytes, std::string_view format, const SaveBases& bases) = 0;
};

}  // namespace dz::webdav
