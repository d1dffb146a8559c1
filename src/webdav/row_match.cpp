#include "webdav/row_match.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <unordered_map>

namespace dz::webdav {

namespace {

using recordio::KeyedField;
using recordio::TypeInfo;

// A list of records by the key of each member's value (ValueKey), indexed one member at a time as
// rows ask for it; records taken (claimed or paired) are passed over from then on. Each member's
// index holds a hash of the key and the record's place for every record: a hash two keys share
// only makes a record a candidate, which the caller's own comparison then refuses.
class ValueIndex {
 public:
  ValueIndex(std::span<const void* const> records, TextRule rule)
      : records_(records), rule_(rule), taken_(records.size(), false) {}

  // One member's entries for one key: the records that hold a value of that key, in list order.
  struct Bucket {
    std::size_t member = 0;
    std::size_t begin = 0;
    std::size_t end = 0;

    // The number of records in the bucket, taken ones included.
    std::size_t Size() const { return end - begin; }
  };

  // The records whose value of `field` has the key of `row`'s.
  Bucket Find(const KeyedField& field, const void* row) {
    const std::size_t member = MemberOf(field);
    const std::vector<Entry>& entries = members_[member].entries;
    const std::size_t hash = std::hash<std::string>{}(ValueKey(field, row, rule_));
    const auto [first, last] = std::equal_range(entries.begin(), entries.end(), Entry{hash, 0},
                                                [](const Entry& a, const Entry& b) { return a.hash < b.hash; });
    return {member, static_cast<std::size_t>(first - entries.begin()),
            static_cast<std::size_t>(last - entries.begin())};
  }

  // Calls `visit` with the place of each record of `bucket` not taken, in list order, until it
  // returns true.
  template <class Visit>
  void Each(const Bucket& bucket, Visit visit) {
    Member& member = members_[bucket.member];
    for (std::size_t at = Open(member, bucket.begin); at < bucket.end; at = Open(member, at + 1)) {
      if (visit(member.entries[at].record)) return;
    }
  }

  // Takes the record at `place`: no bucket gives it any more.
  void Take(std::size_t place) { taken_[place] = true; }

 private:
  struct Entry {
    std::size_t hash = 0;
    std::size_t record = 0;
  };

  // One member's index: its entries by hash, then by place, and for each entry one at or after it
  // such that every entry between holds a taken record.
  struct Member {
    std::vector<Entry> entries;
    std::vector<std::size_t> skip;
  };

  // The index of `field`, made when first asked for.
  std::size_t MemberOf(const KeyedField& field) {
    const auto [known, added] = byField_.try_emplace(&field, members_.size());
    if (!added) return known->second;
    Member& member = members_.emplace_back();
    member.entries.reserve(records_.size());
    for (std::size_t i = 0; i < records_.size(); ++i) {
      member.entries.push_back({std::hash<std::string>{}(ValueKey(field, records_[i], rule_)), i});
    }
    std::ranges::sort(member.entries, [](const Entry& a, const Entry& b) {
      return a.hash != b.hash ? a.hash < b.hash : a.record < b.record;
    });
    member.skip.resize(member.entries.size());
    std::iota(member.skip.begin(), member.skip.end(), std::size_t{0});
    return known->second;
  }

  // The first entry of `member` at or after `at` whose record is not taken (the end when none),
  // shortening the way there for later looks.
  std::size_t Open(Member& member, std::size_t at) {
    std::size_t open = at;
    while (open < member.entries.size() && (member.skip[open] != open || taken_[member.entries[open].record])) {
      if (member.skip[open] == open) member.skip[open] = open + 1;
      open = member.skip[open];
    }
    for (std::size_t step = at; step < open;) {
      const std::size_t next = member.skip[step];
      member.skip[step] = open;
      step = next;
    }
    return open;
  }

  std::span<const void* const> records_;
  TextRule rule_;
  std::vector<bool> taken_;
  std::vector<Member> members_;
  std::unordered_map<const KeyedField*, std::size_t> byField_;
};

// How many of the n members a row fills, taken narrowest first, hold every earlier row that lies
// close enough to the row (at most half of them differ) and at `distance` or less (any distance
// when none is given): one more than the values such a row may differ in.
std::size_t Reach(std::size_t n, std::optional<std::size_t> distance) {
  return std::min(n / 2, distance.value_or(n)) + 1;
}

}  // namespace

std::vector<std::optional<std::size_t>> ClaimRecords(const TypeInfo& type, std::span<const void* const> rows,
                                                     std::span<const MemberSet* const> present,
                                                     std::span<const void* const> records, TextRule rule) {
  ValueIndex index(records, rule);
  std::vector<std::optional<std::size_t>> claims(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // A row is compared in the members it carries that the platform does not fill itself, and
    // must fill one of them.
    std::optional<ValueIndex::Bucket> narrowest;
    bool fills = false;
    for (const KeyedField& field : ComparedMembers(type)) {
      if (!present[r]->Has(field.chain.back()) || PlatformFills(field)) continue;
      fills = fills || !IsEmptyValue(field, rows[r]);
      const ValueIndex::Bucket bucket = index.Find(field, rows[r]);
      if (!narrowest || bucket.Size() < narrowest->Size()) narrowest = bucket;
      // No record holds the row's value: the row is none of them.
      if (narrowest->Size() == 0) break;
    }
    if (!fills) continue;
    index.Each(*narrowest, [&](std::size_t i) {
      if (!RowIsRecord(type, rows[r], records[i], *present[r], rule)) return false;
      claims[r] = i;
      index.Take(i);
      return true;
    });
  }
  return claims;
}

std::vector<std::optional<RowPair>> PairRows(const TypeInfo& type, std::span<const void* const> rows,
                                             std::span<const MemberSet* const> present,
                                             std::span<const void* const> earlier, TextRule rule) {
  ValueIndex index(earlier, rule);
  const auto distance = [&](std::size_t r, std::size_t i) {
    return RowDistance(type, rows[r], earlier[i], *present[r], rule);
  };
  // For each row, the buckets of the members it fills, the narrowest first: an earlier row that
  // it equals or lies close to shares a value with it only in members it fills.
  std::vector<std::vector<ValueIndex::Bucket>> filled(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (const KeyedField& field : ComparedMembers(type)) {
      if (present[r]->Has(field.chain.back()) && !IsEmptyValue(field, rows[r]))
        filled[r].push_back(index.Find(field, rows[r]));
    }
    std::ranges::sort(filled[r], {}, &ValueIndex::Bucket::Size);
  }
  std::vector<std::optional<RowPair>> pairs(rows.size());
  // Equal rows: an earlier row that a row equals shares each value it fills, so the narrowest
  // bucket holds it.
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (filled[r].empty()) continue;
    index.Each(filled[r].front(), [&](std::size_t i) {
      if (distance(r, i) != std::size_t{0}) return false;
      pairs[r] = RowPair{i, 0};
      index.Take(i);
      return true;
    });
  }
  // The least distance of each row left to the earlier rows left. An earlier row at a distance of
  // d or less keeps all but d at most of the n values the row fills, and all but n/2, as it lies
  // close enough, so it shares one of any min(d, n/2) + 1 of them (Reach). Every earlier row
  // differs from the row in each member whose value none of them holds, and none left equals the
  // row, so the first found at that count (1 at least) ends the search.
  std::vector<std::optional<std::size_t>> least(rows.size());
  std::size_t farthest = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (pairs[r] || filled[r].empty()) continue;
    const auto unshared = std::ranges::count(filled[r], std::size_t{0}, &ValueIndex::Bucket::Size);
    const std::size_t lowest = std::max<std::size_t>(1, static_cast<std::size_t>(unshared));
    std::optional<std::size_t>& best = least[r];
    for (std::size_t k = 0; k < Reach(filled[r].size(), best) && !(best && *best <= lowest); ++k) {
      index.Each(filled[r][k], [&](std::size_t i) {
        const auto found = distance(r, i);
        if (found && (!best || *found < *best)) best = found;
        return best && *best <= lowest;
      });
    }
    if (best) farthest = std::max(farthest, *best);
  }
  // The closer rows first, rows equally close in file order: each takes the first earlier row not
  // taken yet among those at its least distance, so that rows tied with the same earlier rows take
  // them in order; a row whose closest earlier rows closer rows took pairs with none.
  std::vector<std::vector<std::size_t>> byDistance(farthest + 1);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (least[r]) byDistance[*least[r]].push_back(r);
  }
  for (std::size_t d = 0; d < byDistance.size(); ++d) {
    for (const std::size_t r : byDistance[d]) {
      std::optional<std::size_t> first;
      for (std::size_t k = 0; k < Reach(filled[r].size(), d); ++k) {
        index.Each(filled[r][k], [&](std::size_t i) {
          if (first && *first < i) return true;
          if (distance(r, i) != d) return false;
          first = i;
          return true;
        });
      }
      if (!first) continue;
      pairs[r] = RowPair{*first, d};
      index.Take(*first);
    }
  }
  return pairs;
}

std::vector<std::optional<std::size_t>> MadeRecords(const TypeInfo& type, std::span<const void* const> rows,
                                                    std::span<const MemberSet* const> present,
                                                    std::span<const void* const> records, TextRule rule) {
  std::vector<std::optional<std::size_t>> made = ClaimRecords(type, rows, present, records, rule);
  std::vector<bool> taken(records.size(), false);
  for (const std::optional<std::size_t>& record : made) {
    if (record) taken[*record] = true;
  }
  // The rows left, each compared in the members it carries that the platform does not fill.
  std::vector<std::size_t> open;
  std::vector<const void*> openRows;
  std::vector<const MemberSet*> openMembers;
  std::unordered_map<const MemberSet*, MemberSet> compared;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (made[r]) continue;
    const auto [set, added] = compared.try_emplace(present[r]);
    if (added) {
      for (const KeyedField& field : ComparedMembers(type)) {
        if (present[r]->Has(field.chain.back()) && !PlatformFills(field)) set->second.Add(field.chain.back());
      }
    }
    open.push_back(r);
    openRows.push_back(rows[r]);
    openMembers.push_back(&set->second);
  }
  // The records left.
  std::vector<std::size_t> left;
  std::vector<const void*> leftRecords;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (taken[i]) continue;
    left.push_back(i);
    leftRecords.push_back(records[i]);
  }
  const std::vector<std::optional<RowPair>> pairs = PairRows(type, openRows, openMembers, leftRecords, rule);
  for (std::size_t k = 0; k < open.size(); ++k) {
    if (!pairs[k]) continue;
    made[open[k]] = left[pairs[k]->at];
    taken[left[pairs[k]->at]] = true;
  }
  std::size_t next = 0;
  for (std::size_t k = 0; k < open.size(); ++k) {
    if (pairs[k]) continue;
    while (next < left.size() && taken[left[next]]) ++next;
    if (next == left.size()) break;
    made[open[k]] = left[next];
    taken[left[next]] = true;
  }
  return made;
}

}  // namespace dz::webdav
