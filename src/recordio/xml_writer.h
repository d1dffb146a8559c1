#pragma once

#include <string>
#include <string_view>

#include "core/error.h"
#include "recordio/text_spill.h"
#include "recordio/type_info.h"

namespace dz::recordio {

// Appends character data with XML's escapes (quotes, apostrophes, tabs and line
// ends as character references; characters XML cannot hold as U+FFFD).
void AppendXMLText(std::string& out, std::string_view s);

// The XML of a value, indented by two blanks per level, without a declaration and
// without a line end: a record is one element named after its type, a list the
// sequence of its elements; absent members are left out, "a>b" names wrap a list.
core::Result<std::string> ToXML(ConstView value);

// Appends the XML of a value as ToXML writes it; with a `spill`, `out` is offered to it after each
// element of a list.
core::Status AppendXML(std::string& out, ConstView value, TextSpill* spill = nullptr);

// The XML of any described value.
template <class T>
core::Result<std::string> ToXML(const T& value) {
  return ToXML(View(value));
}

}  // namespace dz::recordio
