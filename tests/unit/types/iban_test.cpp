/*
 * Tests for Iban. NewIbanFromString normalises text by dropping blanks, including no-break and
 * other Unicode spaces, and by upper-casing it. It then checks length, country code, check digits,
 * characters and the mod-97 checksum in that order, and the first failure decides the error.
 * String and ToString give the compact form and Formatted groups it in fours. The value-trait
 * readers use the same validation and keep the stored value when it fails.
 */
#include "core/types/iban.h"

#include <gtest/gtest.h>

#include "core/fmt.h"
#include "tokens.h"

namespace dz::core {
namespace {

using namespace test_tokens;
using Traits = ValueTraits<Iban>;
static_assert(ValueType<Iban>);

TEST(Iban, NormalisesAndValidates) {
  const auto iban = NewIbanFromString(" de89 3704 0044\t0532 0130 00\u00a0");
  ASSERT_TRUE(iban) << iban.error().Text();
  EXPECT_EQ(iban->String(), "DE89370400440532013000");
  EXPECT_EQ(iban->ToString(), "DE89370400440532013000");
  EXPECT_EQ(iban->Formatted(), "DE89 3704 0044 0532 0130 00");
  EXPECT_TRUE(iban->Validate());
  EXPECT_EQ(Sprintf("%v %T", *iban, *iban), "DE89370400440532013000 types.Iban");
  EXPECT_TRUE(NewIbanFromString("GB82 WEST 1234 5698 7654 32"));
}

TEST(Iban, ValidationErrorsInTheirOrder) {
  // The 22-character texts with a dash or an umlaut pass the length, country and check-digit rules
  // and fail on the character rule. The umlaut is reported upper-cased, so upper-casing happens
  // before that check.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "iban: empty"},
      {" \t ", "iban: empty"},
      {"DE8937040044", "iban: invalid length 12"},
      {"DE89370400440532013000123456789012", "iban: invalid length 34"},  // length fine, checksum not
      {"DE893704004405320130001234567890123", "iban: invalid length 35"},
      {"1E89370400440532013000", "iban: invalid country code \"1E\""},
      {"DEX9370400440532013000", "iban: invalid check digits \"X9\""},
      {"DE89-3704-0044-0532-01", "iban: invalid character '-'"},
      {"DE89370400440532013ä00", "iban: invalid character 'Ä'"},
      {"DE89370400440532013001", "iban: checksum failed (mod97=28, DE89370400440532013001)"},
  };
  for (const auto& [text, message] : cases) {
    const auto iban = NewIbanFromString(text);
    // A 34-character text passes the length rule, so its error comes from the checksum, and only
    // that prefix is compared. The 35-character entry shows where the length limit lies.
    if (message == "iban: invalid length 34") {
      ASSERT_FALSE(iban);
      EXPECT_TRUE(iban.error().Text().starts_with("iban: checksum failed")) << iban.error().Text();
      continue;
    }
    ASSERT_FALSE(iban) << text;
    EXPECT_EQ(iban.error().Text(), message) << text;
  }
}

TEST(Iban, FailedReadKeepsTheStoredValue) {
  Iban iban;
  ASSERT_TRUE(iban.FromString("DE89370400440532013000"));
  // A checksum failure leaves the IBAN read before in place.
  EXPECT_FALSE(iban.FromString("DE89370400440532013001"));
  EXPECT_EQ(iban.String(), "DE89370400440532013000");
}

TEST(Iban, Mod97) {
  // A valid IBAN leaves remainder 1 and changing the last digit gives 28. Lower case is accepted,
  // and a character that is neither letter nor digit gives -1 instead of a remainder.
  EXPECT_EQ(ibanMod97("DE89370400440532013000"), 1);
  EXPECT_EQ(ibanMod97("de89370400440532013000"), 1);
  EXPECT_EQ(ibanMod97("DE89370400440532013001"), 28);
  EXPECT_EQ(ibanMod97("DE89-370400440532013000"), -1);
}

TEST(Iban, FormattedAndPointers) {
  EXPECT_EQ(Iban().Formatted(), "");
  // Grouping in fours leaves a short last group: these 15 characters end in a group of three.
  EXPECT_EQ(NewIbanFromString("NO9386011117947")->Formatted(), "NO93 8601 1117 947");
  EXPECT_FALSE(ToStringPtr(std::nullopt));
  EXPECT_EQ(ToStringPtr(*NewIbanFromString("NO9386011117947")), "NO9386011117947");
  EXPECT_EQ(normalizeIban(" ab c\u2003d "), "ABCD");
}

TEST(IbanForms, WrittenAndRead) {
  const Iban valid = *NewIbanFromString("DE89370400440532013000");
  std::string json;
  Traits::AppendJSON(json, valid);
  EXPECT_EQ(json, "\"DE89370400440532013000\"");
  EXPECT_EQ(Traits::YAML(valid), "DE89370400440532013000");
  EXPECT_EQ(Traits::XML(valid), "DE89370400440532013000");

  Iban iban = valid;
  // Empty JSON text is refused as an empty IBAN and leaves the value unchanged. JSON null succeeds
  // and clears it, while YAML null fails as empty.
  EXPECT_EQ(Traits::ReadJSON(iban, JsonString("")).error().Text(), "iban: empty");
  EXPECT_EQ(iban, valid);
  EXPECT_EQ(Traits::ReadJSON(iban, JsonNumber("1")).error().Text(), "the number 1 where an IBAN was expected");
  ASSERT_TRUE(Traits::ReadJSON(iban, JsonNull()));
  EXPECT_TRUE(iban.IsEmpty());
  ASSERT_TRUE(Traits::ReadYAML(iban, YamlPlain("de89 3704 0044 0532 0130 00")));
  EXPECT_EQ(iban, valid);
  EXPECT_EQ(Traits::ReadYAML(iban, YamlNull()).error().Text(), "iban: empty");
  EXPECT_EQ(Traits::ReadXML(iban, "DE8937040044").error().Text(), "iban: invalid length 12");
  ASSERT_TRUE(Traits::ReadText(iban, "GB82WEST12345698765432"));
  EXPECT_EQ(iban.String(), "GB82WEST12345698765432");
}

}  // namespace
}  // namespace dz::core
