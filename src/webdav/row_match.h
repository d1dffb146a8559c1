#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "recordio/type_info.h"
#include "webdav/save_merge.h"
#include "webdav/saved_members.h"

namespace dz::webdav {

// Which of `records` each of `rows` is (RowIsRecord): rows are taken in order and each claims the
// first record in list order that no row before it claimed; nothing for a row that is no unclaimed
// record. `present[i]` names the members row i carries. The records are indexed by the value of
// each member a row is compared in, one index per member whatever sets of members the rows carry,
// and a row looks only at the records that share its value of its most selective member (the one
// whose value the fewest records share), so that time and memory grow with rows plus records.
std::vector<std::optional<std::size_t>> ClaimRecords(const recordio::TypeInfo& type, std::span<const void* const> rows,
                                                     std::span<const MemberSet* const> present,
                                                     std::span<const void* const> records, TextRule rule);

// A saved row's row among the rows of an earlier content: its place there and how far the saved
// row lies from it (RowDistance).
struct RowPair {
  std::size_t at = 0;
  std::size_t changed = 0;
};

// Pairs the saved rows without identifier `rows` with `earlier`, rows without identifier of an
// earlier content, one saved row per earlier row; `present[i]` names the members row i carries.
// First each row in turn takes the first earlier row not taken yet that it equals (RowDistance 0),
// so that equal rows pair in order. The rows left then pair by how close they lie to the earlier
// rows left (RowDistance), the closer rows first and rows equally close in file order: each takes
// the first earlier row not taken yet among those closest to it, or none once closer rows took
// them all. So rows as close to the same earlier rows take them in order, the k-th row the k-th,
// and a row closer to an earlier row than the others keeps it. Each row looks only at the earlier
// rows that share a value with it in the members where any row close enough shares one, and stops
// at the first that lies as close as the values no earlier row holds allow. Time and memory grow
// with rows plus earlier rows, ties or not, unless many rows pass over many earlier rows that share
// values with them but lie farther than their closest.
std::vector<std::optional<RowPair>> PairRows(const recordio::TypeInfo& type, std::span<const void* const> rows,
                                             std::span<const MemberSet* const> present,
                                             std::span<const void* const> earlier, TextRule rule);

// Which of `records`, the records that `rows` (rows without identifier sent as new records) made,
// each row made: the one it is (ClaimRecords), as a record made from a row holds what the row
// held; else, for the rows left, the closest record left (PairRows, the members that the
// platform fills itself on creation not compared, as the row leaves them empty); else the first
// record left, in list order. Nothing for a row once no record is left.
std::vector<std::optional<std::size_t>> MadeRecords(const recordio::TypeInfo& type, std::span<const void* const> rows,
                                                    std::span<const MemberSet* const> present,
                                                    std::span<const void* const> records, TextRule rule);

}  // namespace dz::webdav
