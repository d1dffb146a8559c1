#pragma once

#include "recordio/type_info.h"

namespace dz::recordio {

// The platform's one emptiness test: no value, zero numbers, blank texts (and
// the nil-UUID text), lists and maps without elements, absent references,
// value types by their own test, and records whose members are all empty.
// Booleans are never empty.
bool IsEmpty(ConstView value);

// The emptiness test over any described value.
template <class T>
bool IsEmpty(const T& value) {
  return IsEmpty(View(value));
}

// Whether a member tagged "omitempty" is left out: false, zero, the empty
// text, an absent reference, an empty list or map, an empty value type. A
// record counts as empty only when `recordsMayBeEmpty` is set and all its
// members are empty by this same rule.
bool IsOmittable(ConstView value, bool recordsMayBeEmpty);

}  // namespace dz::recordio
