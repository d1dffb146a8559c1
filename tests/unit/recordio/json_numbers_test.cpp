#include "recordio/json_numbers.h"

#include <gtest/gtest.h>

#include <string>

namespace dz::recordio {
namespace {

TEST(MarkNumbersBeyondRange, MarksWhatTheParserCannotHold) {
  const struct {
    std::string text;
    std::string marked;  // empty: the error is wanted
    std::string first;
    std::string error;
  } cases[] = {
      {R"({"a":1e400})", R"({"a":"\u00011e400"})", "1e400", ""},
      {R"([-1E+400, 1e-400, 1.5e308])", R"(["\u0001-1E+400", 1e-400, 1.5e308])", "-1E+400", ""},
      {"[18446744073709551615,18446744073709551616]", R"([18446744073709551615,"\u000118446744073709551616"])",
       "18446744073709551616", ""},
      {"[-9223372036854775808,-9223372036854775809]", R"([-9223372036854775808,"\u0001-9223372036854775809"])",
       "-9223372036854775809", ""},
      {R"({"1e400":"1e400 \"2e400\""})", R"({"1e400":"1e400 \"2e400\""})", "", ""},
      {R"(["\u0001",1e400])", R"(["\u0001",1e400])", "", ""},
      {R"({"a":01})", "", "", R"("01" does not read as a number)"},
      {"[1.]", "", "", R"("1." does not read as a number)"},
      {"[12abc]", "", "", R"("12abc" does not read as a number)"},
      {"[-]", "", "", R"("-" does not read as a number)"},
  };
  for (const auto& c : cases) {
    const auto got = MarkNumbersBeyondRange(c.text);
    if (!c.error.empty()) {
      ASSERT_FALSE(got.has_value()) << c.text;
      EXPECT_EQ(got.error().Text(), c.error);
      continue;
    }
    // A case without an error must give a value, and that value carries both the rewritten text
    // and the first marked literal.
    ASSERT_TRUE(got.has_value()) << c.text << ": " << got.error().Text();
    EXPECT_EQ(got->text, c.marked);
    EXPECT_EQ(got->first, c.first) << c.text;
  }
}

}  // namespace
}  // namespace dz::recordio
