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

// Start-up steps 1 to 8, in their fixed order; steps 1 and 2 take their options out of `args`.
void StartUp(std::vector<std::string>& args) {
  using namespace dz;
  core::StartLogging(args);
  core::StartCatalogue(args);
  core::StartBuildInfo();
  // Step 4: the record I/O tables (column-header aliases, template functions) are built on first
  // use, read-only afterwards, so a command that reads no records does not pay for them.
  core::LoadConnectorCatalogue();
  // Step 6, the model's package tables, goes here.
  core::LoadClientCatalogue();
  // Step 8: without a user configuration folder nothing can run.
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
  // Step 9: the command tree, translated in the language start-up settled on.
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
