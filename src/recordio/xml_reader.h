#pragma once

#include <string_view>

#include "core/error.h"
#include "recordio/table_limits.h"
#include "recordio/type_info.h"

namespace dz::recordio {

// Reads XML into `target` with strict syntax checking. A record is read from the first top-level
// element (anything after it is not read); a list takes one element from every top-level element,
// since lists are written as sibling elements without an enclosing one, and from every child of a
// top-level element none of whose children names a member (a wrapped list,
// `<Items><Item>…</Item></Items>`). Child elements match members by their XML name ("A>B" names
// nest B inside A); other elements and all attributes are skipped. A list element of records none
// of whose children names a member fails with "element <name> holds no member of <record>".
// Input without any element fails with "EOF". A reading builds at most what `limit` allows the
// input's size (BuildLimitError), takes at most kMaxImportRecords list elements
// (TooManyRecordsError) and refuses elements nested more than kMaxImportNesting deep
// (TooDeepError) as soon as it meets them.
core::Status ReadXMLInto(MutView target, std::string_view input, const BuildLimit& limit = kImportLimit);

// Reads XML into a new T.
template <class T>
core::Result<T> FromXML(std::string_view input) {
  T value{};
  if (auto status = ReadXMLInto(MutableView(value), input); !status) return core::Fail(status.error());
  return value;
}

}  // namespace dz::recordio
