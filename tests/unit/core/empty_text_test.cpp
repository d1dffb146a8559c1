/*
 * Checks IsEmptyText: whitespace alone, a no-break space included, or the nil UUID counts as
 * empty, but padding around that UUID does not.
 */
#include "core/empty_text.h"

#include <gtest/gtest.h>

namespace dz::core {
namespace {

TEST(IsEmptyText, BlankOrNilUuid) {
  for (const std::string_view empty : {"", " ", "\t\n", "\u00a0", "00000000-0000-0000-0000-000000000000"})
    EXPECT_TRUE(IsEmptyText(empty)) << empty;
  for (const std::string_view text :
       {"x", " 0 ", "00000000-0000-0000-0000-000000000001", " 00000000-0000-0000-0000-000000000000"})
    EXPECT_FALSE(IsEmptyText(text)) << text;
}

}  // namespace
}  // namespace dz::core
