/*
 * Tests the header-syntax helpers, which validate tokens and remove line breaks from values.
 */
#include "core/http_syntax.h"

#include <gtest/gtest.h>

namespace dz::core {
namespace {

TEST(IsHttpToken, LettersDigitsAndTokenSymbolsOnly) {
  for (const std::string_view ok : {"GET", "PROPFIND", "X-Custom_1", "a!#$%&'*+-.^_`|~z", "0"})
    EXPECT_TRUE(IsHttpToken(ok)) << ok;
  // Empty input, separators, line breaks, quotes and non-ASCII bytes all fail.
  for (const std::string_view bad : {"", "bad name", "a:b", "a\r\nb", "(x)", "\xC3\xA4", "a\"b", "a/b"})
    EXPECT_FALSE(IsHttpToken(bad)) << bad;
}

TEST(WithoutLineBreaks, DropsCarriageReturnsAndLineFeeds) {
  // Removing the CRLF joins both halves, so no second header line can start.
  EXPECT_EQ(WithoutLineBreaks("a\r\nInjected: 1"), "aInjected: 1");
  EXPECT_EQ(WithoutLineBreaks("\n\r"), "");
  EXPECT_EQ(WithoutLineBreaks("plain\tvalue "), "plain\tvalue ");
}

}  // namespace
}  // namespace dz::core
