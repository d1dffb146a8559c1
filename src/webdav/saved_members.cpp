#include "webdav/saved_members.h"

#include <algorithm>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/fmt.h"
#include "core/unicode.h"
#include "recordio/csv_reader.h"
#include "recordio/field_paths.h"
#include "recordio/json_scan.h"
#include "recordio/key_plan.h"
#include "recordio/table_reader.h"
#include "recordio/xlsx_reader.h"
#include "recordio/yaml_tree.h"
#include "webdav/record_codec.h"

namespace dz::webdav {

namespace {

using recordio::Member;
using recordio::TypeInfo;

// The keys of each element of a top-level JSON array (an element that is no object has none), or
// nothing when the text is no array.
std::optional<std::vector<std::vector<std::string>>> JsonObjectKeys(std::string_view bytes) {
  constexpr std::string_view kBOM = "\xEF\xBB\xBF";
  if (bytes.starts_with(kBOM)) bytes.remove_prefix(kBOM.size());
  const auto elements = recordio::JSONArrayElements(bytes);
  if (!elements) return std::nullopt;
  std::vector<std::vector<std::string>> objects;
  for (const std::string_view text : *elements) {
    const auto element = nlohmann::json::parse(text, nullptr, false);
    std::vector<std::string>& keys = objects.emplace_back();
    if (!element.is_object()) continue;
    for (const auto& item : element.items()) keys.push_back(item.key());
  }
  return objects;
}

// The keys of each item of a YAML document's top-level sequence, or nothing when it has none.
std::optional<std::vector<std::vector<std::string>>> YamlObjectKeys(std::string_view bytes) {
  const auto tree = recordio::ReadYamlTree(bytes);
  if (!tree || tree->empty() || tree->root().type != recordio::YamlNode::Type::Sequence) return std::nullopt;
  std::vector<std::vector<std::string>> objects;
  for (const std::uint32_t item : tree->children(tree->root())) {
    const recordio::YamlNode& node = tree->at(item);
    std::vector<std::string>& keys = objects.emplace_back();
    if (node.type != recordio::YamlNode::Type::Mapping) continue;
    const auto links = tree->children(node);
    for (std::size_t k = 0; k + 1 < links.size(); k += 2) keys.emplace_back(tree->at(links[k]).text);
  }
  return objects;
}

// The members that `keys` name, matched as the format's reader matches them (JSON also ignores
// the case of a key that matches no key exactly).
MemberSet MembersOfKeys(const TypeInfo& record, const std::vector<std::string>& keys, recordio::Format format) {
  const auto& fields = recordio::KeyedFields(record, format);
  MemberSet set;
  for (const std::string& key : keys) {
    auto field = std::ranges::find(fields, key, &recordio::KeyedField::key);
    if (field == fields.end() && format == recordio::Format::JSON) {
      field =
          std::ranges::find_if(fields, [&](const recordio::KeyedField& f) { return core::EqualFoldAscii(f.key, key); });
    }
    if (field != fields.end()) set.Add(field->chain.back());
  }
  return set;
}

}  // namespace

MemberSet MemberSet::All() {
  MemberSet set;
  set.all_ = true;
  return set;
}

bool MemberSet::Has(const Member* member) const {
  return all_ || std::ranges::find(members_, member) != members_.end();
}

void MemberSet::Add(const Member* member) {
  if (member != nullptr && !Has(member)) members_.push_back(member);
}

const MemberSet& SavedMembers::Of(std::size_t index) const {
  return own_ && index < perRecord_.size() ? perRecord_[index] : shared_;
}

std::string SavedMembers::Places(std::span<const std::size_t> indexes) const {
  std::string places(PlaceNoun());
  if (indexes.size() > 1) places += 's';
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    const std::size_t index = indexes[i];
    places += i == 0 ? " " : i + 1 == indexes.size() ? " and " : ", ";
    places += std::to_string(rows_.empty() ? index + 1 : index < rows_.size() ? rows_[index] : index + 2);
  }
  return places;
}

core::Result<SavedMembers> DecodeSavedRecords(recordio::MutView list, std::string_view bytes, std::string_view format,
                                              recordio::ApostropheReading apostrophes) {
  const TypeInfo* record = recordio::ListRecordType(*list.type);
  if (record != nullptr && (format == "csv" || format == "xlsx")) {
    // A table names its members once, in its header; the readers are those of DecodeRecords. A
    // CSV row with more cells than its header was split where it should not have been (an office
    // suite that split a cell at a comma, say): read as it is, its cells would shift into the
    // columns of others, so it is refused; so is one with fewer, the end of a file read cut short,
    // whose missing cells would clear members and whose last cell may be cut inside. Two short
    // rows, which the repair would join into one record (the second's cells in the first's
    // columns), are refused too.
    std::vector<std::vector<int>> columns;
    std::vector<std::size_t> rows;
    const recordio::TableOptions options{
        .namedColumns = &columns, .refuseUnevenRows = true, .apostrophes = apostrophes, .recordRows = &rows};
    const core::Status read = format == "csv" ? recordio::ReadCSVInto(list, bytes, {}, options)
                                              : recordio::ReadXLSXInto(list, bytes, {}, options);
    if (!read) return core::Fail(core::Errorf("failed to parse %s: %w", format, read.error()));
    MemberSet header;
    for (const std::vector<int>& path : columns) header.Add(recordio::MemberAtPath(*record, path));
    SavedMembers members(std::move(header));
    members.SetRows(std::move(rows));
    return members;
  }
  if (auto decoded = DecodeRecords(list, bytes, format); !decoded) return core::Fail(decoded.error());
  if (record == nullptr || (format != "json" && format != "yaml")) return SavedMembers();
  const bool json = format == "json";
  const auto objects = json ? JsonObjectKeys(bytes) : YamlObjectKeys(bytes);
  if (!objects || objects->size() != list.type->size(list.data)) return SavedMembers();
  std::vector<MemberSet> perRecord;
  perRecord.reserve(objects->size());
  for (const auto& keys : *objects) {
    perRecord.push_back(MembersOfKeys(*record, keys, json ? recordio::Format::JSON : recordio::Format::YAML));
  }
  return SavedMembers(std::move(perRecord));
}

}  // namespace dz::webdav
