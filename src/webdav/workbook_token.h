#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "recordio/xlsx_writer.h"

namespace dz::webdav {

// The custom document property that names the kept version a served workbook is.
inline constexpr std::string_view kWorkbookTokenProperty = "davezuz-version";

// The tokens one run of serve gives its workbooks: the run's own random mark, a digest of the
// workbook's other parts and a count of the tokens made. A file that shows the same records again
// keeps its workbook (and entity tag); records that come back to an earlier state after the file
// showed others are a new version with a new token, so that no save made from the earlier one is
// taken for a save from the new one. No token of an earlier run is taken for one of this run.
class WorkbookTokens {
 public:
  // Tokens with a new random mark.
  WorkbookTokens();
  // The properties that put a workbook's token into it: `shown`, the token of the workbook the file
  // shows now (empty for none), when this workbook's other parts are those of that one; else a new
  // token. `token` receives the token when the workbook is written.
  recordio::WorkbookProperties Stamp(std::string shown, std::string& token) const;
  // Whether `token` was made by this run.
  bool Ours(std::string_view token) const;

 private:
  std::string run_;
  // The tokens made so far.
  mutable std::atomic<std::uint64_t> made_{0};
};

// The token a saved workbook carries; nothing when it carries none (or is no workbook).
std::optional<std::string> WorkbookTokenOf(std::string_view workbook);

}  // namespace dz::webdav
