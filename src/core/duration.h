#pragma once

#include <chrono>
#include <string>

namespace dz::core {

// The compact text of a duration: "0s"; below one second a decimal number with the unit ns, µs or
// ms; from one second up hours, minutes and seconds run together ("2.5s", "1m2.5s", "1h0m0s").
// Trailing zeros of the fraction are dropped; negative durations start with "-".
std::string FormatDuration(std::chrono::nanoseconds d);

}  // namespace dz::core
