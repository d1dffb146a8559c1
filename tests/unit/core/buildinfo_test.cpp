/*
 * Checks ComposeBuildInfo, which fills the derived fields of a BuildInfo from given facts and a
 * start time. The table shows that SemVer alone chooses between the fixed source-build texts and
 * the composed version texts. Branch, build version and database version each fall back on their
 * own.
 */
#include "core/buildinfo.h"

#include <gtest/gtest.h>

namespace dz::core {
namespace {

constexpr std::int64_t kStart = 1700000000123;

BuildInfo AllSet() {
  BuildInfo b;
  b.SemVer = "1.2.3";
  b.BranchName = "main";
  b.ProjectDays = "456";
  b.BuildVersion = "1699999999999";
  b.BuildDate = "2023-11-14T22:13:19Z";
  b.HourLetter = "c";
  b.DatabaseVersion = "42";
  return b;
}

TEST(ComposeBuildInfo, Cases) {
  struct Row {
    std::string name;
    BuildInfo facts;
    std::string full;
    std::string shortText;
    std::string branch;
    std::string buildVersion;
    std::string databaseVersion;
  };
  BuildInfo semverOnly;
  semverOnly.SemVer = "1.2.3";
  BuildInfo allButSemver = AllSet();
  allButSemver.SemVer.clear();
  BuildInfo buildVersionOnly;
  buildVersionOnly.BuildVersion = "1699999999999";
  // Without SemVer the texts are "Current Source Code (no Build)" and "src" even when everything
  // else is set. A missing branch becomes "lab", and a missing build version becomes kStart as
  // text. A missing database version takes the build version, whether given or derived. The
  // composed texts use the raw facts, so "semver only" gets empty parts even though BranchName
  // becomes "lab".
  const std::vector<Row> rows = {
      {"nothing set", BuildInfo{}, "Current Source Code (no Build)", "src", "lab", "1700000000123", "1700000000123"},
      {"all set", AllSet(),
       "main Version 1.2.3 (456c) [BuildVersion: 1699999999999 from 2023-11-14T22:13:19Z Schema 42]", "main 456c",
       "main", "1699999999999", "42"},
      {"semver only", semverOnly, " Version 1.2.3 () [BuildVersion:  from  Schema ]", " ", "lab", "1700000000123",
       "1700000000123"},
      {"all but semver", allButSemver, "Current Source Code (no Build)", "src", "main", "1699999999999", "42"},
      {"build version only", buildVersionOnly, "Current Source Code (no Build)", "src", "lab", "1699999999999",
       "1699999999999"},
  };
  for (const Row& row : rows) {
    const BuildInfo b = ComposeBuildInfo(row.facts, kStart);
    EXPECT_EQ(b.FullVersion, row.full) << row.name;
    EXPECT_EQ(b.ShortVersion, row.shortText) << row.name;
    EXPECT_EQ(b.BranchName, row.branch) << row.name;
    EXPECT_EQ(b.BuildVersion, row.buildVersion) << row.name;
    EXPECT_EQ(b.DatabaseVersion, row.databaseVersion) << row.name;
    EXPECT_EQ(b.StartTime, kStart) << row.name;
    EXPECT_EQ(b.StartTimeString, "1700000000123") << row.name;
    EXPECT_EQ(b.SemVer, row.facts.SemVer) << row.name;
    EXPECT_EQ(b.BuildDate, row.facts.BuildDate) << row.name;
  }
}

}  // namespace
}  // namespace dz::core
