/*
 * Tests the helpers that read plain YAML scalars as integers, unsigned integers, floats and
 * booleans, and that resolve a token's tag. Each reader gives nothing when the text does not fit,
 * and quoted scalars are not read as numbers.
 */
#include "core/types/yaml_scalar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tokens.h"

namespace dz::core {
namespace {

using namespace test_tokens;

TEST(YamlInt, PlainIntegerForms) {
  // Underscores are skipped, and 0x, 0o and 0b set the base. A leading 0 alone means octal, so 017
  // is 15 while 08 fails. 9223372036854775808 is one past the largest int64 and fails.
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
      {"12", 12},
      {"-12", -12},
      {"+12", 12},
      {"1_000", 1000},
      {"0x1F", 31},
      {"0o17", 15},
      {"017", 15},
      {"0b101", 5},
      {"0", 0},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
      {"twelve", std::nullopt},
      {"", std::nullopt},
      {"9223372036854775808", std::nullopt},
      {"08", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(YamlInt(YamlPlain(text)), want) << text;
  EXPECT_FALSE(YamlInt(YamlQuoted("12")));
  EXPECT_FALSE(YamlInt(YamlNull()));
}

TEST(YamlUint, WholeUnsignedRange) {
  // The whole uint64 range is read, hex included. One past it fails, as do any minus sign, even
  // -0, and any fraction.
  const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> cases = {
      {"12", 12},
      {"+12", 12},
      {"18446744073709551615", 18446744073709551615ULL},
      {"0xFFFF_FFFF_FFFF_FFFF", 18446744073709551615ULL},
      {"18446744073709551616", std::nullopt},
      {"-1", std::nullopt},
      {"-0", std::nullopt},
      {"1.0", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(YamlUint(YamlPlain(text)), want) << text;
  EXPECT_FALSE(YamlUint(YamlQuoted("12")));
}

TEST(YamlFloat, PlainNumberForms) {
  const std::vector<std::pair<std::string, double>> cases = {
      {"12", 12}, {"1.5", 1.5}, {".5", 0.5}, {"-2.", -2}, {"1e3", 1000}, {"1_000.5", 1000.5}, {"+1.5E-1", 0.15},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(YamlFloat(YamlPlain(text)), want) << text;
  EXPECT_TRUE(std::isinf(*YamlFloat(YamlPlain(".inf"))));
  EXPECT_LT(*YamlFloat(YamlPlain("-.Inf")), 0);
  EXPECT_TRUE(std::isnan(*YamlFloat(YamlPlain(".NaN"))));
  // Bare inf, hex floats, a comma decimal, an exponent or a dot with no digits, and empty text are
  // all refused.
  for (const std::string text : {"1,5", "abc", "inf", "0x1p3", "1e", ".", ""})
    EXPECT_FALSE(YamlFloat(YamlPlain(text))) << text;
  EXPECT_FALSE(YamlFloat(YamlQuoted("1.5")));
}

TEST(YamlBool, CoreAndOlderWords) {
  EXPECT_EQ(YamlBool(YamlPlain("true")), true);
  EXPECT_EQ(YamlBool(YamlPlain("FALSE")), false);
  EXPECT_EQ(YamlBool(YamlQuoted("true")), std::nullopt);
  // Older words such as On are read as booleans in their accepted spellings, but the mixed-case
  // tRue is not.
  EXPECT_EQ(YamlBool(YamlPlain("On")), true);
  EXPECT_EQ(YamlBool(YamlQuoted("no")), false);
  EXPECT_EQ(YamlBool(YamlPlain("tRue")), std::nullopt);
  EXPECT_EQ(YamlBool(YamlNull()), std::nullopt);
}

TEST(YamlTag, ResolvedTags) {
  const nlohmann::json map = nlohmann::json::object();
  const nlohmann::json seq = nlohmann::json::array();
  EXPECT_EQ(YamlTag(YamlPlain("1")), "!!int");
  EXPECT_EQ(YamlTag(YamlPlain("1.5")), "!!float");
  EXPECT_EQ(YamlTag(YamlPlain("18446744073709551615")), "!!int");
  EXPECT_EQ(YamlTag(YamlPlain("true")), "!!bool");
  // Tags follow only the core words, so yes is a string here even though YamlBool reads older
  // words; the largest uint64 still resolves as an integer.
  EXPECT_EQ(YamlTag(YamlPlain("yes")), "!!str");
  EXPECT_EQ(YamlTag(YamlQuoted("1")), "!!str");
  EXPECT_EQ(YamlTag(YamlNull()), "!!null");
  EXPECT_EQ(YamlTag(YamlTree(map)), "!!map");
  EXPECT_EQ(YamlTag(YamlTree(seq)), "!!seq");
}

}  // namespace
}  // namespace dz::core
