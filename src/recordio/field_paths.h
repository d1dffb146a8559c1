#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recordio/type_info.h"

namespace dz::recordio {

// An ordered list of tag keys, searched in order for each member ("wide", then "human").
using TagKeys = std::vector<std::string_view>;

// One entry of a record type's tagged-member list.
struct FieldPath {
  // The index of each embedded part on the way, then the member's own index (declaration order, from 0).
  std::vector<int> Path;
  // The column or label name: the tag value up to its first comma, exactly as written.
  std::string Tag;
  // Whether a later comma-separated part of the tag value, trimmed, is "shorten".
  bool Shorten = false;
};

// The first non-empty value of `member`'s tag among `keys`, in their order; empty when none.
std::string_view getFieldTag(const TagKeys& keys, const Member& member);

// The tagged members of `type` under `keys`, in declaration order, embedded parts entered
// in place; a member tagged "-" under any key is left out. A type that is no record has none.
std::vector<FieldPath> getTaggedFieldPaths(const TypeInfo& type, const TagKeys& keys,
                                           std::span<const int> enclosing = {});

// The member that `path` names in the record type `record` (through embedded parts, optional
// values and references); null when the path leads nowhere.
const Member* MemberAtPath(const TypeInfo& record, std::span<const int> path);

// The member at `path`, following references on the way; no value when an absent reference lies on it.
ConstView getFieldByPath(ConstView value, std::span<const int> path);

// The writable member at `path`; absent references on the way are first filled with default values.
MutView getFieldByPathForSetting(MutView value, std::span<const int> path);

// The display text of a value: empty for no value or an absent reference, a value type's own String(),
// "true"/"false", decimal integers, floats with six decimals, texts unchanged, else the default form.
std::string printableValue(ConstView value);

// The default form of a value as "%v" prints it ([a b] for a list of texts).
std::string defaultForm(ConstView value);

// Appends the cell text of one entry of `record` (a present record): a list of texts joined
// by ";", else printableValue.
void appendRowValue(std::string& out, ConstView record, const FieldPath& entry);

// The cell texts of `record` (or of the record a reference holds), one per entry, in order.
std::vector<std::string> rowValuesFromStruct(ConstView record, std::span<const FieldPath> entries);

// Column name to member value (no value where unreachable) for the tagged members under `keys`;
// empty for no value, an absent reference, a value that is no record or an empty key list.
std::map<std::string, ConstView> ExtractTaggedValues(ConstView record, const TagKeys& keys);

}  // namespace dz::recordio
