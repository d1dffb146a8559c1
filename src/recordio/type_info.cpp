/*
 * Provides non-template helpers over type descriptions: unwrapping boxes, naming kinds and types
 * for messages, checking record descriptions and making a box present before writing into it.
 * DescriptionProblems visits each type reachable from a root once, and CheckRecord checks each
 * record's tags and whether its described members cover its bytes.
 */
#include "recordio/type_info.h"

#include <algorithm>
#include <array>
#include <set>

namespace dz::recordio {

ConstView Deref(ConstView v) {
  // Loops so that nested boxes, such as an optional Ref, unwrap fully; an empty view falls
  // straight through.
  while (v && (v.type->kind == Kind::Optional || v.type->kind == Kind::Ref)) {
    const void* held = v.type->boxGet(v.data);
    if (held == nullptr) return {};
    v = ConstView{&v.type->element(), held};
  }
  return v;
}

const TypeInfo* ListRecordType(const TypeInfo& list) {
  if (list.kind != Kind::List) return nullptr;
  const TypeInfo* t = &list.element();
  // Looks through only one box level.
  if (t->kind == Kind::Ref || t->kind == Kind::Optional) t = &t->element();
  return t->kind == Kind::Record ? t : nullptr;
}

std::string KindName(const TypeInfo& type) {
  switch (type.kind) {
    case Kind::Bool:
    case Kind::Int:
    case Kind::Uint:
    case Kind::Float:
    case Kind::String:
      // Scalars use their own printed name, such as "int64"; every other kind gets a generic word.
      return type.name;
    case Kind::Value:
    case Kind::Record:
      return "struct";
    case Kind::Optional:
    case Kind::Ref:
      return "ptr";
    case Kind::List:
      return "slice";
    case Kind::Map:
      return "map";
    case Kind::Any:
      return "interface";
  }
  return "invalid";
}

std::string_view ShortTypeName(const TypeInfo& type) {
  std::string_view name = type.name;
  const std::size_t dot = name.rfind('.');
  // A name without a dot is returned whole.
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

namespace {

// The tag keys that the record formats read.
constexpr std::array<std::string_view, 10> kKnownTagKeys = {"json",  "yaml", "xml",  "csv",   "xlsx",
                                                            "human", "wide", "list", "quiet", "mandatory"};

// The problems of one record's own description (not of the records it refers to).
void CheckRecord(const TypeInfo& t, std::vector<std::string>& problems) {
  const auto report = [&](std::string text) { problems.push_back(t.name + ": " + std::move(text)); };
  // Reported without the "name: " prefix, which would be empty.
  if (t.name.empty()) problems.emplace_back("a record type has no name");
  for (const std::string& p : t.descriptionProblems) report(p);
  for (const Member& m : t.members) {
    for (std::string_view key : m.tag.Keys()) {
      if (std::find(kKnownTagKeys.begin(), kKnownTagKeys.end(), key) == kKnownTagKeys.end()) {
        report(core::Sprintf("member %s: unknown tag key %q", m.name, std::string(key)));
      }
    }
  }
  // Members in memory order: a gap wider than alignment padding, or a tail beyond it, is a member
  // that the description left out.
  std::vector<const Member*> byOffset;
  for (const Member& m : t.members) byOffset.push_back(&m);
  std::sort(byOffset.begin(), byOffset.end(), [](const Member* a, const Member* b) { return a->offset < b->offset; });
  // Rounds `n` up to a multiple of `a`: alignUp(5, 8) = 8. An alignment of 0 leaves `n` unchanged.
  const auto alignUp = [](std::size_t n, std::size_t a) { return a == 0 ? n : (n + a - 1) / a * a; };
  std::size_t end = 0;
  for (const Member* m : byOffset) {
    const TypeInfo& mt = m->type();
    if (m->offset < end) report(core::Sprintf("member %s overlaps another member", m->name));
    // After an int32 at 0 (end 4), a double at 8 passes because alignUp(4, 8) = 8, but a double at
    // 16 reports a gap.
    if (m->offset > alignUp(end, mt.byteAlign)) report(core::Sprintf("a member before %s is not described", m->name));
    // Takes the maximum so that an overlapping member cannot pull the end back.
    end = std::max(end, m->offset + mt.byteSize);
  }
  // An empty C++ class still has size 1, which would otherwise count as an undescribed tail.
  const bool emptyRecord = t.members.empty() && t.byteSize == 1;
  // Members that end at 12 in a record aligned to 8 need a byte size of exactly 16.
  if (!emptyRecord && alignUp(end, t.byteAlign) != t.byteSize)
    report("a member after the last described one is not described");
}

}  // namespace

std::vector<std::string> DescriptionProblems(const TypeInfo& type) {
  std::vector<std::string> problems;
  std::set<const TypeInfo*> seen;
  std::vector<const TypeInfo*> pending{&type};
  while (!pending.empty()) {
    const TypeInfo* t = pending.back();
    pending.pop_back();
    // The seen set makes each type checked once and stops self-referring records from looping.
    if (!seen.insert(t).second) continue;
    if (t->kind == Kind::Record) {
      CheckRecord(*t, problems);
      for (const Member& m : t->members) pending.push_back(&m.type());
    } else if (t->element != nullptr) {
      pending.push_back(&t->element());
    }
  }
  return problems;
}

MutView BoxContent(MutView box) {
  const TypeInfo& t = *box.type;
  const void* held = t.boxGet(box.data);
  // An existing value is returned as it is; only an empty box is filled with a default value.
  return MutView{&t.element(), held != nullptr ? const_cast<void*>(held) : t.boxEmplace(box.data)};
}

}  // namespace dz::recordio
