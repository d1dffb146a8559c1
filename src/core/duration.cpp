#include "core/duration.h"

#include <cstdint>

namespace dz::core {

namespace {

// Appends `v` divided by 10^`prec` as a decimal fraction (".25"), dropping trailing zeros and the
// point when nothing is left; gives the integer part.
std::uint64_t AppendFraction(std::string& out, std::uint64_t v, int prec) {
  std::string digits;
  bool significant = false;
  for (int i = 0; i < prec; ++i) {
    const auto digit = static_cast<char>('0' + v % 10);
    significant = significant || digit != '0';
    if (significant) digits.insert(digits.begin(), digit);
    v /= 10;
  }
  if (!digits.empty()) out.insert(0, "." + digits);
  return v;
}

}  // namespace

std::string FormatDuration(std::chrono::nanoseconds d) {
  const std::int64_t n = d.count();
  if (n == 0) return "0s";
  // The magnitude as unsigned, so the most negative value has one too.
  std::uint64_t u = n < 0 ? ~static_cast<std::uint64_t>(n) + 1 : static_cast<std::uint64_t>(n);
  std::string out;
  if (u < 1'000'000'000) {
    // Below one second: one unit, with a fraction for µs and ms.
    int prec = 0;
    if (u < 1'000) {
      out = "ns";
    } else if (u < 1'000'000) {
      prec = 3;
      out = "µs";
    } else {
      prec = 6;
      out = "ms";
    }
    std::string number;
    u = AppendFraction(number, u, prec);
    out = std::to_string(u) + number + out;
  } else {
    std::string seconds = "s";
    u = AppendFraction(seconds, u, 9);
    seconds = std::to_string(u % 60) + seconds;
    u /= 60;
    out = seconds;
    if (u > 0) {
      out = std::to_string(u % 60) + "m" + out;
      u /= 60;
      if (u > 0) out = std::to_string(u) + "h" + out;
    }
  }
  return n < 0 ? "-" + out : out;
}

}  // namespace dz::core
