#pragma once

#include <string>
#include <string_view>

namespace dz::client {

// The process-wide output format name, initially "human".
const std::string& OutputFormat();
// Sets OutputFormat; only the pre-run step of the command line calls it.
void SetFormat(std::string_view format);

// Whether human output is suppressed (--quiet), initially false.
bool Quiet();
// Sets Quiet; only the pre-run step of the command line calls it.
void SetQuiet(bool quiet);

// Whether requests are answered locally instead of being sent (--dry), initially false.
bool DryRun();
// Sets DryRun; only the pre-run step of the command line calls it.
void SetDryRun(bool dryRun);

}  // namespace dz::client
