#include "core/fmt.h"

#include <gtest/gtest.h>

#include <limits>

namespace dz::core {
namespace {

struct Named {
  static constexpr std::string_view TypeName = "types.Named";
  std::string String() const { return "named"; }
};

TEST(Sprintf, VerbsAndFallbacks) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {Sprintf("%s|%v|%q", "a", "b", "c\n"), "a|b|\"c\\n\""},
      {Sprintf("%d %5d %-5d| %05d %+d %x %X %o %#x %b", 42, 42, 42, -42, 7, 255, 255, 8, 255, 5),
       "42    42 42   | -0042 +7 ff FF 10 0xff 101"},
      {Sprintf("%v %v %v %v", 1.0, 0.1, 1e6, 123456.0), "1 0.1 1e+06 123456"},
      {Sprintf("%.2f %f %e %g %g", 3.14159, 1.5, 1234.5678, 0.00001234, 100.0), "3.14 1.500000 1.234568e+03 1.234e-05 100"},
      {Sprintf("%t %v", true, false), "true false"},
      {Sprintf("%v %d", std::vector<int>{1, 2, 3}, std::vector<int>{4}), "[1 2 3] [4]"},
      {Sprintf("%q", std::vector<std::string>{"a", "b"}), "[\"a\" \"b\"]"},
      {Sprintf("%v %s", nullptr, nullptr), "<nil> %!s(<nil>)"},
      {Sprintf("%T %T %T %T %T", 1, "x", 1.5, std::vector<std::string>{}, Named{}),
       "int string float64 []string types.Named"},
      {Sprintf("%d", "x"), "%!d(string=x)"},
      {Sprintf("%s %s", "only"), "only %!s(MISSING)"},
      {Sprintf("%s", "a", 1, "b"), "a%!(EXTRA int=1, string=b)"},
      {Sprintf("100%"), "100%!(NOVERB)"},
      {Sprintf("100%%"), "100%"},
      {Sprintf("%v|%s|%8s|%-4s|", Named{}, Named{}, "ab", "x"), "named|named|      ab|x   |"},
      {Sprintf("%.3s|%5.1f|%c|%U", "abcdef", 2.25, 65, 0x1F600), "abc|  2.2|A|U+1F600"},
      {Sprintf("%x % x %X", "hi", "hi", std::string("\xff")), "6869 68 69 FF"},
      {Sprintf("%v", std::numeric_limits<double>::infinity()), "+Inf"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(Errorf, WrapsCause) {
  const Error inner = NewError("boom");
  const Error outer = Errorf("outer: %w", inner);
  EXPECT_EQ(outer.Text(), "outer: boom");
  ASSERT_TRUE(outer.HasCause());
  EXPECT_TRUE(outer.Is(inner));
  EXPECT_FALSE(Errorf("x: %v", inner).HasCause());
  EXPECT_EQ(Sprintf("%w", inner), "%!w(*errors.errorString=&{boom})");
}

TEST(Sprint, SpacesBetweenNonTexts) {
  EXPECT_EQ(Sprint("a", 1, 2, "b", "c"), "a1 2bc");
  EXPECT_EQ(Sprintln("a", 1), "a 1\n");
}

}  // namespace
}  // namespace dz::core
