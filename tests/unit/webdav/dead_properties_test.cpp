#include "webdav/dead_properties.h"

#include <gtest/gtest.h>

#include "webdav/file_system.h"

namespace dz::webdav {
namespace {

const XmlName kColour{"urn:z", "colour"};

PropertyChange Set(std::string value) { return PropertyChange{false, kColour, std::move(value)}; }

TEST(DeadPropertyStoreTest, AppliesChangesInOrder) {
  DeadPropertyStore store;
  ASSERT_TRUE(store.Apply("/a", {Set("red"), PropertyChange{true, kColour, ""}}));
  EXPECT_TRUE(store.Get("/a").empty());
  ASSERT_TRUE(store.Apply("/a", {PropertyChange{true, kColour, ""}, Set("blue")}));
  EXPECT_EQ(store.Get("/a").at(kColour), "blue");
}

TEST(DeadPropertyStoreTest, FollowsTreesButNotSiblings) {
  DeadPropertyStore store;
  ASSERT_TRUE(store.Apply("/d", {Set("d")}));
  ASSERT_TRUE(store.Apply("/d/f", {Set("f")}));
  ASSERT_TRUE(store.Apply("/d-x", {Set("sibling")}));

  store.Copy("/d", "/shallow", false);
  EXPECT_EQ(store.Get("/shallow").at(kColour), "d");
  EXPECT_TRUE(store.Get("/shallow/f").empty());

  store.Copy("/d", "/deep", true);
  EXPECT_EQ(store.Get("/deep/f").at(kColour), "f");

  store.Move("/d", "/m");
  EXPECT_TRUE(store.Get("/d").empty());
  EXPECT_TRUE(store.Get("/d/f").empty());
  EXPECT_EQ(store.Get("/m/f").at(kColour), "f");
  EXPECT_EQ(store.Get("/d-x").at(kColour), "sibling");

  store.RemoveTree("/m");
  EXPECT_TRUE(store.Get("/m/f").empty());
  EXPECT_EQ(store.Get("/d-x").at(kColour), "sibling");
}

TEST(DeadPropertyStoreTest, ReplacesWhatWasAtTheTarget) {
  DeadPropertyStore store;
  ASSERT_TRUE(store.Apply("/src", {Set("new")}));
  ASSERT_TRUE(store.Apply("/dst/old", {Set("old")}));
  store.Move("/src", "/dst");
  EXPECT_EQ(store.Get("/dst").at(kColour), "new");
  EXPECT_TRUE(store.Get("/dst/old").empty());
}

// A change that sets the property `local` of "urn:z" to `value`.
PropertyChange SetNamed(std::string local, std::string value) {
  return PropertyChange{false, XmlName{"urn:z", std::move(local)}, std::move(value)};
}

TEST(DeadPropertyStoreTest, KeepsPropertiesWithinTheLimits) {
  DeadPropertyStore store(DeadPropertyLimits{.PerResourceCount = 3, .PerResourceBytes = 1000, .TotalBytes = 2000});
  // Count per resource: a fourth property is refused, and nothing of that request is kept.
  ASSERT_TRUE(store.Apply("/a", {SetNamed("p1", ""), SetNamed("p2", ""), SetNamed("p3", "")}));
  auto fourth = store.Apply("/a", {SetNamed("p1", "changed"), SetNamed("p4", "")});
  ASSERT_FALSE(fourth);
  EXPECT_TRUE(fourth.error().Is(ErrTooLarge())) << fourth.error().Text();
  EXPECT_EQ(store.Get("/a").size(), 3u);
  EXPECT_EQ(store.Get("/a").at(XmlName{"urn:z", "p1"}), "");
  // Replacing and removing within the count still works.
  EXPECT_TRUE(store.Apply("/a", {PropertyChange{true, XmlName{"urn:z", "p3"}, ""}, SetNamed("p4", "x")}));

  // Bytes per resource.
  EXPECT_FALSE(store.Apply("/b", {SetNamed("big", std::string(1000, 'x'))}));
  EXPECT_TRUE(store.Get("/b").empty());
  ASSERT_TRUE(store.Apply("/b", {SetNamed("big", std::string(700, 'x'))}));

  // Bytes in all: /c would fit on its own, but not beside /a and /b; freeing room lets it in.
  EXPECT_FALSE(store.Apply("/c", {SetNamed("big", std::string(850, 'x'))}));
  store.RemoveTree("/b");
  EXPECT_TRUE(store.Apply("/c", {SetNamed("big", std::string(850, 'x'))}));
  // A copy that does not fit the room gets no properties; shrinking is always allowed.
  store.Copy("/c", "/d", false);
  EXPECT_TRUE(store.Get("/d").empty());
  EXPECT_TRUE(store.Apply("/c", {SetNamed("big", "small")}));
  store.Copy("/c", "/d", false);
  EXPECT_EQ(store.Get("/d").at(XmlName{"urn:z", "big"}), "small");
}

}  // namespace
}  // namespace dz::webdav
