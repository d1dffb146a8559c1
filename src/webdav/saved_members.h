#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "recordio/csv_repair.h"
#include "recordio/type_info.h"

namespace dz::webdav {

// The members one saved record carries, named by their own member descriptions (embedded parts
// entered): the columns of a table's header, the keys of a JSON or YAML object.
class MemberSet {
 public:
  // The set of every member (what is assumed when the file cannot tell).
  static MemberSet All();
  // Whether the record carries `member`.
  bool Has(const recordio::Member* member) const;
  // Adds `member`.
  void Add(const recordio::Member* member);

 private:
  bool all_ = false;
  std::vector<const recordio::Member*> members_;
};

// The members each record of a decoded file carries: a table's header holds for every row, a
// JSON or YAML object tells its own keys.
class SavedMembers {
 public:
  // Every record carries every member.
  SavedMembers() : shared_(MemberSet::All()) {}
  // Every record carries the members of `shared`.
  explicit SavedMembers(MemberSet shared) : shared_(std::move(shared)) {}
  // Each record carries its own members, in list order.
  explicit SavedMembers(std::vector<MemberSet> perRecord)
      : shared_(MemberSet::All()), perRecord_(std::move(perRecord)), own_(true) {}

  // The members of record `index`.
  const MemberSet& Of(std::size_t index) const;

  // Notes the row of a table each record was read from, counted from 1 (CSV: the line it starts
  // on), in list order.
  void SetRows(std::vector<std::size_t> rows) { rows_ = std::move(rows); }

  // Where the records `indexes` stand in their file: rows of a table ("row 3", "rows 3 and 6"),
  // records of a JSON or YAML list counted from 1 ("records 1, 2 and 4").
  std::string Places(std::span<const std::size_t> indexes) const;

  // What one of the records is in its file: "row" in a table, "record" in a JSON or YAML list.
  std::string_view PlaceNoun() const { return rows_.empty() ? "record" : "row"; }

 private:
  MemberSet shared_;
  std::vector<MemberSet> perRecord_;
  bool own_ = false;
  std::vector<std::size_t> rows_;
};

// Decodes the content of a table file like DecodeRecords and tells which members each record
// carries and where it stands; a CSV row with more cells than its header is refused, and so are
// rows with fewer and rows the repair would join; a CSV row that has the header's width both with
// apostrophes as quotes and as it stands is read by `apostrophes`. When a JSON or YAML file's
// objects cannot be told apart from its records, every record counts as carrying every member.
core::Result<SavedMembers> DecodeSavedRecords(
    recordio::MutView list, std::string_view bytes, std::string_view format,
    recordio::ApostropheReading apostrophes = recordio::ApostropheReading::Quotes);

}  // namespace dz::webdav
