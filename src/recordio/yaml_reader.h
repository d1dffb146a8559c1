#pragma once

#include <string_view>

#include "core/error.h"
#include "recordio/table_limits.h"
#include "recordio/type_info.h"

namespace dz::recordio {

// Reads the first YAML document of `input` into `target`; later documents are not read. Mapping
// keys match members by their YAML key exactly. Keys that match no member, keys repeated within
// one mapping and values of the wrong kind are collected and reported together as
// "yaml: unmarshal errors:" with one indented line each; input without a document fails with "EOF",
// input that is not UTF-8 with "yaml: invalid UTF-8 on line N". A reading builds at most what
// `limit` allows the input's size (BuildLimitError) and no list of more than kMaxImportRecords
// elements (TooManyRecordsError).
core::Status ReadYAMLInto(MutView target, std::string_view input, const BuildLimit& limit = kImportLimit);

// Reads the first YAML document of `input` into a new T.
template <class T>
core::Result<T> FromYAML(std::string_view input) {
  T value{};
  if (auto status = ReadYAMLInto(MutableView(value), input); !status) return core::Fail(status.error());
  return value;
}

}  // namespace dz::recordio
