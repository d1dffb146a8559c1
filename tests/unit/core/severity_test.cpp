/*
 * Tests Severity: names for values 1 to 4 and Unknown for all others, SeverityProvider satisfied
 * by returning itself, ordering from OK to Fatal, and Sprintf output for %v, %s and %T.
 */
#include "core/severity.h"

#include <gtest/gtest.h>

#include "core/fmt.h"

namespace dz::core {
namespace {

static_assert(SeverityProvider<Severity>);

TEST(Severity, Names) {
  const std::vector<std::pair<int, std::string_view>> rows = {
      {1, "OK"}, {2, "Info"}, {3, "Warning"}, {4, "Fatal"}, {0, "Unknown"}, {5, "Unknown"}, {-1, "Unknown"},
  };
  for (const auto& [value, name] : rows) EXPECT_EQ(Severity(value).String(), name) << value;
}

TEST(Severity, ProvidesItselfAndPrints) {
  EXPECT_EQ(SeverityWarning.GetSeverity(), SeverityWarning);
  EXPECT_LT(SeverityOK, SeverityFatal);
  EXPECT_EQ(Sprintf("%v %s %T", SeverityInfo, Severity(9), SeverityOK), "Info Unknown severity.Severity");
}

}  // namespace
}  // namespace dz::core
