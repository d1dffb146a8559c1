#include "webdav/save_merge.h"

#include <algorithm>
#include <unordered_map>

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

// The keyed members a save compares.
const std::vector<KeyedField>& Compared(const TypeInfo& record) {
  return recordio::KeyedFields(record, recordio::Format::JSON);
}

// The JSON key of every record type's identifier.
constexpr std::string_view kIdentifierKey = "id";

// CountChangedMembers, passing over the member under the JSON key `skipped` (none when empty).
std::size_t CountChanged(const TypeInfo& record, const void* saved, const void* base, const MemberSet& present,
                         std::string_view skipped, TextRule rule) {
  std::size_t changed = 0;
  for (const KeyedField& field : Compared(record)) {
    if (field.key == skipped || !present.Has(field.chain.back())) continue;
    if (!KeepsBaseValue(field.Type(), field.Of(saved), field.Of(base), rule)) ++changed;
  }
  return changed;
}

// Whether `value` (of `field`'s type) is empty.
bool IsEmptyValue(const KeyedField& field, const void* record) {
  return recordio::IsEmpty(recordio::ConstView{&field.Type(), field.Of(record)});
}

// Marks a key that is a number (NumberKey) rather than a value's JSON, which never begins so.
constexpr char kNumberKeyMark = '#';

// The keys under which a base value is found by the saved values that keep it (KeepsBaseValue):
// its JSON and, for a text that reads as a number under TextRule::SpreadsheetNumbers, that number.
std::vector<std::string> BaseValueKeys(const TypeInfo& type, const void* base, TextRule rule) {
  std::vector<std::string> keys{JsonOf(type, base)};
  if (rule != TextRule::SpreadsheetNumbers) return keys;
  if (const std::string* text = TextOf(type, base)) {
    if (auto number = NumberKey(*text)) keys.push_back(kNumberKeyMark + *number);
  }
  return keys;
}

// The key under which a saved value looks for the base values it keeps: its number when it is a
// spreadsheet's form of one under TextRule::SpreadsheetNumbers, else its JSON.
std::string SavedValueKey(const TypeInfo& type, const void* saved, TextRule rule) {
  if (rule == TextRule::SpreadsheetNumbers) {
    if (const std::string* text = TextOf(type, saved); text != nullptr && IsSpreadsheetNumber(*text)) {
      if (auto number = NumberKey(*text)) return kNumberKeyMark + *number;
    }
  }
  return JsonOf(type, saved);
}

}  // namespace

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

bool RowFillsRecord(const TypeInfo& type, const void* row, const void* record, const MemberSet& present,
                    TextRule rule) {
  bool fills = false;
  for (const KeyedField& field : Compared(type)) {
    if (field.key == kIdentifierKey || !present.Has(field.chain.back()) || IsEmptyValue(field, row)) continue;
    if (!KeepsBaseValue(field.Type(), field.Of(row), field.Of(record), rule)) return false;
    fills = true;
  }
  return fills;
}

std::vector<std::optional<std::size_t>> ClaimRecords(const TypeInfo& type, std::span<const void* const> rows,
                                                     std::span<const MemberSet* const> present,
                                                     std::span<const void* const> records, TextRule rule) {
  const std::vector<KeyedField>& fields = Compared(type);
  // The records by the keys of their values, made for a member when a row first looks there.
  std::vector<std::optional<std::unordered_map<std::string, std::vector<std::size_t>>>> index(fields.size());
  std::vector<bool> claimed(records.size(), false);
  std::vector<std::optional<std::size_t>> claims(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // The row looks up the records by the first member it fills, then checks them whole.
    const auto first = std::ranges::find_if(fields, [&](const KeyedField& field) {
      return field.key != kIdentifierKey && present[r]->Has(field.chain.back()) && !IsEmptyValue(field, rows[r]);
    });
    if (first == fields.end()) continue;
    auto& byKey = index[static_cast<std::size_t>(first - fields.begin())];
    if (!byKey) {
      byKey.emplace();
      for (std::size_t i = 0; i < records.size(); ++i) {
        for (std::string& key : BaseValueKeys(first->Type(), first->Of(records[i]), rule)) {
          (*byKey)[std::move(key)].push_back(i);
        }
      }
    }
    const auto found = byKey->find(SavedValueKey(first->Type(), first->Of(rows[r]), rule));
    if (found == byKey->end()) continue;
    for (const std::size_t i : found->second) {
      if (claimed[i] || !RowFillsRecord(type, rows[r], records[i], *present[r], rule)) continue;
      claimed[i] = true;
      claims[r] = i;
      break;
    }
  }
  return claims;
}

std::size_t FilledMembers(const TypeInfo& record, const void* value, const MemberSet& present) {
  std::size_t filled = 0;
  for (const KeyedField& field : Compared(record)) {
    if (present.Has(field.chain.back()) && !IsEmptyValue(field, value)) ++filled;
  }
  return filled;
}

std::optional<std::size_t> RowDistance(const TypeInfo& record, const void* saved, const void* base,
                                       const MemberSet& present, TextRule rule) {
  std::size_t changed = 0;
  std::size_t filled = 0;
  for (const KeyedField& field : Compared(record)) {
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
  for (const KeyedField& field : Compared(record)) {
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
  for (const KeyedField& field : Compared(record)) {
    if (std::ranges::find(keys, field.key) == keys.end()) continue;
    object[field.key] = nlohmann::json::parse(JsonOf(field.Type(), field.Of(merged)), nullptr, false);
  }
  return object.dump();
}

}  // namespace dz::webdav
