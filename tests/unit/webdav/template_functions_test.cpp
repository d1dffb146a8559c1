#include "webdav/template_functions.h"

#include <gtest/gtest.h>

#include <vector>

namespace dz::webdav {
namespace {

TEST(TemplateFunctionsTest, TableHoldsTheFourFunctions) {
  const auto& table = templateFunctions();
  EXPECT_EQ(table.size(), 4u);
  for (const char* name : {"dict", "badgeClass", "noBlanks", "url_for"}) EXPECT_TRUE(table.contains(name)) << name;
}

TEST(TemplateFunctionsTest, DictPairsKeysAndValues) {
  const std::vector<nlohmann::json> args{"a", 1, "b", "x", "a", 2};
  const auto map = dict(args);
  ASSERT_TRUE(map.has_value());
  EXPECT_EQ(map->dump(), R"({"a":2,"b":"x"})");
  EXPECT_EQ(dict(std::vector<nlohmann::json>{"a", 1, "b"}).error().Text(), "invalid dict call");
  EXPECT_EQ(dict(std::vector<nlohmann::json>{1, "a"}).error().Text(), "dict keys must be strings");
  EXPECT_EQ(dict({})->dump(), "{}");
}

TEST(TemplateFunctionsTest, BadgeClassBySeverity) {
  EXPECT_EQ(badgeClass(core::SeverityOK), "bg-success");
  EXPECT_EQ(badgeClass(core::SeverityInfo), "bg-primary");
  EXPECT_EQ(badgeClass(core::SeverityWarning), "bg-warning text-dark");
  EXPECT_EQ(badgeClass(core::SeverityFatal), "bg-danger");
  EXPECT_EQ(badgeClass(core::Severity(9)), "bg-light text-dark");
  const std::vector<nlohmann::json> three{3};
  EXPECT_EQ(templateFunctions().at("badgeClass")(three)->get<std::string>(), "bg-warning text-dark");
}

TEST(TemplateFunctionsTest, TextFunctions) {
  EXPECT_EQ(noBlanks(" a b\tc "), "ab\tc");
  EXPECT_EQ(url_for("/x y"), "/x y");
  const std::vector<nlohmann::json> text{"a b"};
  EXPECT_EQ(templateFunctions().at("noBlanks")(text)->get<std::string>(), "ab");
  EXPECT_EQ(templateFunctions().at("url_for")(std::vector<nlohmann::json>{}).error().Text(),
            "wrong number of args for url_for: want 1 got 0");
}

}  // namespace
}  // namespace dz::webdav
