#include "webdav/save_merge.h"

#include "recordio/json_reader.h"
#include "recordio/json_writer.h"

namespace dz::webdav {

namespace {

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

}  // namespace

bool IsRecordIdentifier(std::string_view id) { return !id.empty() && id != kNilUuid; }

bool SameValue(const TypeInfo& type, const void* a, const void* b) { return JsonOf(type, a) == JsonOf(type, b); }

core::Status TakeChangedMembers(const TypeInfo& type, void* merged, const void* saved, const void* seen,
                                bool& changed) {
  for (const recordio::Member& member : type.members) {
    const TypeInfo& memberType = member.type();
    if (memberType.kind == Kind::Record) {
      if (auto taken = TakeChangedMembers(memberType, member.Of(merged), member.Of(saved), member.Of(seen), changed);
          !taken) {
        return taken;
      }
      continue;
    }
    if (SameValue(memberType, member.Of(saved), member.Of(seen))) continue;
    if (auto copied = CopyValue(memberType, member.Of(merged), member.Of(saved)); !copied) {
      return core::Fail(core::Errorf("member %s: %w", member.name, copied.error()));
    }
    changed = true;
  }
  return {};
}

}  // namespace dz::webdav
