/*
 * Works out, once per record type and output format, which members a writer emits and under which
 * keys. Collect walks the members depth first through embedded parts and turns each remaining
 * member into a candidate. Build settles key clashes by depth and tags. KeyedFields caches the
 * survivors in the type's slot for that format, under call_once.
 */
#include "recordio/key_plan.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "core/unicode.h"

namespace dz::recordio {
namespace {

struct Candidate {
  KeyedField field;
  int depth = 0;
  bool tagged = false;
};

// TOML gets no tag key, so none of its members is dropped by "-" or takes options, and each keeps
// its member name as key, while embedded parts are still flattened.
std::string_view TagKeyOf(Format format) {
  switch (format) {
    case Format::JSON:
      return "json";
    case Format::YAML:
      return "yaml";
    case Format::XML:
      return "xml";
    case Format::TOML:
      return {};
  }
  return {};
}

// `chain` holds the members from the outer record down to the current one; it is pushed before and
// popped after each member, so it is empty again on return.
void Collect(const TypeInfo& record, Format format, std::vector<const Member*>& chain, int depth,
             std::vector<Candidate>& out) {
  const std::string_view tagKey = TagKeyOf(format);
  for (const Member& m : record.members) {
    const std::optional<std::string_view> raw = tagKey.empty() ? std::nullopt : m.tag.Lookup(tagKey);
    if (raw == "-") continue;
    const TagValue value = SplitTagValue(raw.value_or(std::string_view{}));
    chain.push_back(&m);
    if (m.embedded && (format != Format::YAML || value.HasOption("inline"))) {
      Collect(m.type(), format, chain, depth + 1, out);
      chain.pop_back();
      continue;
    }
    Candidate c;
    c.depth = depth;
    c.tagged = !value.name.empty();
    c.field.chain = chain;
    c.field.type = &m.type();
    c.field.omitEmpty = value.HasOption("omitempty");
    if (!value.name.empty()) {
      c.field.key = std::string(value.name);
    } else if (format == Format::YAML) {
      c.field.key = core::ToLower(m.embedded ? ShortTypeName(m.type()) : std::string_view(m.name));
    } else {
      c.field.key = m.name;
    }
    if (format == Format::XML) {
      std::string_view path = c.field.key;
      // A key such as "a>b>c" yields parents a and b and key c; an empty segment, as in ">c", adds
      // no parent.
      for (std::size_t gt = path.find('>'); gt != std::string_view::npos; gt = path.find('>')) {
        if (gt > 0) c.field.parents.emplace_back(path.substr(0, gt));
        path.remove_prefix(gt + 1);
      }
      c.field.key = std::string(path);
    }
    out.push_back(std::move(c));
    chain.pop_back();
  }
}

std::vector<KeyedField> Build(const TypeInfo& record, Format format) {
  std::vector<Candidate> candidates;
  std::vector<const Member*> chain;
  Collect(record, format, chain, 0, candidates);

  // Of several candidates with one key, the shallowest wins; among equally shallow ones the
  // only tagged one wins; otherwise the key is ambiguous and left out.
  std::map<std::string, std::vector<std::size_t>> byKey;
  // The map only groups indices; the plan below keeps candidate order, not key order. Example:
  // "id" at depth 0 and at depth 1 keeps the depth-0 one; two untagged "id" at depth 1 with none
  // shallower are both dropped.
  for (std::size_t i = 0; i < candidates.size(); ++i) byKey[candidates[i].field.key].push_back(i);
  std::vector<bool> keep(candidates.size(), false);
  for (const auto& [key, group] : byKey) {
    int minDepth = candidates[group.front()].depth;
    for (std::size_t i : group) minDepth = std::min(minDepth, candidates[i].depth);
    std::vector<std::size_t> shallow, tagged;
    for (std::size_t i : group) {
      if (candidates[i].depth != minDepth) continue;
      shallow.push_back(i);
      if (candidates[i].tagged) tagged.push_back(i);
    }
    if (shallow.size() == 1) {
      keep[shallow.front()] = true;
    } else if (tagged.size() == 1) {
      keep[tagged.front()] = true;
    }
  }
  std::vector<KeyedField> plan;
  plan.reserve(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (keep[i]) plan.push_back(std::move(candidates[i].field));
  }
  return plan;
}

}  // namespace

const std::vector<KeyedField>& KeyedFields(const TypeInfo& record, Format format) {
  const auto slot = static_cast<std::size_t>(format);
  std::call_once(record.planOnce[slot], [&] { record.plans[slot] = Build(record, format); });
  return record.plans[slot];
}

}  // namespace dz::recordio
