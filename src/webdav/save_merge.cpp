#include "webdav/save_merge.h"

#include <algorithm>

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
                         std::string_view skipped) {
  std::size_t changed = 0;
  for (const KeyedField& field : Compared(record)) {
    if (field.key == skipped || !present.Has(field.chain.back())) continue;
    if (!KeepsBaseValue(field.Type(), field.Of(saved), field.Of(base))) ++changed;
  }
  return changed;
}

}  // namespace

bool IsRecordIdentifier(std::string_view id) { return !id.empty() && id != kNilUuid; }

bool SameValue(const TypeInfo& type, const void* a, const void* b) { return JsonOf(type, a) == JsonOf(type, b); }

bool KeepsBaseValue(const TypeInfo& type, const void* saved, const void* base) {
  if (SameValue(type, saved, base)) return true;
  const std::string* savedText = TextOf(type, saved);
  const std::string* baseText = TextOf(type, base);
  return savedText != nullptr && baseText != nullptr && SameNumberText(*savedText, *baseText);
}

std::size_t CountChangedMembers(const TypeInfo& record, const void* saved, const void* base, const MemberSet& present) {
  return CountChanged(record, saved, base, present, {});
}

bool RowShowsRecord(const TypeInfo& type, const void* row, const void* record, const MemberSet& present) {
  return CountChanged(type, row, record, present, kIdentifierKey) == 0;
}

std::size_t FilledMembers(const TypeInfo& record, const void* value, const MemberSet& present) {
  std::size_t filled = 0;
  for (const KeyedField& field : Compared(record)) {
    if (present.Has(field.chain.back()) && !recordio::IsEmpty(recordio::ConstView{&field.Type(), field.Of(value)})) {
      ++filled;
    }
  }
  return filled;
}

std::optional<std::size_t> RowDistance(const TypeInfo& record, const void* saved, const void* base,
                                       const MemberSet& present) {
  std::size_t changed = 0;
  std::size_t filled = 0;
  for (const KeyedField& field : Compared(record)) {
    if (!present.Has(field.chain.back())) continue;
    const void* savedValue = field.Of(saved);
    const void* baseValue = field.Of(base);
    const bool empty = recordio::IsEmpty(recordio::ConstView{&field.Type(), savedValue}) &&
                       recordio::IsEmpty(recordio::ConstView{&field.Type(), baseValue});
    if (empty) continue;
    ++filled;
    if (!KeepsBaseValue(field.Type(), savedValue, baseValue)) ++changed;
  }
  if (filled == 0 || 2 * changed > filled) return std::nullopt;
  return changed;
}

core::Result<std::vector<std::string>> TakeChangedMembers(const TypeInfo& record, void* merged, const void* saved,
                                                          const void* base, const MemberSet& present) {
  std::vector<std::string> keys;
  for (const KeyedField& field : Compared(record)) {
    if (!present.Has(field.chain.back()) || KeepsBaseValue(field.Type(), field.Of(saved), field.Of(base))) continue;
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
