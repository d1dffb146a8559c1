#include <new>
#include <string>
#include <vector>

#include "cli/root.h"
#include "client/config.h"
#include "core/console.h"
#include "core/log.h"
#include "core/process_exit.h"
#include "core/startup.h"

namespace {

// The start-up steps, in their fixed order: logging and the catalogue take their options out of
// `args`, then the build facts, the catalogue files and the configuration.
void StartUp(std::vector<std::string>& args) {
  using namespace dz;
  core::StartLogging(args);
  core::StartCatalogue(args);
  core::StartBuildInfo();
  // The record I/O tables (column-header aliases, template functions) and the model's tables
  // (relations, rights cache, database tables, export presets) are function-local statics built
  // on first use and read-only afterwards, so a command that needs none of them pays nothing.
  core::LoadConnectorCatalogue();
  core::LoadClientCatalogue();
  // Without a user configuration folder nothing can run.
  if (auto st = client::InitConfig(); !st) {
    core::console::Errorf("%s", st.error().Text());
    core::Exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace dz;
  std::vector<std::string> args(argv, argv + argc);
  StartUp(args);
  // The command tree, translated in the language start-up settled on.
  cli::BuildCommandTree();
  const std::vector<std::string> words(args.begin() + 1, args.end());
  core::Status status;
  try {
    status = cli::Execute(words);
  } catch (const std::bad_alloc&) {
    // Reads are capped, but memory may still run out: that ends as any other failed command.
    core::console::ConsoleExitWithError(core::NewError("out of memory"));
  }
  if (!status) {
    core::log::Debugf("Fehler beim Starten der App: %v\n", status.error());
    // A usage error or a failed serve is a failure, and the exit status says so.
    core::Exit(1);
  }
  core::Exit(0);
}
