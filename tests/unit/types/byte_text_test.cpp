/*
 * Tests Base64, which keeps base64 text as written, and ByteArray and Challenge, which hold raw
 * bytes and use base64 only in their written forms. A typed suite runs the same write and read
 * checks for ByteArray and Challenge, telling a never-set value (null) from an empty one.
 * Base64Forms checks that Base64 keeps and writes its text unchanged. Decoding errors name the
 * input byte where reading stopped.
 */
#include "core/types/byte_text.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "core/fmt.h"
#include "tokens.h"

namespace dz::core {
namespace {

using namespace test_tokens;
static_assert(ValueType<Base64>);
static_assert(ValueType<ByteArray>);
static_assert(ValueType<Challenge>);

TEST(Base64Type, Decodes) {
  EXPECT_EQ(Base64("aGVsbG8=").DecodeToString(), "hello");
  // The CR LF inside the text is skipped while decoding.
  EXPECT_EQ(Base64("aGVs\r\nbG8=").DecodeToByteArray()->Bytes(), "hello");
  EXPECT_EQ(Base64("QQ==").DecodeToByteArray()->Bytes().size(), 1u);
  const auto bad = Base64("aGV*bG8=").DecodeToString();
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Text(), "base64: illegal base64 data at input byte 3");
  EXPECT_TRUE(bad.error().HasCause());
  // Missing padding fails at the byte where the incomplete group starts.
  EXPECT_EQ(Base64("aGVsbG8").DecodeToByteArray().error().Text(), "base64: illegal base64 data at input byte 4");
  EXPECT_EQ(Sprintf("%v %T", Base64("QQ=="), Base64()), "QQ== types.Base64");
}

TEST(ByteArray, TextsAndConstructors) {
  // The string holds an embedded zero byte, so the length must be given.
  const ByteArray bytes = NewByteArrayFromString(std::string("a\0b", 3));
  EXPECT_EQ(bytes.String(), std::string("a\0b", 3));
  EXPECT_EQ(bytes.ToBase64().String(), "YQBi");
  EXPECT_EQ(NewBase64FromByteArray(bytes).String(), "YQBi");
  EXPECT_EQ(NewByteArrayFromBase64("YQBi")->Bytes(), bytes.Bytes());
  // This error has no "base64:" prefix and names byte 0 for the three-character input.
  EXPECT_EQ(NewByteArrayFromBase64("YQB").error().Text(), "illegal base64 data at input byte 0");
  // A default ByteArray is null; one made from an empty string is empty but not null.
  EXPECT_TRUE(ByteArray().IsNull());
  EXPECT_FALSE(NewByteArrayFromString("").IsNull());
  EXPECT_TRUE(NewByteArrayFromString("").IsEmpty());
}

template <class T>
class ByteListForms : public ::testing::Test {};
using ByteLists = ::testing::Types<ByteArray, Challenge>;
// Names each typed case after its type.
struct ByteListName {
  template <class T>
  static std::string GetName(int) {
    // Names each typed case in the test output.
    return std::is_same_v<T, ByteArray> ? "ByteArray" : "Challenge";
  }
};
TYPED_TEST_SUITE(ByteListForms, ByteLists, ByteListName);

TYPED_TEST(ByteListForms, JSONIsBase64AndNullForNeverSet) {
  using Traits = ValueTraits<TypeParam>;
  std::string json;
  // The three values write as null, "" and base64 text.
  Traits::AppendJSON(json, TypeParam());
  Traits::AppendJSON(json, TypeParam(std::string("")));
  Traits::AppendJSON(json, TypeParam(std::string("\xff\x00\x01", 3)));
  EXPECT_EQ(json, "null\"\"\"/wAB\"");
  EXPECT_EQ(Traits::YAML(TypeParam(std::string("hi"))), "aGk=");
  EXPECT_EQ(Traits::XML(TypeParam(std::string("hi"))), "aGk=");
  EXPECT_EQ(Traits::Text(TypeParam(std::string("hi"))), "aGk=");
}

TYPED_TEST(ByteListForms, Readers) {
  using Traits = ValueTraits<TypeParam>;
  const nlohmann::json object = nlohmann::json::object();
  // Starts at "kept" so each failed read below can be shown to leave the bytes alone.
  TypeParam v(std::string("kept"));
  ASSERT_TRUE(Traits::ReadJSON(v, JsonString("/wAB")));
  EXPECT_EQ(v.Bytes(), std::string("\xff\x00\x01", 3));
  ASSERT_TRUE(Traits::ReadJSON(v, JsonString("")));
  EXPECT_FALSE(v.IsNull());
  EXPECT_TRUE(v.IsEmpty());
  // JSON null resets the bytes to the never-set state.
  ASSERT_TRUE(Traits::ReadJSON(v, JsonNull()));
  EXPECT_TRUE(v.IsNull());
  v = TypeParam(std::string("kept"));
  // Restores a value after the null read so the failures below have something to keep.
  EXPECT_EQ(Traits::ReadJSON(v, JsonString("%%")).error().Text(), "illegal base64 data at input byte 0");
  EXPECT_EQ(Traits::ReadJSON(v, JsonNumber("1")).error().Text(), "the number 1 where a Base64 text was expected");
  EXPECT_EQ(Traits::ReadYAML(v, YamlTree(object)).error().Text(), "a mapping where a Base64 text was expected");
  // The three failed reads above left the bytes unchanged.
  EXPECT_EQ(v.Bytes(), "kept");
  ASSERT_TRUE(Traits::ReadYAML(v, YamlPlain("aGk=")));
  EXPECT_EQ(v.Bytes(), "hi");
  ASSERT_TRUE(Traits::ReadXML(v, "a2VwdA=="));
  EXPECT_EQ(v.Bytes(), "kept");
  ASSERT_TRUE(Traits::ReadText(v, ""));
  EXPECT_TRUE(v.IsEmpty());
}

TEST(Base64Forms, TheTextItself) {
  using Traits = ValueTraits<Base64>;
  std::string json;
  Traits::AppendJSON(json, Base64("a+b/"));
  EXPECT_EQ(json, "\"a+b/\"");
  Base64 v("kept");
  // JSON null leaves a Base64 text as it was, unlike the byte lists above, which become null.
  ASSERT_TRUE(Traits::ReadJSON(v, JsonNull()));
  EXPECT_EQ(v.String(), "kept");
  ASSERT_TRUE(Traits::ReadJSON(v, JsonString("QQ==")));
  EXPECT_EQ(v.String(), "QQ==");
  EXPECT_EQ(Traits::ReadJSON(v, JsonBool(true)).error().Text(), "true or false where a Base64 text was expected");
  ASSERT_TRUE(Traits::ReadYAML(v, YamlPlain("QUI=")));
  ASSERT_TRUE(Traits::ReadXML(v, "QUJD"));
  EXPECT_EQ(Traits::Text(v), "QUJD");
  // A blank text counts as empty.
  EXPECT_TRUE(Traits::IsEmpty(Base64("  ")));
  EXPECT_FALSE(Traits::IsEmpty(Base64("QQ==")));
}

}  // namespace
}  // namespace dz::core
