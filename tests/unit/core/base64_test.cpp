/*
 * Checks standard-alphabet Base64 with padding: encoding pads to four-character quantums, decoding
 * skips CR and LF anywhere, and bad input is reported with the byte offset where decoding stopped.
 */
#include "core/base64.h"

#include <gtest/gtest.h>

namespace dz::core {
namespace {

TEST(Base64Encode, PadsToQuantums) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""}, {"A", "QQ=="}, {"AB", "QUI="}, {"ABC", "QUJD"}, {std::string("\xfb\xff", 2), "+/8="},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(Base64Encode(bytes), text) << text;
}

// Line breaks may fall even inside a quantum or between the two padding characters.
TEST(Base64Decode, AcceptsPaddedTextAndLineBreaks) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"QQ==", "A"},
      {"QUI=", "AB"},
      {"QUJD", "ABC"},
      {"QUJD\r\nQUJD\n", "ABCABC"},
      {"Q\nQ=\r\n=", "A"},
      {"+/8=", std::string("\xfb\xff", 2)},
  };
  for (const auto& [text, bytes] : cases) {
    const auto decoded = Base64Decode(text);
    ASSERT_TRUE(decoded) << text << ": " << decoded.error().Text();
    EXPECT_EQ(*decoded, bytes) << text;
  }
}

TEST(Base64Decode, OneByteGivesExactlyOneByte) {
  // Decoding must not turn the padding into extra zero bytes.
  const auto decoded = Base64Decode(Base64Encode("\x01"));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->size(), 1u);
}

TEST(Base64Decode, ReportsTheOffendingOffset) {
  // Missing padding is reported at the start of its quantum ("QUJDQQ" gives 4), while a bad symbol
  // or misplaced "=" is reported at its own offset ("QQ=A" points at the first "=", 2).
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"QQ", "illegal base64 data at input byte 0"},        // padding missing
      {"Q", "illegal base64 data at input byte 0"},         // a lone symbol
      {"QUJDQQ", "illegal base64 data at input byte 4"},    // second quantum unpadded
      {"QU!D", "illegal base64 data at input byte 2"},      // outside the alphabet
      {"QU D", "illegal base64 data at input byte 2"},      // blanks are not skipped
      {"Q===", "illegal base64 data at input byte 1"},      // padding too early
      {"QQ=", "illegal base64 data at input byte 3"},       // second "=" missing
      {"QQ=A", "illegal base64 data at input byte 2"},      // wrong second padding
      {"QQ==QQ==", "illegal base64 data at input byte 4"},  // text after the padding
      {"QUJD=", "illegal base64 data at input byte 4"},     // padding on its own
      {"QUJD-_", "illegal base64 data at input byte 4"},    // URL alphabet
  };
  for (const auto& [text, message] : cases) {
    const auto decoded = Base64Decode(text);
    ASSERT_FALSE(decoded) << text;
    EXPECT_EQ(decoded.error().Text(), message) << text;
  }
}

}  // namespace
}  // namespace dz::core
