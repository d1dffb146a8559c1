/*
 * Makes the tokens one run stamps into the workbooks it serves, and recognises them: the
 * constructor fixes a random run mark once, Stamp builds tokens from that mark, a digest and a
 * count, and Ours checks for the mark as a prefix.
 */
#include "webdav/workbook_token.h"

#include <array>
#include <utility>

#include "core/crypto.h"
#include "core/fmt.h"
#include "recordio/xlsx_properties.h"

namespace dz::webdav {

namespace {

// The bytes of the run's random mark, and of the digest in a token.
constexpr std::size_t kRunBytes = 8;
constexpr std::size_t kDigestBytes = 12;

}  // namespace

WorkbookTokens::WorkbookTokens() {
  std::array<unsigned char, kRunBytes> mark{};
  core::RandomBytes(mark);
  run_ = core::Sprintf("%x", std::string_view(reinterpret_cast<const char*>(mark.data()), mark.size())) + "-";
}

recordio::WorkbookProperties WorkbookTokens::Stamp(std::string shown, std::string& token) const {
  return [this, shown = std::move(shown), &token](std::string_view archiveSoFar) {
    const std::string parts = run_ + core::Sprintf("%x", core::Sha256(archiveSoFar).substr(0, kDigestBytes)) + "-";
    // A shown token with this run's mark and the same digest means the workbook's other parts are
    // unchanged, so that token is kept and the count stays; otherwise the next count makes a new
    // token.
    token = shown.starts_with(parts) ? shown : parts + core::Sprintf("%d", ++made_);
    return std::vector<recordio::WorkbookProperty>{{std::string(kWorkbookTokenProperty), token}};
  };
}

bool WorkbookTokens::Ours(std::string_view token) const { return token.starts_with(run_); }

std::optional<std::string> WorkbookTokenOf(std::string_view workbook) {
  return recordio::ReadXLSXCustomProperty(workbook, kWorkbookTokenProperty);
}

}  // namespace dz::webdav
