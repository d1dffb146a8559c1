#pragma once

// The filter of an export.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/types/time.h"
#include "model/state.h"

namespace dz::model {

// Which records an export takes: removed, archived and active ones, changed since when, in which
// assignment state, flat or deep. An unset field takes the default of its test.
struct ExportOptions {
  std::optional<core::Time> Since;
  std::optional<AssignmentStateType> Status;
  std::optional<bool> Removed;
  std::optional<bool> Deep;
  std::optional<bool> Archived;
  std::optional<bool> Active;
  std::optional<bool> BypassPermissions;

  // Whether removed records are included (default false).
  bool IncludeRemoved() const { return Removed.value_or(false); }
  // Whether removed records are left out (default true).
  bool ExcludeRemoved() const { return !IncludeRemoved(); }
  // Whether archived records are included (default false).
  bool IncludeArchived() const { return Archived.value_or(false); }
  // Whether archived records are left out (default true).
  bool ExcludeArchived() const { return !IncludeArchived(); }
  // Whether active records are included (default true).
  bool IncludeActive() const { return Active.value_or(true); }
  // Whether active records are left out (default false).
  bool ExcludeActive() const { return !IncludeActive(); }
  // Whether the export is deep (default true).
  bool IsDeep() const { return Deep.value_or(true); }
  // Whether the export is flat (default false).
  bool IsFlat() const { return !IsDeep(); }
  // Whether a point in time is set that is not the zero time.
  bool HasSince() const { return Since && !Since->IsEmpty(); }
  // Whether a state is set that is not blank.
  bool HasStatus() const;
  // Whether the export skips the rights test (default false).
  bool ShouldBypassPermissions() const { return BypassPermissions.value_or(false); }

  // Reads the point in time (empty text: unset); on a parse failure Since becomes unset and the
  // parser's error is given.
  core::Status SetSinceString(std::string_view text);
  // Reads the state (empty text: unset); on a parse failure Status becomes unset and the
  // parser's error is given.
  core::Status SetStatusString(std::string_view text);
  // The url with the query parameters "since" (Unix milliseconds) and "status" (state identifier)
  // of the set fields appended.
  std::string GetOptionsUrl(std::string_view url) const;

  friend bool operator==(const ExportOptions&, const ExportOptions&) = default;
};

// The eight ready-made filters: removed only, active only, archived only and all three, first
// flat, then deep.
std::span<const ExportOptions> ExportPresets();

}  // namespace dz::model
