#include "client/settings.h"

namespace dz::client {

namespace {

// The three settings, written once per run before any command work and only read afterwards.
struct Settings {
  std::string outputFormat = "human";
  bool quiet = false;
  bool dryRun = false;
};

Settings& State() {
  static Settings settings;
  return settings;
}

}  // namespace

const std::string& OutputFormat() { return State().outputFormat; }
void SetFormat(std::string_view format) { State().outputFormat = std::string(format); }

bool Quiet() { return State().quiet; }
void SetQuiet(bool quiet) { State().quiet = quiet; }

bool DryRun() { return State().dryRun; }
void SetDryRun(bool dryRun) { State().dryRun = dryRun; }

}  // namespace dz::client
