#pragma once

#include "core/types/is_empty.h"
#include "recordio/type_info.h"

namespace dz::recordio {

// The platform's one emptiness test: no value, zero numbers, blank texts (and
// the nil-UUID text), lists and maps without elements, absent references,
// value types by their own test, and records whose members are all empty.
// Booleans are never empty.
bool IsEmpty(ConstView value);

// Whether T is a record described for the field model.
template <class T>
concept DescribedRecord = requires(RecordBuilder<T>& builder) {
  describe(builder);
};

// Whether a member tagged "omitempty" is left out: false, zero, the empty
// text, an absent reference, an empty list or map, an empty value type. A
// record counts as empty only when `recordsMayBeEmpty` is set and all its
// members are empty by this same rule.
bool IsOmittable(ConstView value, bool recordsMayBeEmpty);

}  // namespace dz::recordio

namespace dz::core {

// core::IsEmpty of a described record: empty when all its members are.
template <class T>
requires recordio::DescribedRecord<T>
struct EmptyTest<T> {
  // The record rule of the field model.
  static bool Check(const T& value) { return recordio::IsEmpty(recordio::View(value)); }
};

}  // namespace dz::core
