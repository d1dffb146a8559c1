#include "webdav/save_merge.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "core/fmt.h"
#include "recordio/emptiness.h"
#include "recordio/json_reader.h"
#include "recordio/json_writer.h"
#include "recordio/key_plan.h"
#include "recordio/keyed_member.h"
#include "webdav/number_text.h"

namespace dz::webdav {

namespace {

using recordio::KeyedField;
using recordio::Kind;
using recordio::TypeInfo;

constexpr std::string_view kNilUuid = "00000000-0000-0000-0000-000000000000";

// The JSON of a value; a value that has none (a NaN, say) gives an error marker no JSON equals.
std::string JsonOf(const TypeInfo& type, const void* value) {
  std::string out;
  if (!recordio::AppendJSON(out, recordio::ConstView{&type, value})) return "\x01";
  return out;
}

// Replaces the value at `to` with the value at `from`, through its JSON, which carries every value
// of the field model whole.
core::Status CopyValue(const TypeInfo& type, void* to, const void* from) {
  std::string json;
  if (auto written = recordio::AppendJSON(json, recordio::ConstView{&type, from}); !written) return written;
  type.clear(to);
  return recordio::ReadJSONInto(recordio::MutView{&type, to}, json);
}

// The text a text value holds, also inside an optional; null for other values and absent ones.
const std::string* TextOf(const TypeInfo& type, const void* value) {
  if (type.kind == Kind::String) return static_cast<const std::string*>(value);
  if (type.kind == Kind::Optional && type.element().kind == Kind::String) {
    const void* held = type.boxGet(value);
    return held == nullptr ? nullptr : static_cast<const std::string*>(held);
  }
  return nullptr;
}

// The JSON key of every record type's identifier.
constexpr std::string_view kIdentifierKey = "id";

// CountChangedMembers, passing over the member under the JSON key `skipped` (none when empty).
std::size_t CountChanged(const TypeInfo& record, const void* saved, const void* base, const MemberSet& present,
                         std::string_view skipped, TextRule rule) {
  std::size_t changed = 0;
  for (const KeyedField& field : ComparedMembers(record)) {
    if (field.key == skipped || !present.Has(field.chain.back())) continue;
    if (!KeepsBaseValue(field.Type(), field.Of(saved), field.Of(base), rule)) ++changed;
  }
  return changed;
}

// The JSON keys of the members that the platform fills itself when it creates a record, so that
// the record a row created holds them while the row left them empty: the identifier, and the
// bookkeeping of creation and change that the platform keeps (a task's "meta", with the times of
// creation and change and the accounts that made them, and its "einstelldatum", the creation time
// copied from there). Accounts, partners and clients carry no such member besides the identifier.
constexpr std::array<std::string_view, 3> kPlatformFilledKeys = {kIdentifierKey, "meta", "einstelldatum"};

}  // namespace

bool IsEmptyValue(const KeyedField& field, const void* record) {
  return recordio::IsEmpty(recordio::ConstView{&field.Type(), field.Of(record)});
}

const std::vector<KeyedField>& ComparedMembers(const TypeInfo& record) {
  return recordio::KeyedFields(record, recordio::Format::JSON);
}

bool PlatformFills(const KeyedField& field) {
  return std::ranges::find(kPlatformFilledKeys, field.key) != kPlatformFilledKeys.end();
}

std::string ValueKey(const KeyedField& field, const void* record, TextRule rule) {
  if (IsEmptyValue(field, record)) return std::string(1, '\x02');
  if (rule == TextRule::SpreadsheetNumbers) {
    if (const std::string* text = TextOf(field.Type(), field.Of(record))) {
      if (auto number = NumberKey(*text)) return '#' + *number;
    }
  }
  return JsonOf(field.Type(), field.Of(record));
}

bool IsRecordIdentifier(std::string_view id) { return !id.empty() && id != kNilUuid; }

bool SameValue(const TypeInfo& type, const void* a, const void* b) { return JsonOf(type, a) == JsonOf(type, b); }

TextRule TextRuleFor(std::string_view format) {
  return format == "csv" || format == "xlsx" ? TextRule::SpreadsheetNumbers : TextRule::Exact;
}

bool KeepsBaseValue(const TypeInfo& type, const void* saved, const void* base, TextRule rule) {
  const std::string* savedText = TextOf(type, saved);
  const std::string* baseText = TextOf(type, base);
  // Two texts compare as they are, without writing them as JSON first.
  if (savedText == nullptr || baseText == nullptr) return SameValue(type, saved, base);
  if (*savedText == *baseText) return true;
  return rule == TextRule::SpreadsheetNumbers && SpreadsheetWroteNumber(*savedText, *baseText);
}

std::size_t CountChangedMembers(const TypeInfo& record, const void* saved, const void* base, const MemberSet& present,
                                TextRule rule) {
  return CountChanged(record, saved, base, present, {}, rule);
}

bool RowShowsRecord(const TypeInfo& type, const void* row, const void* record, const MemberSet& present,
                    TextRule rule) {
  return CountChanged(type, row, record, present, kIdentifierKey, rule) == 0;
}

bool RowIsRecord(const TypeInfo& type, const void* row, const void* record, const MemberSet& present, TextRule rule) {
  bool fills = false;
  for (const KeyedField& field : ComparedMembers(type)) {
    if (!present.Has(field.chain.back())) continue;
    if (IsEmptyValue(field, row)) {
      if (!PlatformFills(field) && !IsEmptyValue(field, record)) return false;
      continue;
    }
    if (!KeepsBaseValue(field.Type(), field.Of(row), field.Of(record), rule)) return false;
    fills = fills || !PlatformFills(field);
  }
  return fills;
}

std::size_t FilledMembers(const TypeInfo& record, const void* value, const MemberSet& present) {
  std::size_t filled = 0;
  for (const KeyedField& field : ComparedMembers(record)) {
    if (present.Has(field.chain.back()) && !IsEmptyValue(field, value)) ++filled;
  }
  return filled;
}

std::optional<std::size_t> RowDistance(const TypeInfo& record, const void* saved, const void* base,
                                       const MemberSet& present, TextRule rule) {
  std::size_t changed = 0;
  std::size_t filled = 0;
  for (const KeyedField& field : ComparedMembers(record)) {
    if (!present.Has(field.chain.back())) continue;
    const void* savedValue = field.Of(saved);
    const void* baseValue = field.Of(base);
    if (IsEmptyValue(field, saved) && IsEmptyValue(field, base)) continue;
    ++filled;
    if (!KeepsBaseValue(field.Type(), savedValue, baseValue, rule)) ++changed;
  }
  if (filled == 0 || 2 * changed > filled) return std::nullopt;
  return changed;
}

core::Result<std::vector<std::string>> TakeChangedMembers(const TypeInfo& record, void* merged, const void* saved,
                                                          const void* base, const MemberSet& present, TextRule rule) {
  std::vector<std::string> keys;
  for (const KeyedField& field : ComparedMembers(record)) {
    if (!present.Has(field.chain.back()) || KeepsBaseValue(field.Type(), field.Of(saved), field.Of(base), rule))
      continue;
    const recordio::MutView to = recordio::KeyedMemberForWriting(merged, field);
    if (auto copied = CopyValue(field.Type(), to.data, field.Of(saved)); !copied) {
      return core::Fail(core::Errorf("member %s: %w", field.key, copied.error()));
    }
    keys.push_back(field.key);
  }
  return keys;
}

core::Result<std::string> ReplaceMembers(std::string_view fetched, const TypeInfo& record, const void* merged,
                                         std::span<const std::string> keys) {
  nlohmann::json object = nlohmann::json::parse(fetched, nullptr, false);
  if (!object.is_object()) return core::Fail(core::NewError("the platform's record is no JSON object"));
  for (const KeyedField& field : ComparedMembers(record)) {
    if (std::ranges::find(keys, field.key) == keys.end()) continue;
    object[field.key] = nlohmann::json::parse(JsonOf(field.Type(), field.Of(merged)), nullptr, false);
  }
  return object.dump();
}

}  // namespace dz::webdav
