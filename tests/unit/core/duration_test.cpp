/*
 * Checks FormatDuration's compact text. Values below a microsecond are in ns, below a millisecond
 * in µs, below a second in ms, and anything longer is in hours, minutes and seconds, with trailing
 * zeros of the fraction dropped.
 */
#include "core/duration.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace dz::core {
namespace {

using std::chrono::nanoseconds;

TEST(FormatDuration, WritesTheCompactForm) {
  constexpr std::int64_t kSecond = 1'000'000'000;
  // For example, 62.5 s is one minute plus 2.5 s, so it gives "1m2.5s". The minimum int64 is one
  // larger in magnitude than the maximum, which is why it ends in ...808.
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "0s"},
      {1, "1ns"},
      {999, "999ns"},
      {1'000, "1µs"},
      {15'200, "15.2µs"},
      {1'100, "1.1µs"},
      {999'999, "999.999µs"},
      {1'000'000, "1ms"},
      {1'234'000, "1.234ms"},
      {1'234'567, "1.234567ms"},
      {999'999'999, "999.999999ms"},
      {kSecond, "1s"},
      {2 * kSecond + kSecond / 2, "2.5s"},
      {kSecond + 1, "1.000000001s"},
      {59 * kSecond, "59s"},
      {60 * kSecond, "1m0s"},
      {62 * kSecond + kSecond / 2, "1m2.5s"},
      {3600 * kSecond, "1h0m0s"},
      {3723 * kSecond + 4, "1h2m3.000000004s"},
      {-1, "-1ns"},
      {-(kSecond + kSecond / 2), "-1.5s"},
      {std::numeric_limits<std::int64_t>::max(), "2562047h47m16.854775807s"},
      {std::numeric_limits<std::int64_t>::min(), "-2562047h47m16.854775808s"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(FormatDuration(nanoseconds(n)), text) << n;
}

}  // namespace
}  // namespace dz::core
