#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "recordio/type_info.h"
#include "webdav/saved_members.h"

namespace dz::webdav {

// Whether a record identifier names a record on the server: neither empty nor the nil UUID.
bool IsRecordIdentifier(std::string_view id);

// Whether two values of one type are the same value (their JSON is equal).
bool SameValue(const recordio::TypeInfo& type, const void* a, const void* b);

// Whether a saved value stands for the base value it was edited from: the same value, or, for
// texts that both read as numbers, the same number (a spreadsheet that reads a text column as
// numbers saves "04109" as "4109" and "+4930" as "4930"; see SameNumberText).
bool KeepsBaseValue(const recordio::TypeInfo& type, const void* saved, const void* base);

// The number of members of a saved record (of type `record`) that the save changes against
// `base`: members `present` in the saved file whose saved value does not keep the base value.
// Members are the record's JSON keys, embedded parts entered.
std::size_t CountChangedMembers(const recordio::TypeInfo& record, const void* saved, const void* base,
                                const MemberSet& present);

// Whether a saved row without identifier shows `record`, the record it stands for: no member it
// carries besides the identifier (the JSON key "id", which the row leaves empty) changes against
// `record` as CountChangedMembers counts.
bool RowShowsRecord(const recordio::TypeInfo& type, const void* row, const void* record, const MemberSet& present);

// The number of members `present` that `value` (a record of type `record`) fills: how many cells
// it differs in from no record at all.
std::size_t FilledMembers(const recordio::TypeInfo& record, const void* value, const MemberSet& present);

// How far a saved row without identifier lies from a row without identifier of an earlier
// content: the CountChangedMembers between them, when at most half of the members that either
// row fills differ (the same row, edited); nothing for another row.
std::optional<std::size_t> RowDistance(const recordio::TypeInfo& record, const void* saved, const void* base,
                                       const MemberSet& present);

// Takes into `merged`, a copy of the server's current record, every member that
// CountChangedMembers counts, and gives the JSON keys of the members taken.
core::Result<std::vector<std::string>> TakeChangedMembers(const recordio::TypeInfo& record, void* merged,
                                                          const void* saved, const void* base,
                                                          const MemberSet& present);

// The JSON object `fetched` (a record as the platform gave it) with the members under `keys`
// set to their values in `merged`; every other member, those the record type does not know
// included, stays as the platform gave it.
core::Result<std::string> ReplaceMembers(std::string_view fetched, const recordio::TypeInfo& record, const void* merged,
                                         std::span<const std::string> keys);

}  // namespace dz::webdav
