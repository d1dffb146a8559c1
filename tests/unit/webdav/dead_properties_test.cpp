#include "webdav/dead_properties.h"

#include <gtest/gtest.h>

namespace dz::webdav {
namespace {

const XmlName kColour{"urn:z", "colour"};

PropertyChange Set(std::string value) { return PropertyChange{false, kColour, std::move(value)}; }

TEST(DeadPropertyStoreTest, AppliesChangesInOrder) {
  DeadPropertyStore store;
  store.Apply("/a", {Set("red"), PropertyChange{true, kColour, ""}});
  EXPECT_TRUE(store.Get("/a").empty());
  store.Apply("/a", {PropertyChange{true, kColour, ""}, Set("blue")});
  EXPECT_EQ(store.Get("/a").at(kColour), "blue");
}

TEST(DeadPropertyStoreTest, FollowsTreesButNotSiblings) {
  DeadPropertyStore store;
  store.Apply("/d", {Set("d")});
  store.Apply("/d/f", {Set("f")});
  store.Apply("/d-x", {Set("sibling")});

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
  store.Apply("/src", {Set("new")});
  store.Apply("/dst/old", {Set("old")});
  store.Move("/src", "/dst");
  EXPECT_EQ(store.Get("/dst").at(kColour), "new");
  EXPECT_TRUE(store.Get("/dst/old").empty());
}

}  // namespace
}  // namespace dz::webdav
