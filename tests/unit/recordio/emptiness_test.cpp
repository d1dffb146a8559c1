/*
 * Checks the emptiness rules of the field model: core::IsEmpty over plain values, optionals,
 * lists, JSON values and records, and IsOmittable, which decides whether a tagged member may be
 * left out when written. IsOmittable gives some values the opposite verdict from IsEmpty, so the
 * two tests pin both rules side by side.
 */
#include "recordio/emptiness.h"

#include <gtest/gtest.h>

#include "fixture_records.h"

namespace dz::recordio {
namespace {

TEST(EmptinessTest, IsEmptyByKind) {
  const std::string blanks = "   ";
  // A nil UUID counts as empty in the same way as a string of only blanks.
  const std::string nilUUID = "00000000-0000-0000-0000-000000000000";
  const std::string text = "x";
  const bool no = false;
  const double zero = 0.0;
  const unsigned one = 1;
  const List<std::string> nullList;
  const List<std::string> emptyList(std::vector<std::string>{});
  const std::optional<std::string> absent;
  const std::optional<std::string> blankRef = "";
  const fixture::Money noMoney;
  const fixture::Money money{5};
  const nlohmann::json nothing;
  const nlohmann::json emptyObject = nlohmann::json::object();
  fixture::Person person;
  fixture::Person named;
  named.Name = "a";
  fixture::Person active;
  active.Active = true;

  // A view holding no value at all is empty.
  EXPECT_TRUE(IsEmpty(ConstView{}));
  // The value-typed forms go through core::IsEmpty, which reaches the field model for records.
  EXPECT_TRUE(core::IsEmpty(blanks));
  EXPECT_TRUE(core::IsEmpty(nilUUID));
  EXPECT_FALSE(core::IsEmpty(text));
  // False is not empty, while a zero double below is.
  EXPECT_FALSE(core::IsEmpty(no));
  EXPECT_TRUE(core::IsEmpty(zero));
  EXPECT_FALSE(core::IsEmpty(one));
  EXPECT_TRUE(core::IsEmpty(nullList));
  EXPECT_TRUE(core::IsEmpty(emptyList));
  EXPECT_TRUE(core::IsEmpty(absent));
  EXPECT_TRUE(core::IsEmpty(blankRef));
  // Money is empty through its ValueTraits IsEmpty, which checks for zero cents.
  EXPECT_TRUE(core::IsEmpty(noMoney));
  EXPECT_FALSE(core::IsEmpty(money));
  EXPECT_TRUE(core::IsEmpty(nothing));
  EXPECT_TRUE(core::IsEmpty(emptyObject));
  EXPECT_FALSE(core::IsEmpty(named));
  // Booleans are never empty, so a record holding one is not empty either.
  EXPECT_FALSE(core::IsEmpty(person));
  EXPECT_FALSE(core::IsEmpty(active));
  // An Address is empty only while both optional members are absent; setting City alone makes it
  // non-empty.
  EXPECT_TRUE(core::IsEmpty(fixture::Address{}));
  EXPECT_FALSE(core::IsEmpty(fixture::Address{std::nullopt, "Bonn"}));
}

TEST(EmptinessTest, OmittableFollowsTheTagRule) {
  const bool no = false;
  const std::string blanks = " ";
  const std::optional<std::string> blankRef = "";
  const List<int> emptyList(std::vector<int>{});
  // A false bool is omittable although core::IsEmpty calls it non-empty, and a blank string is the
  // reverse.
  EXPECT_TRUE(IsOmittable(View(no), false));
  EXPECT_FALSE(IsOmittable(View(blanks), false));
  EXPECT_FALSE(IsOmittable(View(blankRef), false));
  EXPECT_TRUE(IsOmittable(View(emptyList), false));
  EXPECT_FALSE(IsOmittable(View(fixture::Address{}), false));
  // The second argument lets an all-empty record be omitted; without it the record is kept.
  EXPECT_TRUE(IsOmittable(View(fixture::Address{}), true));
  // A present but empty optional string keeps the record from being omitted.
  EXPECT_FALSE(IsOmittable(View(fixture::Address{"", std::nullopt}), true));
}

}  // namespace
}  // namespace dz::recordio
