/*
 * Builds the process-wide BuildInfo. InitBuildInfo copies the facts fixed at build time, stamps
 * the wall-clock start in milliseconds and stores the result of ComposeBuildInfo. Build returns
 * that stored copy, which is default-constructed with empty texts until InitBuildInfo runs.
 */
#include "core/buildinfo.h"

#include <chrono>

#include "core/fmt.h"

namespace dz::core {

namespace {
BuildInfo& State() {
  static BuildInfo info;
  return info;
}
}  // namespace

BuildInfo ComposeBuildInfo(BuildInfo b, std::int64_t startTimeMillis) {
  b.StartTime = startTimeMillis;
  b.StartTimeString = std::to_string(startTimeMillis);
  // An empty SemVer marks a source build, which gets the fixed texts instead.
  if (!b.SemVer.empty()) {
    b.FullVersion = Sprintf("%s Version %s (%s%s) [BuildVersion: %s from %s Schema %s]", b.BranchName, b.SemVer,
                            b.ProjectDays, b.HourLetter, b.BuildVersion, b.BuildDate, b.DatabaseVersion);
    b.ShortVersion = Sprintf("%s %s%s", b.BranchName, b.ProjectDays, b.HourLetter);
  } else {
    b.FullVersion = "Current Source Code (no Build)";
    b.ShortVersion = "src";
  }
  // Missing facts are filled in only after the texts are composed, so they never show in them.
  if (b.BuildVersion.empty()) b.BuildVersion = b.StartTimeString;
  if (b.BranchName.empty()) b.BranchName = "lab";
  if (b.DatabaseVersion.empty()) b.DatabaseVersion = b.BuildVersion;
  return b;
}

void InitBuildInfo() {
  const auto now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  BuildInfo facts;
  facts.SemVer = build::SemVer;
  facts.BranchName = build::BranchName;
  facts.ProjectDays = build::ProjectDays;
  facts.BuildVersion = build::BuildVersion;
  facts.BuildDate = build::BuildDate;
  facts.HourLetter = build::HourLetter;
  facts.DatabaseVersion = build::DatabaseVersion;
  State() = ComposeBuildInfo(std::move(facts), now);
}

const BuildInfo& Build() { return State(); }

}  // namespace dz::core
