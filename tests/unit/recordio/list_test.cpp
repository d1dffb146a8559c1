/*
 * Checks that a List tells null apart from empty: a default List is null, while SetEmpty or
 * construction from a vector makes it set. Adding an element sets it, and SetNull returns it to
 * null with no elements.
 */
#include "recordio/list.h"

#include <gtest/gtest.h>

#include <string>

namespace dz::recordio {
namespace {

TEST(ListTest, NullIsApartFromEmpty) {
  List<std::string> never;
  EXPECT_TRUE(never.IsNull());
  EXPECT_TRUE(never.empty());
  List<std::string> set;
  set.SetEmpty();
  EXPECT_FALSE(set.IsNull());
  EXPECT_TRUE(set.empty());
  EXPECT_NE(never, set);
  EXPECT_FALSE(List<std::string>(std::vector<std::string>{}).IsNull());
}

TEST(ListTest, AddingMakesTheListSet) {
  List<std::string> tags;
  tags.push_back("a");
  tags.emplace_back() = "b";
  EXPECT_FALSE(tags.IsNull());
  EXPECT_EQ(tags, (List<std::string>{"a", "b"}));
  tags.SetNull();
  EXPECT_TRUE(tags.IsNull());
  EXPECT_EQ(tags.size(), 0u);
}

}  // namespace
}  // namespace dz::recordio
