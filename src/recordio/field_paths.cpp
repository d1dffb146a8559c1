/*
 * Walks record types by member index paths and renders values as text. getTaggedFieldPaths turns
 * member tags into FieldPath lists, flattening embedded parts. getFieldByPath,
 * getFieldByPathForSetting and MemberAtPath follow such paths through values or types.
 * AppendDefault produces the "%v"-like default form, and AppendPrintable produces the display form
 * used for cells. Both hand scalar kinds to AppendScalar, which hands floats and composites back
 * to AppendDefault. appendRowValue and rowValuesFromStruct turn these into table cells.
 */
#include "recordio/field_paths.h"

#include "core/fmt.h"
#include "recordio/number_text.h"

namespace dz::recordio {
namespace {

// The "%v" text of a float of the given width: the shortest digits that read back as the same value.
std::string FloatDefault(double v, int bits) {
  // A member stored as a 32-bit float is narrowed back first, so it prints the digits a float
  // needs rather than those of its widened double.
  return bits == 32 ? core::Sprintf("%v", static_cast<float>(v)) : core::Sprintf("%v", v);
}

// Mirrors the default form for generic values: null gives "<nil>", arrays "[a b]", and objects
// "map[k:v ...]" in the key order nlohmann::json keeps, which is sorted.
void AppendAnyDefault(std::string& out, const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      out += "<nil>";
      break;
    case nlohmann::json::value_t::boolean:
      out += j.get<bool>() ? "true" : "false";
      break;
    case nlohmann::json::value_t::number_integer:
      AppendInteger(out, j.get<std::int64_t>());
      break;
    case nlohmann::json::value_t::number_unsigned:
      AppendInteger(out, j.get<std::uint64_t>());
      break;
    case nlohmann::json::value_t::number_float:
      out += FloatDefault(j.get<double>(), 64);
      break;
    case nlohmann::json::value_t::string:
      out += j.get_ref<const std::string&>();
      break;
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& item : j) {
        if (!first) out += ' ';
        first = false;
        AppendAnyDefault(out, item);
      }
      out += ']';
      break;
    }
    case nlohmann::json::value_t::object: {
      out += "map[";
      bool first = true;
      for (const auto& [k, item] : j.items()) {
        if (!first) out += ' ';
        first = false;
        out += k;
        out += ':';
        AppendAnyDefault(out, item);
      }
      out += ']';
      break;
    }
  }
}

// Declared ahead because AppendScalar and AppendDefault call each other.
void AppendDefault(std::string& out, ConstView v);

// The kinds sent back to AppendDefault are exactly those AppendDefault never sends here, so the
// two cannot bounce a value between them.
void AppendScalar(std::string& out, ConstView v) {
  const TypeInfo& t = *v.type;
  switch (t.kind) {
    case Kind::Bool:
      out += *static_cast<const bool*>(v.data) ? "true" : "false";
      break;
    case Kind::Int:
      AppendInteger(out, t.loadInt(v.data));
      break;
    case Kind::Uint:
      AppendInteger(out, t.loadUint(v.data));
      break;
    case Kind::String:
      out += *static_cast<const std::string*>(v.data);
      break;
    case Kind::Value:
      // A value type prints through its own display function.
      out += t.display(v.data);
      break;
    case Kind::Any:
      AppendAnyDefault(out, *static_cast<const nlohmann::json*>(v.data));
      break;
    case Kind::Float:
    case Kind::Record:
    case Kind::Optional:
    case Kind::Ref:
    case Kind::List:
    case Kind::Map:
      AppendDefault(out, v);
  }
}

void AppendDefault(std::string& out, ConstView v) {
  // This is also what an optional or reference prints when Deref yields no value for it.
  if (!v) {
    out += "<nil>";
    return;
  }
  const TypeInfo& t = *v.type;
  switch (t.kind) {
    case Kind::Float:
      out += FloatDefault(t.loadFloat(v.data), t.bits);
      break;
    case Kind::Optional:
    case Kind::Ref:
      AppendDefault(out, Deref(v));
      break;
    case Kind::List: {
      out += '[';
      const std::size_t n = t.size(v.data);
      for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) out += ' ';
        // Elements are separated by single spaces, e.g. a list of texts a and b gives [a b].
        AppendDefault(out, ConstView{&t.element(), t.listAt(v.data, i)});
      }
      out += ']';
      break;
    }
    case Kind::Map: {
      out += "map[";
      bool first = true;
      // Entries print as key:value, in the order ForEachEntry yields them.
      ForEachEntry(v, [&](const std::string& key, const void* item) {
        if (!first) out += ' ';
        first = false;
        out += key;
        out += ':';
        AppendDefault(out, ConstView{&t.element(), item});
      });
      out += ']';
      break;
    }
    case Kind::Record: {
      // Members print by value only, without names, in declaration order, e.g. {1 x}.
      out += '{';
      bool first = true;
      for (const Member& m : t.members) {
        if (!first) out += ' ';
        first = false;
        AppendDefault(out, ConstView{&m.type(), m.Of(v.data)});
      }
      out += '}';
      break;
    }
    case Kind::Bool:
    case Kind::Int:
    case Kind::Uint:
    case Kind::String:
    case Kind::Value:
    case Kind::Any:
      AppendScalar(out, v);
  }
}

void AppendPrintable(std::string& out, ConstView v) {
  // No value gives no text, unlike the "<nil>" of the default form, so the cell stays empty.
  if (!v) return;
  const TypeInfo& t = *v.type;
  switch (t.kind) {
    case Kind::Optional:
    case Kind::Ref:
      if (const ConstView held = Deref(v)) AppendPrintable(out, held);
      break;
    case Kind::Float:
      // Six decimals: 2.5 gives 2.500000.
      out += core::Sprintf("%f", t.loadFloat(v.data));
      break;
    case Kind::Any:
      // A generic value shows what it holds: a floating-point number like a float member.
      if (const auto& j = *static_cast<const nlohmann::json*>(v.data); j.is_number_float()) {
        out += core::Sprintf("%f", j.get<double>());
      } else {
        AppendAnyDefault(out, j);
      }
      break;
    case Kind::List:
    case Kind::Map:
    case Kind::Record:
      // Composites take the default form, so a float inside a list prints with shortest digits,
      // not six decimals.
      AppendDefault(out, v);
      break;
    case Kind::Bool:
    case Kind::Int:
    case Kind::Uint:
    case Kind::String:
    case Kind::Value:
      AppendScalar(out, v);
  }
}

}  // namespace

std::string_view getFieldTag(const TagKeys& keys, const Member& member) {
  for (std::string_view key : keys) {
    const std::string_view value = member.tag.Get(key);
    // A key whose value is empty falls through to the next key, so {"wide", "human"} uses the
    // "human" name where "wide" gives none.
    if (!value.empty()) return value;
  }
  return {};
}

std::vector<FieldPath> getTaggedFieldPaths(const TypeInfo& type, const TagKeys& keys, std::span<const int> enclosing) {
  std::vector<FieldPath> out;
  if (type.kind != Kind::Record) return out;
  std::vector<int> path(enclosing.begin(), enclosing.end());
  for (std::size_t i = 0; i < type.members.size(); ++i) {
    const Member& m = type.members[i];
    bool excluded = false;
    // Exclusion uses Lookup under every key, so "-" under any one key drops the member even when
    // another key names it.
    for (std::string_view key : keys) excluded = excluded || m.tag.Lookup(key) == "-";
    if (excluded) continue;
    // `path` is shared scratch. Each index is pushed before use and popped after, so every
    // FieldPath holds the full chain; e.g. member 2 of embedded member 0 gives {0, 2}.
    path.push_back(static_cast<int>(i));
    // An embedded part adds its own tagged members in its place rather than a column of its own.
    // Untagged plain members add nothing.
    if (m.embedded) {
      for (FieldPath& inner : getTaggedFieldPaths(m.type(), keys, path)) out.push_back(std::move(inner));
    } else if (const std::string_view tag = getFieldTag(keys, m); !tag.empty()) {
      const TagValue value = SplitTagValue(tag);
      out.push_back(FieldPath{path, std::string(value.name), value.HasOption("shorten")});
    }
    path.pop_back();
  }
  return out;
}

const Member* MemberAtPath(const TypeInfo& record, std::span<const int> path) {
  const TypeInfo* t = &record;
  const Member* member = nullptr;
  for (const int i : path) {
    while (t->kind == Kind::Ref || t->kind == Kind::Optional) t = &t->element();
    if (t->kind != Kind::Record || i < 0 || static_cast<std::size_t>(i) >= t->members.size()) return nullptr;
    member = &t->members[static_cast<std::size_t>(i)];
    t = &member->type();
  }
  return member;
}

ConstView getFieldByPath(ConstView value, std::span<const int> path) {
  for (const int index : path) {
    // Each step looks through boxes first; an absent one ends the walk with no value.
    value = Deref(value);
    if (!value || value.type->kind != Kind::Record || index < 0 ||
        static_cast<std::size_t>(index) >= value.type->members.size()) {
      return {};
    }
    const Member& m = value.type->members[static_cast<std::size_t>(index)];
    value = ConstView{&m.type(), m.Of(value.data)};
  }
  return value;
}

MutView getFieldByPathForSetting(MutView value, std::span<const int> path) {
  for (const int index : path) {
    while (value && (value.type->kind == Kind::Optional || value.type->kind == Kind::Ref)) {
      // The loop handles boxes nested in boxes before the member index is applied.
      value = BoxContent(value);
    }
    if (!value || value.type->kind != Kind::Record || index < 0 ||
        static_cast<std::size_t>(index) >= value.type->members.size()) {
      return {};
    }
    const Member& m = value.type->members[static_cast<std::size_t>(index)];
    value = MutView{&m.type(), m.Of(value.data)};
  }
  return value;
}

std::string printableValue(ConstView value) {
  std::string out;
  AppendPrintable(out, value);
  return out;
}

std::string defaultForm(ConstView value) {
  std::string out;
  AppendDefault(out, value);
  return out;
}

void appendRowValue(std::string& out, ConstView record, const FieldPath& entry) {
  const ConstView v = getFieldByPath(record, entry.Path);
  if (!v) return;
  // A list of texts is joined raw, e.g. a and b give a;b. Under the ";" CSV writer, QuoteTail then
  // quotes such a cell.
  if (v.type->kind == Kind::List && v.type->element().kind == Kind::String) {
    const std::size_t n = v.type->size(v.data);
    for (std::size_t i = 0; i < n; ++i) {
      if (i > 0) out += ';';
      out += *static_cast<const std::string*>(v.type->listAt(v.data, i));
    }
    return;
  }
  AppendPrintable(out, v);
}

std::vector<std::string> rowValuesFromStruct(ConstView record, std::span<const FieldPath> entries) {
  // Resolved once, so a reference to a record gives the cells of the record it holds.
  record = Deref(record);
  std::vector<std::string> row;
  row.reserve(entries.size());
  // Each entry gets its own cell, even an empty one for an unreachable member, so cells stay
  // aligned with the entries.
  for (const FieldPath& entry : entries) appendRowValue(row.emplace_back(), record, entry);
  return row;
}

std::map<std::string, ConstView> ExtractTaggedValues(ConstView record, const TagKeys& keys) {
  std::map<std::string, ConstView> out;
  record = Deref(record);
  if (!record || keys.empty() || record.type->kind != Kind::Record) return out;
  for (const FieldPath& entry : getTaggedFieldPaths(*record.type, keys)) {
    // When two members carry the same tag, the later one in path order replaces the earlier one.
    out[entry.Tag] = getFieldByPath(record, entry.Path);
  }
  return out;
}

}  // namespace dz::recordio
