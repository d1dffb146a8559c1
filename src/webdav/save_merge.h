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

// The members a save compares: the record's JSON keys, embedded parts entered.
const std::vector<recordio::KeyedField>& ComparedMembers(const recordio::TypeInfo& record);

// Whether `field`'s value in `record` is empty.
bool IsEmptyValue(const recordio::KeyedField& field, const void* record);

// Whether the platform fills `field` itself when it creates a record: the identifier, and the
// bookkeeping of creation and change (a task's "meta" and "einstelldatum").
bool PlatformFills(const recordio::KeyedField& field);

// Whether a record identifier names a record on the server: neither empty nor the nil UUID.
bool IsRecordIdentifier(std::string_view id);

// Whether two values of one type are the same value (their JSON is equal).
bool SameValue(const recordio::TypeInfo& type, const void* a, const void* b);

// How a saved text is compared with the text it was edited from.
enum class TextRule {
  // Only the same text is unchanged: JSON and YAML files keep texts as they are.
  Exact,
  // A spreadsheet's form of a number-like text's number is unchanged too (see
  // SpreadsheetWroteNumber): spreadsheet programs write CSV and XLSX cells so.
  SpreadsheetNumbers,
};

// The rule for the saved files of `format` ("csv", "xlsx", "json", "yaml").
TextRule TextRuleFor(std::string_view format);

// Whether a saved value stands for the base value it was edited from: the same value, or, under
// TextRule::SpreadsheetNumbers, a spreadsheet's form of the base text's number.
bool KeepsBaseValue(const recordio::TypeInfo& type, const void* saved, const void* base, TextRule rule);

// The number of members of a saved record (of type `record`) that the save changes against
// `base`: members `present` in the saved file whose saved value does not keep the base value.
// Members are the record's JSON keys, embedded parts entered.
std::size_t CountChangedMembers(const recordio::TypeInfo& record, const void* saved, const void* base,
                                const MemberSet& present, TextRule rule);

// Whether a saved row without identifier shows `record`, the record it stands for: no member it
// carries besides the identifier (the JSON key "id", which the row leaves empty) changes against
// `record` as CountChangedMembers counts.
bool RowShowsRecord(const recordio::TypeInfo& type, const void* row, const void* record, const MemberSet& present,
                    TextRule rule);

// Whether a saved row without identifier is `record` as it stands, agreeing with it both ways on
// the members `present`: each member the row fills keeps the record's value (KeepsBaseValue), and
// each member it leaves empty is empty in the record too, but for the members the platform fills
// itself when it creates a record (the identifier and the bookkeeping of creation and change),
// which the row may leave empty. The row must fill at least one member the platform does not fill.
bool RowIsRecord(const recordio::TypeInfo& type, const void* row, const void* record, const MemberSet& present,
                 TextRule rule);

// The number of members `present` that `value` (a record of type `record`) fills: how many cells
// it differs in from no record at all.
std::size_t FilledMembers(const recordio::TypeInfo& record, const void* value, const MemberSet& present);

// The key of `field`'s value in `record` that the values RowIsRecord and RowDistance take for one
// another share under `rule`: one key for every empty value; for a text that reads as a number
// under TextRule::SpreadsheetNumbers, that number's (NumberKey), marked so that no JSON equals it;
// else the value's JSON.
std::string ValueKey(const recordio::KeyedField& field, const void* record, TextRule rule);

// How far a saved row without identifier lies from a row without identifier of an earlier
// content: the CountChangedMembers between them, when at most half of the members that either
// row fills differ (the same row, edited); nothing for another row.
std::optional<std::size_t> RowDistance(const recordio::TypeInfo& record, const void* saved, const void* base,
                                       const MemberSet& present, TextRule rule);

// Takes into `merged`, a copy of the server's current record, every member that
// CountChangedMembers counts, and gives the JSON keys of the members taken.
core::Result<std::vector<std::string>> TakeChangedMembers(const recordio::TypeInfo& record, void* merged,
                                                          const void* saved, const void* base, const MemberSet& present,
                                                          TextRule rule);

// The JSON object `fetched` (a record as the platform gave it) with the members under `keys`
// set to their values in `merged`; every other member, those the record type does not know
// included, stays as the platform gave it.
core::Result<std::string> ReplaceMembers(std::string_view fetched, const recordio::TypeInfo& record, const void* merged,
                                         std::span<const std::string> keys);

}  // namespace dz::webdav
