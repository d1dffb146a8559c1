#pragma once

#include <string>
#include <string_view>

#include "core/error.h"
#include "recordio/type_info.h"

namespace dz::webdav {

// Whether a record identifier names a record on the server: neither empty nor the nil UUID.
bool IsRecordIdentifier(std::string_view id);

// Whether two values of one type are the same value (their JSON is equal).
bool SameValue(const recordio::TypeInfo& type, const void* a, const void* b);

// Takes into `merged`, a copy of the server's current record, every member that the user changed:
// each member whose value in `saved` differs from its value in `seen` (the same record as the
// client got it, read from the same format). Members that are records themselves are compared
// member by member. Sets `changed` when a member was taken.
core::Status TakeChangedMembers(const recordio::TypeInfo& type, void* merged, const void* saved, const void* seen,
                                bool& changed);

}  // namespace dz::webdav
