#include "core/fmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace dz::core {
namespace {

// The formatter reads this type through String for the value verbs and through TypeName for %T.
struct Named {
  static constexpr std::string_view TypeName = "types.Named";
  std::string String() const { return "named"; }
};

// One formatted result and the text the call must give.
struct Case {
  std::string got;
  std::string want;
};

void ExpectAll(const std::vector<Case>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
  }
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Sprintf, Integers) {
  // A precision pads digits with zeros and overrides the 0 flag, so "%06.3d" of 7 gives "   007",
  // and "%.0d" of 0 prints nothing. Negative numbers keep a minus sign in hex and octal, and %#v
  // shows unsigned values in hex.
  ExpectAll({
      {Sprintf("%d|%v|%d", 12345, -12345, std::int64_t{-9223372036854775807LL - 1}),
       "12345|-12345|-9223372036854775808"},
      {Sprintf("%+d|% d|% d|%+v", 42, 42, -42, 42), "+42| 42|-42|42"},
      {Sprintf("%5d|%-5d|%05d|%+08d|%08d", 42, 42, -42, 42, -42), "   42|42   |-0042|+0000042|-0000042"},
      {Sprintf("%.3d|%6.3d|%06.3d|%.0d|%5.0d|", 7, 7, 7, 0, 0), "007|   007|   007||     |"},
      {Sprintf("%x|%X|%#x|%#X|%x|%#08x", 255, 255, 255, 255, -255, 255), "ff|FF|0xff|0XFF|-ff|0x000000ff"},
      {Sprintf("%o|%#o|%O|%b|%#b|%o", 8, 8, 8, 5, 5, -8), "10|010|0o10|101|0b101|-10"},
      {Sprintf("%c|%c|%q|%q|%+q|%#q", 65, 0x4E16, 120, 39, 0x4E16, 0x4E16), "A|世|'x'|'\\''|'\\u4e16'|'世'"},
      {Sprintf("%U|%U|%#U|%#U", 0x1F600, 1, 0x41, 0x7), "U+1F600|U+0001|U+0041 'A'|U+0007"},
      {Sprintf("%v|%x|%#v|%#v", std::uint8_t{255}, std::uint64_t{0xdeadbeef}, 255u, 255), "255|deadbeef|0xff|255"},
      {Sprintf("%c", 0x110000), "\xEF\xBF\xBD"},
  });
}

TEST(Sprintf, Floats) {
  // %v uses the shortest text and switches to exponent form when the decimal exponent is below -4
  // or at least 6, so 999999 stays as it is and 1234567 becomes 1.234567e+06. %.0f rounds halves
  // to even: 2.5 gives 2 and 3.5 gives 4. %b of 1.0 is 2^52 times 2^-52.
  ExpectAll({
      {Sprintf("%v|%v|%v|%v|%v|%v", 1.0, 0.1, 1e6, 123456.0, 1e-5, 0.0001), "1|0.1|1e+06|123456|1e-05|0.0001"},
      {Sprintf("%v|%v|%v|%v", 1e21, -0.0, 999999.0, 1234567.0), "1e+21|-0|999999|1.234567e+06"},
      {Sprintf("%v|%v|%v", 0.1f, static_cast<double>(0.1f), 16777216.0f), "0.1|0.10000000149011612|1.6777216e+07"},
      {Sprintf("%g|%g|%G|%g", 100000.0, 0.00001234, 1e-7, 100.0), "100000|1.234e-05|1E-07|100"},
      {Sprintf("%.3g|%.3g|%.2g|%.0g|%.3v", 1234.0, 1.0, 100.0, 1.5, 3.14159), "1.23e+03|1|1e+02|2|3.14"},
      {Sprintf("%e|%E|%.2e|%e|%e", 1.0, 1.0, 1234.5678, 0.0, 1e100),
       "1.000000e+00|1.000000E+00|1.23e+03|0.000000e+00|1.000000e+100"},
      {Sprintf("%f|%.0f|%.0f|%.1f|%F|%.2f", 1234.5678, 2.5, 3.5, 0.05, 1.5, 3.14159),
       "1234.567800|2|4|0.1|1.500000|3.14"},
      {Sprintf("%8.2f|%08.2f|%+.2f|% .2f|%-8.2f|%08.3f", -1.5, -1.5, 1.5, 1.5, 1.5, -3.14159),
       "   -1.50|-0001.50|+1.50| 1.50|1.50    |-003.142"},
      {Sprintf("%#g|%#.0f|%#.0e|%#g|%#.3g", 1.0, 1.0, 1.0, 1e6, 2.0), "1.00000|1.|1.e+00|1.00000e+06|2.00"},
      {Sprintf("%b|%b|%x|%X|%.1x|%x|%x", 1.0, 0.0, 1.0, 3.5, 1.0, 0.0, 1.0f),
       "4503599627370496p-52|0p-1074|0x1p+00|0X1.CP+01|0x1.0p+00|0x0p+00|0x1p+00"},
      {Sprintf("%v|%f|%v|%+f|% f|%5f|%05v", kInf, -kInf, kNaN, kNaN, kNaN, kInf, kInf),
       "+Inf|-Inf|NaN|+NaN| NaN| +Inf| +Inf"},
      {Sprintf("%.600f", 1.0).size() == 602 ? "long" : "short", "long"},
      {Sprintf("%.30f", 1e300).substr(0, 12), "100000000000"},
      {Sprintf("%d|%s|%c", 1.5, 2.5, 0.5), "%!d(float64=1.5)|%!s(float64=2.5)|%!c(float64=0.5)"},
  });
}

TEST(Sprintf, Texts) {
  // Width and precision count runes, not bytes: "%.2s" keeps two of the three characters, and
  // "%4s" of é adds three spaces. %#q uses backquotes unless the text holds one.
  ExpectAll({
      {Sprintf("%s|%v|%5s|%-5s|%05s", "abc", "abc", "abc", "abc", "ab"), "abc|abc|  abc|abc  |000ab"},
      {Sprintf("%.2s|%5.2s|%4s|%.0s|", "日本語", "日本語", "é", "x"), "日本|   日本|   é||"},
      {Sprintf("%q|%q|%+q|%#q|%#q", "a\"b", std::string("\x00\xC3\xA9", 3), "é", "ab", "a`b"),
       "\"a\\\"b\"|\"\\x00é\"|\"\\u00e9\"|`ab`|\"a`b\""},
      {Sprintf("%q|%q|%#v|%.1q", "\xff", "\t\n\u2028", "x", "abc"), "\"\\xff\"|\"\\t\\n\\u2028\"|\"x\"|\"a\""},
      {Sprintf("%x|% x|%#x|%# x|%X|%.1x|%6x", "hi", "hi", "hi", "hi", "hi", "hi", "hi"),
       "6869|68 69|0x6869|0x68 0x69|6869|68|  6869"},
      {Sprintf("%d|%t", "x", "y"), "%!d(string=x)|%!t(string=y)"},
      {Sprintf("%v|%s|%q|%8s|%x", Named{}, Named{}, Named{}, Named{}, Named{}),
       "named|named|\"named\"|   named|6e616d6564"},
  });
}

TEST(Sprintf, BoolsNilAndTypes) {
  // Nil prints as <nil> under %v and %T and is a bad verb elsewhere; an empty optional also prints
  // as <nil>.
  ExpectAll({
      {Sprintf("%t|%v|%6t|%-6t|", true, false, true, false), "true|false|  true|false |"},
      {Sprintf("%d|%s", true, false), "%!d(bool=true)|%!s(bool=false)"},
      {Sprintf("%v|%s|%d|%T|%5v", nullptr, nullptr, nullptr, nullptr, nullptr),
       "<nil>|%!s(<nil>)|%!d(<nil>)|<nil>|<nil>"},
      {Sprintf("%T %T %T %T %T %T", 1, "x", 1.5, 2.5f, true, std::int64_t{1}), "int string float64 float32 bool int64"},
      {Sprintf("%T %T %T %T", std::vector<std::string>{}, Named{}, std::map<std::string, int>{}, std::uint8_t{1}),
       "[]string types.Named map[string]int uint8"},
      {Sprintf("%T|%6T|", NewError("x"), 1), "*errors.errorString|   int|"},
      {Sprintf("%v|%v", std::optional<int>{}, std::optional<int>{3}), "<nil>|3"},
  });
}

TEST(Sprintf, ListsAndMaps) {
  // Verbs and widths apply to each element, so %3d of {1, 2} gives "[  1   2]". Arg::Bytes counts
  // as a byte slice: numbers under %v, text under %s.
  const std::map<std::string, int> m{{"b", 2}, {"a", 1}};
  ExpectAll({
      {Sprintf("%v|%d|%x|%3d", std::vector<int>{1, 2, 3}, std::vector<int>{4}, std::vector<int>{10, 255},
               std::vector<int>{1, 2}),
       "[1 2 3]|[4]|[a ff]|[  1   2]"},
      {Sprintf("%q|%v|%s", std::vector<std::string>{"a", "b"}, std::vector<std::string>{}, std::vector<int>{1}),
       "[\"a\" \"b\"]|[]|[%!s(int=1)]"},
      {Sprintf("%#v|%#v", std::vector<std::string>{"a", "b"}, std::vector<int>{1}), "[]string{\"a\", \"b\"}|[]int{1}"},
      {Sprintf("%v|%#v|%d", m, m, m),
       "map[a:1 b:2]|map[string]int{\"a\":1, \"b\":2}|map[%!d(string=a):1 %!d(string=b):2]"},
      {Sprintf("%v|%s|%x|%X|%q|%#v|%T", Arg::Bytes("\x01\x02"), Arg::Bytes("hi"), Arg::Bytes("hi"), Arg::Bytes("\xff"),
               Arg::Bytes("hi"), Arg::Bytes("\x01\x02"), Arg::Bytes("")),
       "[1 2]|hi|6869|FF|\"hi\"|[]byte{0x1, 0x2}|[]uint8"},
  });
}

TEST(Sprintf, MissingExtraAndNoVerb) {
  const Error boom = NewError("boom");
  // Each verb without an argument gets its own MISSING mark, and leftover arguments are listed as
  // EXTRA. "%%d" is literal, so the 1 is extra. A bad verb still applies its width: "%5t" of 1
  // shows "    1".
  ExpectAll({
      {Sprintf("%s %d", "a"), "a %!d(MISSING)"},
      {Sprintf("%s|%5d|%v"), "%!s(MISSING)|%!d(MISSING)|%!v(MISSING)"},
      {Sprintf("%s", "a", 1, "b"), "a%!(EXTRA int=1, string=b)"},
      {Sprintf("", 1), "%!(EXTRA int=1)"},
      {Sprintf("x", nullptr, boom), "x%!(EXTRA <nil>, *errors.errorString=boom)"},
      {Sprintf("100%"), "100%!(NOVERB)"},
      {Sprintf("%-"), "%!(NOVERB)"},
      {Sprintf("%5.2"), "%!(NOVERB)"},
      {Sprintf("100%%|%5%|%%d", 1), "100%|%|%d%!(EXTRA int=1)"},
      {Sprintf("%!", 1), "%!!(int=1)"},
      {Sprintf("%ä", 1), "%!ä(int=1)"},
      {Sprintf("%.", 1), "%!.(int=1)"},
      {Sprintf("%5t", 1), "%!t(int=    1)"},
      {Sprintf("%d", boom), "%!d(*errors.errorString=&{boom})"},
  });
}

TEST(Sprintf, StarWidthAndPrecision) {
  // A negative width from * left-justifies, so -4 gives "7   ". A non-int or oversized width gives
  // BADWIDTH, and the value is then printed without any width.
  ExpectAll({
      {Sprintf("%*d|%-*d|%*d|", 5, 42, 4, 7, -4, 7), "   42|7   |7   |"},
      {Sprintf("%.*f|%*.*f", 2, 3.14159, 8, 3, 3.14159), "3.14|   3.142"},
      {Sprintf("%*d", "x", 5), "%!(BADWIDTH)5"},
      {Sprintf("%*d", 10000000, 1), "%!(BADWIDTH)1"},
      {Sprintf("%*d"), "%!(BADWIDTH)%!d(MISSING)"},
      {Sprintf("%.*d", "x", 5), "%!(BADPREC)5"},
      {Sprintf("%.*d", -1, 5), "%!(BADPREC)5"},
      {Sprintf("%*d", std::uint8_t{3}, 1), "  1"},
  });
}

TEST(Sprintf, ExplicitIndexes) {
  // Indexes count from 1, and the verbs after %[n] take the arguments from n+1 on, so "%#[1]o %#o
  // %#o" prints 013 014 015. In "%[3]*.[2]*[1]f" with 6, 2 and 12.0, the width 12.0 is not an int,
  // so the result is BADWIDTH, and then 6 under %f with precision 2 shows as "%!f(int=06)".
  ExpectAll({
      {Sprintf("%[2]s %[1]s", "a", "b"), "b a"},
      {Sprintf("%[1]d %[1]x %d", 255, 7), "255 ff 7"},
      {Sprintf("%[2]d", 1, 2), "2"},
      {Sprintf("%[3]d|%[0]d|%[x]d|%[]d", 1, 2), "%!d(BADINDEX)|%!d(BADINDEX)|%!d(BADINDEX)|%!d(BADINDEX)"},
      {Sprintf("%[2]*[1]d|%[1]2d", 12, 5), "   12|%!d(BADINDEX)"},
      {Sprintf("%[1]*.[2]*[3]f|%[3]*.[2]*[1]f", 6, 2, 12.0), " 12.00|%!(BADWIDTH)%!f(int=06)"},
      {Sprintf("%[3]*.[2]*[1]f", 12.0, 2, 6), " 12.00"},
      {Sprintf("%[1].2d|%.[2]d|%3.[2]d", 5), "%!d(BADINDEX)|%!d(BADINDEX)|%!d(BADINDEX)"},
      {Sprintf("%d %d %d %#[1]o %#o %#o", 11, 12, 13), "11 12 13 013 014 015"},
      {Sprintf("%[d", 2, 1), "%!d(BADINDEX)"},
      {Sprintf("%]d", 2, 1), "%!](int=2)d%!(EXTRA int=1)"},
      {Sprintf("%[3]", 2, 1), "%!(NOVERB)"},
      {Sprintf("%[1", 1), "%!(NOVERB)"},
  });
}

TEST(Errorf, WrapsCause) {
  // Is follows %w causes by identity, not by text, so a new "boom" error does not match the inner
  // one.
  const Error inner = NewError("boom");
  const Error outer = Errorf("outer: %w", inner);
  EXPECT_EQ(outer.Text(), "outer: boom");
  ASSERT_TRUE(outer.HasCause());
  EXPECT_TRUE(outer.Is(inner));
  EXPECT_EQ(outer.Unwrap().Text(), "boom");
  EXPECT_EQ(outer.TypeName(), "*fmt.wrapError");
  EXPECT_TRUE(Errorf("again: %w", outer).Is(inner));
  EXPECT_TRUE(Errorf("again: %w", outer).HasText("boom"));
  EXPECT_FALSE(Errorf("x: %v", inner).HasCause());
  EXPECT_FALSE(outer.Is(NewError("boom")));
}

TEST(Errorf, FirstWrappedErrorIsTheCause) {
  const Error a = NewError("a");
  const Error b = NewError("b");
  const Error both = Errorf("%w and %w", a, b);
  EXPECT_EQ(both.Text(), "a and b");
  EXPECT_TRUE(both.Is(a));
}

TEST(Errorf, WrapVerbOnNonErrorsAndOutsideErrorf) {
  const Error inner = NewError("boom");
  // Outside Errorf, or with an argument that is not an error, %w is a bad verb and no cause is
  // kept.
  EXPECT_EQ(Sprintf("%w", inner), "%!w(*errors.errorString=&{boom})");
  const Error e = Errorf("%w|%w", "x", nullptr);
  EXPECT_EQ(e.Text(), "%!w(string=x)|%!w(<nil>)");
  EXPECT_FALSE(e.HasCause());
  EXPECT_EQ(Errorf("%v|%q|%x", inner, inner, inner).Text(), "boom|\"boom\"|626f6f6d");
  EXPECT_EQ(Errorf("absent: %v", std::optional<Error>{}).Text(), "absent: <nil>");
}

TEST(Sprint, SpacesBetweenNonTexts) {
  // Sprint adds a space only between two operands when neither is a string, so "a1 2bc".
  EXPECT_EQ(Sprint("a", 1, 2, "b", "c"), "a1 2bc");
  EXPECT_EQ(Sprint(1, 2.5, true), "1 2.5 true");
  EXPECT_EQ(Sprint(), "");
  EXPECT_EQ(Sprint(nullptr, NewError("e"), 1), "<nil> e 1");
  EXPECT_EQ(Sprintln("a", 1), "a 1\n");
  EXPECT_EQ(Sprintln(), "\n");
}

}  // namespace
}  // namespace dz::core
