#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dz::core {

namespace build {
// The seven facts fixed when the program was built; each is empty in a plain source build.
extern const std::string_view SemVer;
extern const std::string_view BranchName;
extern const std::string_view ProjectDays;
extern const std::string_view BuildVersion;
extern const std::string_view BuildDate;
extern const std::string_view HourLetter;
extern const std::string_view DatabaseVersion;
}  // namespace build

// The build facts as the program sees them after start-up (missing values filled in).
struct BuildInfo {
  // The build facts; BuildVersion, BranchName and DatabaseVersion get fallbacks when missing.
  std::string SemVer;
  std::string BranchName;
  std::string ProjectDays;
  std::string BuildVersion;
  std::string BuildDate;
  std::string HourLetter;
  std::string DatabaseVersion;
  // The program's start in milliseconds since the Unix epoch.
  std::int64_t StartTime = 0;
  // StartTime as decimal digits.
  std::string StartTimeString;
  // The long version line ("<branch> Version <semver> (...) [BuildVersion: ...]"), or the
  // source-build text when there is no version.
  std::string FullVersion;
  // The short version ("<branch> <days><hour letter>"), or "src" for a source build.
  std::string ShortVersion;
};

// Composes the version texts from the given facts and start time, then fills in missing facts.
BuildInfo ComposeBuildInfo(BuildInfo facts, std::int64_t startTimeMillis);

// Runs the build-information start-up step once with the facts fixed at build time.
void InitBuildInfo();

// The build information of this process (valid after InitBuildInfo).
const BuildInfo& Build();

}  // namespace dz::core
