/*
 * Tests for JsonObject, a holder of one JSON object. It is written compactly with keys sorted by
 * byte value and with < and > escaped. FromJSON accepts only an object or null and replaces the
 * stored value only on success. The value-trait writers and readers route JSON, YAML, XML and text
 * through the same rules.
 */
#include "core/types/json_object.h"

#include <gtest/gtest.h>

#include "tokens.h"

namespace dz::core {
namespace {

using namespace test_tokens;
using Traits = ValueTraits<JsonObject>;
static_assert(ValueType<JsonObject>);

TEST(JsonObject, WritesKeysAscending) {
  JsonObject o;
  ASSERT_TRUE(o.FromJSON(R"({"zeta": 1, "alpha": {"b": [1, 2.5, "<x>"], "a": null}, "Beta": true})"));
  // Keys sort by byte value, so upper-case "Beta" comes before "alpha", and nested objects are
  // sorted too.
  EXPECT_EQ(o.ToJSON(), R"({"Beta":true,"alpha":{"a":null,"b":[1,2.5,"\u003cx\u003e"]},"zeta":1})");
  EXPECT_EQ(o.String(), o.ToJSON());
  EXPECT_EQ(JsonObject().ToJSON(), "{}");
}

TEST(JsonObject, FromJSONReplacesOnlyOnSuccess) {
  JsonObject o;
  ASSERT_TRUE(o.FromJSON(R"({"a":1})"));
  // Each failure names the kind of JSON found; none of them, nor the syntax error below, changes
  // the stored {"a":1}.
  const std::vector<std::pair<std::string, std::string>> failures = {
      {"[1,2]", "a list where an object was expected"},
      {"\"text\"", "a text where an object was expected"},
      {"true", "true or false where an object was expected"},
      {"-2.5", "the number -2.5 where an object was expected"},
  };
  for (const auto& [text, message] : failures) {
    const auto status = o.FromJSON(text);
    ASSERT_FALSE(status) << text;
    EXPECT_EQ(status.error().Text(), message);
  }
  const auto broken = o.FromJSON("{\"a\":");
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().Text().starts_with("json: parse error")) << broken.error().Text();
  EXPECT_EQ(o.ToJSON(), R"({"a":1})");
  ASSERT_TRUE(o.FromJSON(R"({"b":2})"));
  EXPECT_EQ(o.ToJSON(), R"({"b":2})");
  // JSON null is accepted and clears the object.
  ASSERT_TRUE(o.FromJSON("null"));
  EXPECT_TRUE(o.IsEmpty());
}

TEST(JsonObjectForms, WrittenAndRead) {
  const nlohmann::json tree = nlohmann::json::parse(R"({"k":[true,"v"]})");
  const nlohmann::json list = nlohmann::json::array();
  JsonObject o;
  ASSERT_TRUE(Traits::ReadJSON(o, JsonTree(tree)));
  std::string json;
  Traits::AppendJSON(json, o);
  EXPECT_EQ(json, R"({"k":[true,"v"]})");
  // YAML output is the JSON tree itself, while XML carries the compact JSON text.
  EXPECT_EQ(Traits::YAML(o), tree);
  EXPECT_EQ(Traits::XML(o), R"({"k":[true,"v"]})");
  EXPECT_EQ(Traits::ReadJSON(o, JsonTree(list)).error().Text(), "a list where an object was expected");
  // A JSON string is refused even when its content is an object.
  EXPECT_EQ(Traits::ReadJSON(o, JsonString("{}")).error().Text(), "a text where an object was expected");
  EXPECT_EQ(Traits::ReadYAML(o, YamlPlain("x")).error().Text(), "a text where an object was expected");
  EXPECT_EQ(o.Value(), tree);
  ASSERT_TRUE(Traits::ReadYAML(o, YamlNull()));
  EXPECT_TRUE(Traits::IsEmpty(o));
  ASSERT_TRUE(Traits::ReadYAML(o, YamlTree(tree)));
  EXPECT_EQ(o.Value(), tree);
  ASSERT_TRUE(Traits::ReadJSON(o, JsonNull()));
  EXPECT_TRUE(o.IsEmpty());
  ASSERT_TRUE(Traits::ReadXML(o, R"({"x":1})"));
  EXPECT_EQ(o.ToJSON(), R"({"x":1})");
  // Empty text empties the object rather than failing.
  ASSERT_TRUE(Traits::ReadText(o, ""));
  EXPECT_TRUE(o.IsEmpty());
}

}  // namespace
}  // namespace dz::core
