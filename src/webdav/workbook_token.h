#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "recordio/xlsx_writer.h"

namespace dz::webdav {

// The custom document property that names the kept version a served workbook is.
inline constexpr std::string_view kWorkbookTokenProperty = "davezuz-version";

// The tokens one run of serve gives its workbooks: the run's own random mark and a digest of the
// workbook's other parts, so that the same records give the same workbook (and entity tag) within
// a run, and no token of an earlier run is taken for one of this run.
class WorkbookTokens {
 public:
  // Tokens with a new random mark.
  WorkbookTokens();
  // The properties that put a workbook's token into it; `token` receives the token when the
  // workbook is written.
  recordio::WorkbookProperties Stamp(std::string& token) const;
  // Whether `token` was made by this run.
  bool Ours(std::string_view token) const;

 private:
  std::string run_;
};

// The token a saved workbook carries; nothing when it carries none (or is no workbook).
std::optional<std::string> WorkbookTokenOf(std::string_view workbook);

}  // namespace dz::webdav
