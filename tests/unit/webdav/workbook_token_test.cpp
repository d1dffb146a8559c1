#include "webdav/workbook_token.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace dz::webdav {
namespace {

TEST(WorkbookTokensTest, RecordsThatComeBackAfterOthersAreANewVersion) {
  const WorkbookTokens tokens;
  // The token of a workbook whose other parts are `parts`, made while the file shows `shown`.
  const auto stamp = [&](std::string shown, std::string_view parts) {
    std::string token;
    tokens.Stamp(std::move(shown), token)(parts);
    return token;
  };
  const std::string first = stamp("", "records A");
  EXPECT_TRUE(tokens.Ours(first));
  EXPECT_FALSE(WorkbookTokens().Ours(first));
  // The file shows the same records again: the same workbook.
  EXPECT_EQ(stamp(first, "records A"), first);
  const std::string second = stamp(first, "records B");
  EXPECT_NE(second, first);
  // The first records again after others, or after saved bytes: each time a new version.
  const std::string third = stamp(second, "records A");
  EXPECT_NE(third, first);
  EXPECT_NE(third, second);
  EXPECT_NE(stamp("", "records A"), third);
}

}  // namespace
}  // namespace dz::webdav
