/*
 * Attaches two top-level commands, each making one server call. Each writes the JSON answer in the
 * configured output format through WriteAnswer. sync sends what standard input holds; updates asks
 * for the changes since the time in its --since option.
 */
#include "cli/data_commands.h"

#include "cli/resource_commands.h"
#include "cli/translated_command.h"
#include "client/admin.h"
#include "client/settings.h"
#include "core/console.h"
#include "core/i18n.h"
#include "recordio/output.h"

namespace dz::cli {

namespace {

// Writes an answer in the output format; a failed call or write ends the process with its error.
core::Status WriteAnswer(const core::Result<nlohmann::json>& value) {
  if (!value) core::console::ConsoleExitWithError(value.error());
  core::console::ConsoleExitWithError(recordio::WriteOutput(*value, client::OutputFormat()));
  // Reached only when neither the answer nor the write carried an error.
  return {};
}

}  // namespace

void AddSyncCommand(Command& root) {
  auto cmd = NewTranslatedCommand("sync", "sync", "davezuz sync < global_sync.json");
  // Standard input is read in full before the sync call is made.
  cmd->Run = [](Command&, const Args&) -> core::Status { return WriteAnswer(client::GlobalSync(ReadStdinOrExit())); };
  root.AddCommand(std::move(cmd));
}

void AddUpdatesCommand(Command& root) {
  auto cmd = NewTranslatedCommand("updates", "updates",
                                  "davezuz updates --since 1722729600000\n"
                                  "davezuz updates --since \"2025-10-01T00:00:00Z\"\n"
                                  "davezuz updates --since \"01.10.2025\"\n"
                                  "davezuz updates --since \"2025-10-01\"");
  // Shorthand 0 leaves the option with no one-letter form, and its empty default is its zero
  // value, so help shows no default.
  cmd->Flags().String("since", 0, "", core::i18n::T("flag_since_description"));
  cmd->Run = [](Command& self, const Args&) -> core::Status {
    return WriteAnswer(client::GlobalUpdates(SinceMillisOrExit(self)));
  };
  root.AddCommand(std::move(cmd));
}

}  // namespace dz::cli
