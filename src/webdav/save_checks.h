#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/error.h"
#include "recordio/type_info.h"
#include "webdav/saved_members.h"

namespace dz::webdav {

// Refuses a save in which two or more records carry the same identifier (`ids`, in list order; an
// empty one carries none): a row copied with its identifier would change that record instead of
// making a new one. The failure names the rows of the first identifier repeated (by `members`'
// places) and tells to clear the copy's identifier.
core::Status RefuseRepeatedIds(std::span<const std::string> ids, const SavedMembers& members);

// Refuses CSV bytes `saved` that end inside their last row's last filled cell, as a read cut short
// leaves them: the bytes end without a line end, and that cell's text is a proper beginning of the
// cell in the same column of `baseRow`, the row's earlier record as CSV (a header and one row); the
// columns are matched by the members of `record` they name. `place` names the row in the failure.
core::Status RefuseCutLastCell(std::string_view saved, std::string_view baseRow, const recordio::TypeInfo& record,
                               std::string_view place);

}  // namespace dz::webdav
