/*
 * Implements the export filter. The two setters parse text into Since and Status, GetOptionsUrl
 * turns the set fields back into query parameters, and ExportPresets builds the eight fixed
 * filters once.
 */
#include "model/export.h"

#include <array>

#include "core/types/parse_time.h"
#include "core/unicode.h"
#include "core/url.h"

namespace dz::model {

bool ExportOptions::HasStatus() const { return Status && !core::TrimSpace(Status->ID()).empty(); }

// Since is cleared first, so an empty or unparsable text leaves it unset rather than holding the
// old time.
core::Status ExportOptions::SetSinceString(std::string_view text) {
  Since.reset();
  if (text.empty()) return {};
  auto since = core::ParseTime(text);
  if (!since) return core::Fail(since.error());
  Since = *since;
  return {};
}

core::Status ExportOptions::SetStatusString(std::string_view text) {
  Status.reset();
  if (text.empty()) return {};
  auto status = ParseAssignmentStateTypePtr(std::string(text));
  if (!status) return core::Fail(status.error());
  Status = *status;
  return {};
}

std::string ExportOptions::GetOptionsUrl(std::string_view url) const {
  std::string out(url);
  // Only presence is tested here, so a zero time is still appended, unlike in HasSince.
  if (Since) out = core::AppendUrlParam(out, "since", Since->UnixMilliString());
  if (Status) out = core::AppendUrlParam(out, "status", Status->ID());
  return out;
}

std::span<const ExportOptions> ExportPresets() {
  // The lambda runs once, on the first call; every call then returns a span over the same static
  // array.
  static const std::array<ExportOptions, 8> presets = [] {
    std::array<ExportOptions, 8> all{};
    // removed, active, archived
    constexpr bool kChoices[4][3] = {
        {true, false, false}, {false, true, false}, {false, false, true}, {true, true, true}};
    for (std::size_t deep = 0; deep < 2; ++deep) {
      for (std::size_t i = 0; i < 4; ++i) {
        // Index deep*4+i puts the flat presets at 0 to 3 and the deep ones at 4 to 7; e.g. the
        // fourth choice with deep set lands at 7 with all three flags true.
        ExportOptions& o = all[deep * 4 + i];
        o.Removed = kChoices[i][0];
        o.Active = kChoices[i][1];
        o.Archived = kChoices[i][2];
        o.Deep = deep == 1;
      }
    }
    return all;
  }();
  return presets;
}

}  // namespace dz::model
