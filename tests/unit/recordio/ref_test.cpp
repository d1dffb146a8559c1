/*
 * Checks that Ref<T> gives a possibly absent, self-referencing record value semantics. Copies and
 * copy assignment duplicate the whole chain, a move leaves its source empty, and emplace, reset
 * and nullptr act like an optional.
 */
#include "recordio/ref.h"

#include <gtest/gtest.h>

#include <string>

namespace dz::recordio {
namespace {

// A record that holds a reference to its own type.
struct Node {
  std::string name;
  Ref<Node> next;
};

TEST(RefTest, CopiesAreDeepAndIndependent) {
  Node a{"a", Ref<Node>(Node{"b", Ref<Node>(Node{"c", {}})})};
  Node copy = a;
  copy.next->next->name = "changed";
  EXPECT_EQ(a.next->next->name, "c");
  // Different addresses show the copy owns its own node.
  EXPECT_NE(copy.next.get(), a.next.get());
  copy = a;
  EXPECT_EQ(copy.next->next->name, "c");
}

TEST(RefTest, MoveEmplaceAndReset) {
  Ref<Node> r(Node{"x", {}});
  Ref<Node> moved = std::move(r);
  // A moved-from Ref reports no value.
  EXPECT_FALSE(r.has_value());
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->name, "x");
  moved.emplace().name = "fresh";
  EXPECT_EQ(moved->name, "fresh");
  moved.reset();
  EXPECT_EQ(moved.get(), nullptr);
  Ref<Node> absent = nullptr;
  Ref<Node> copyOfAbsent = absent;
  EXPECT_FALSE(copyOfAbsent);
}

}  // namespace
}  // namespace dz::recordio
