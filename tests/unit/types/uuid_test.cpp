/*
 * Tests ParseUUID on the notations it accepts and the errors it gives, the random makers NewUUID
 * and NewID, the accessors and optional helpers, and how ValueTraits<UUID> writes and reads
 * identifiers. Parsed results are compared through String against kCanonical, the lower-case
 * hyphenated form.
 */
#include "core/types/uuid.h"

#include <gtest/gtest.h>

#include <set>

#include "core/fmt.h"
#include "tokens.h"

namespace dz::core {
namespace {

using namespace test_tokens;
using Traits = ValueTraits<UUID>;
static_assert(ValueType<UUID>);

constexpr std::string_view kCanonical = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";

TEST(ParseUUID, AcceptedNotations) {
  // Case is ignored in the digits and in the urn:uuid: prefix, and the braced, prefixed and
  // 32-digit forms all give the same identifier.
  const std::vector<std::string> texts = {
      "6ba7b810-9dad-11d1-80b4-00c04fd430c8",          "6BA7B810-9DAD-11D1-80B4-00C04FD430C8",
      "{6ba7b810-9dad-11d1-80b4-00c04fd430c8}",        "urn:uuid:6ba7b810-9dad-11d1-80b4-00c04fd430c8",
      "URN:UUID:6BA7B810-9dad-11d1-80b4-00c04fd430c8", "6ba7b8109dad11d180b400c04fd430c8",
  };
  for (const auto& text : texts) {
    const auto id = ParseUUID(text);
    ASSERT_TRUE(id) << text << ": " << id.error().Text();
    EXPECT_EQ(id->String(), kCanonical) << text;
  }
}

TEST(ParseUUID, Errors) {
  // Length is judged first, so a leading blank reports length 37 rather than a format error. A
  // 38-character text in round brackets, or a right-length text with a wrong separator or digit,
  // fails on format.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "invalid UUID length: 0"},
      {"6ba7b810-9dad-11d1-80b4-00c04fd430c", "invalid UUID length: 35"},
      {"6ba7b810x9dad-11d1-80b4-00c04fd430c8", "invalid UUID format"},
      {"6ba7b810-9dad-11d1-80b4-00c04fd430cg", "invalid UUID format"},
      {"(6ba7b810-9dad-11d1-80b4-00c04fd430c8)", "invalid UUID format"},
      {"uri:uuid:6ba7b810-9dad-11d1-80b4-00c04fd430c8", "invalid urn prefix: \"uri:uuid:\""},
      {"6ba7b8109dad11d180b400c04fd430cz", "invalid UUID format"},
      {" 6ba7b810-9dad-11d1-80b4-00c04fd430c8", "invalid UUID length: 37"},
  };
  for (const auto& [text, message] : cases) {
    const auto id = ParseUUID(text);
    ASSERT_FALSE(id) << text;
    EXPECT_EQ(id.error().Text(), message) << text;
  }
}

TEST(UUID, NewUUIDIsRandomVersion4) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const UUID id = NewUUID();
    EXPECT_EQ(id.Version(), 4);
    // Only the top two variant bits are checked, and they must be binary 10.
    EXPECT_EQ(id.Variant() >> 1, 0b10);
    EXPECT_FALSE(id.IsEmpty());
    seen.insert(id.String());
  }
  // All fifty draws must differ, since the set keeps only distinct strings.
  EXPECT_EQ(seen.size(), 50u);
}

TEST(UUID, NewIDIsTenCharactersWithAHyphenNinth) {
  const std::string id = NewID();
  ASSERT_EQ(id.size(), 10u);
  // Index 8 is the ninth character, and only lower-case hex digits and the hyphen may appear.
  EXPECT_EQ(id[8], '-');
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos);
}

TEST(UUID, Accessors) {
  const UUID id = MustParseUUID(kCanonical);
  EXPECT_EQ(id.URN(), "urn:uuid:6ba7b810-9dad-11d1-80b4-00c04fd430c8");
  EXPECT_EQ(id.Version(), 1);
  // The bytes follow text order, so the first one is 0x6b.
  EXPECT_EQ(id.Bytes()[0], 0x6b);
  EXPECT_EQ(NilUUID().String(), "00000000-0000-0000-0000-000000000000");
  EXPECT_TRUE(NilUUID().IsEmpty());
  EXPECT_TRUE(id.Equal(*ParseUUID("{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}")));
  EXPECT_EQ(Sprintf("%v %T", id, id), "6ba7b810-9dad-11d1-80b4-00c04fd430c8 types.UUID");
}

TEST(UUID, EnsureFillsOnlyEmptyIdentifiers) {
  UUID empty;
  empty.Ensure();
  EXPECT_FALSE(empty.IsEmpty());
  UUID kept = MustParseUUID(kCanonical);
  kept.Ensure();
  EXPECT_EQ(kept.String(), kCanonical);
}

TEST(UUID, OptionalHelpers) {
  EXPECT_FALSE(ParseUUIDOrNil(std::nullopt));
  EXPECT_FALSE(ParseUUIDOrNil(std::string()));
  EXPECT_FALSE(ParseUUIDOrNil(std::string("no uuid")));
  EXPECT_EQ(ParseUUIDOrNil(std::string(kCanonical))->String(), kCanonical);
  const UUID a = NewUUID();
  EXPECT_TRUE(CompareUUIDs(a, a));
  EXPECT_FALSE(CompareUUIDs(a, NewUUID()));
  EXPECT_FALSE(CompareUUIDs(a, std::nullopt));
  // Two missing identifiers do not compare as equal.
  EXPECT_FALSE(CompareUUIDs(std::nullopt, std::nullopt));
  EXPECT_FALSE(StringPtr(std::nullopt));
  EXPECT_EQ(StringPtr(a), a.String());
}

TEST(UUIDForms, WrittenAndRead) {
  std::string json;
  Traits::AppendJSON(json, UUID());
  EXPECT_EQ(json, "\"00000000-0000-0000-0000-000000000000\"");
  const UUID id = MustParseUUID(kCanonical);
  EXPECT_EQ(Traits::YAML(id), kCanonical);
  EXPECT_EQ(Traits::XML(id), kCanonical);
  EXPECT_EQ(Traits::Text(id), kCanonical);

  const nlohmann::json object = nlohmann::json::object();
  UUID v = id;
  // A JSON empty string and JSON null both clear the identifier, but the YAML, XML and text
  // readers refuse empty text with a length error; only YAML null clears there.
  ASSERT_TRUE(Traits::ReadJSON(v, JsonString("")));
  EXPECT_TRUE(v.IsEmpty());
  v = id;
  ASSERT_TRUE(Traits::ReadJSON(v, JsonNull()));
  EXPECT_TRUE(v.IsEmpty());
  ASSERT_TRUE(Traits::ReadJSON(v, JsonString("6BA7B8109DAD11D180B400C04FD430C8")));
  EXPECT_EQ(v, id);
  // Numbers are refused with a message naming the literal.
  EXPECT_EQ(Traits::ReadJSON(v, JsonNumber("7")).error().Text(), "the number 7 where an identifier was expected");
  EXPECT_EQ(Traits::ReadJSON(v, JsonString("x")).error().Text(), "invalid UUID length: 1");
  EXPECT_EQ(Traits::ReadYAML(v, YamlPlain("")).error().Text(), "invalid UUID length: 0");
  EXPECT_EQ(Traits::ReadXML(v, "").error().Text(), "invalid UUID length: 0");
  EXPECT_EQ(Traits::ReadText(v, "").error().Text(), "invalid UUID length: 0");
  EXPECT_EQ(Traits::ReadYAML(v, YamlTree(object)).error().Text(), "a mapping where an identifier was expected");
  // The failed reads above left the value unchanged.
  EXPECT_EQ(v, id);
  ASSERT_TRUE(Traits::ReadYAML(v, YamlNull()));
  EXPECT_TRUE(v.IsEmpty());
  ASSERT_TRUE(Traits::ReadText(v, kCanonical));
  EXPECT_EQ(v, id);
}

}  // namespace
}  // namespace dz::core
