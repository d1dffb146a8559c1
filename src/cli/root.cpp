/*
 * Builds the one root command and its start-up path: RootCmd holds a single static root,
 * BuildCommandTree translates its help texts and attaches the groups and top-level commands, and
 * Execute adds the global options and the pre-run step before parsing. PreRun then copies the
 * parsed global options into the client's process-wide settings ahead of the chosen command,
 * falling back to defaults when a flag cannot be read.
 */
#include "cli/root.h"

#include "cli/data_commands.h"
#include "cli/local_commands.h"
#include "cli/resource_registry.h"
#include "cli/serve_command.h"
#include "cli/server_commands.h"
#include "cli/signin_commands.h"
#include "client/config.h"
#include "client/settings.h"
#include "core/console.h"
#include "core/i18n.h"
#include "core/log.h"

namespace dz::cli {

namespace {

// Attaches the six command groups with their translated titles.
void AddGroups(Command& root) {
  // Called in BuildCommandTree before AddResourceCommands, so the group IDs that the resource
  // commands set are already registered when those commands are added.
  root.AddGroup(std::string(kGroupLegacy), core::i18n::T("group_dto_legacy"));
  root.AddGroup(std::string(kGroupSession), core::i18n::T("group_server_access"));
  root.AddGroup(std::string(kGroupAdmin), core::i18n::T("group_server_administration"));
  root.AddGroup(std::string(kGroupDto), core::i18n::T("group_dto_business_objects"));
  root.AddGroup(std::string(kGroupModel), core::i18n::T("group_model_business_objects"));
  root.AddGroup(std::string(kGroupReference), core::i18n::T("group_reference_data"));
}

}  // namespace

Command& RootCmd() {
  // The function-local static is built once on the first call, so BuildCommandTree and Execute
  // both work on the same root; only Use and Example are set here, and the translated texts come
  // later.
  static Command root = [] {
    Command c;
    c.Use = "davezuz";
    c.Example =
        "davezuz partners list\ndavezuz account disable <ID>\ndavezuz server " + std::string(client::kDefaultServerUrl);
    return c;
  }();
  return root;
}

void BuildCommandTree() {
  Command& root = RootCmd();
  // Translated when the tree is built, so the texts follow the language in effect at that moment.
  root.Short = core::i18n::T("main_short");
  root.Long = core::i18n::T("main_long");
  // The top-level commands, in attach order; where two commands share an alias, the one
  // attached first wins.
  AddBearerCommand(root);
  AddConfigCommand(root);
  AddHealthCommand(root);
  AddLanguageCommand(root);
  AddLoginCommand(root);
  AddLogoutCommand(root);
  AddGroups(root);
  AddResourceCommands(root);
  AddRegisterCommand(root);
  AddResetCommand(root);
  AddServeCommand(root);
  AddServerProfileCommands(root);
  AddServerCommand(root);
  AddSyncCommand(root);
  AddUpdatesCommand(root);
  AddUuidCommand(root);
  AddVersionCommand(root);
}

void AddGlobalOptions(Command& root) {
  // Persistent, so every subcommand accepts these four flags.
  root.PersistentFlags().Bool("quiet", 'q', false, core::i18n::T("flag_quiet_description"));
  root.PersistentFlags().Bool("dry", 'd', false, core::i18n::T("flag_dry_description"));
  root.PersistentFlags().String("url", 'u', "", core::i18n::T("flag_url_description"));
  root.PersistentFlags().String("format", 'f', "human", core::i18n::T("flag_format_description"));
}

void PreRun(Command& cmd, const Args&) {
  std::string url;
  // A failed read of --url prints the error and leaves url empty, so the server stays as stored
  // and the run goes on.
  if (auto v = cmd.GetString("url"); v) {
    url = *v;
  } else {
    core::console::Printf("Fehler beim Parsen der URL: %v", v.error());
  }
  // The switch holds for this run even when it cannot be stored; the warning says it will not last.
  if (!url.empty()) {
    if (auto st = client::SetServerUrl(url); !st) core::log::Warnf("%v", st.error());
  }

  // Each failed flag read prints an error and falls back: quiet and dry to false, format to an
  // empty string.
  auto quiet = cmd.GetBool("quiet");
  if (!quiet) core::console::Printf("Fehler beim Parsen der Flag: %v", quiet.error());
  client::SetQuiet(quiet.value_or(false));

  auto dry = cmd.GetBool("dry");
  if (!dry) core::console::Printf("Fehler beim Parsen der Flag: %v", dry.error());
  client::SetDryRun(dry.value_or(false));
  // Reads the setting back after storing it, so the banner matches what the client will use.
  if (client::DryRun()) core::console::Println("DRY RUN");

  auto format = cmd.GetString("format");
  if (!format) core::console::Printf("Fehler beim Parsen der Flag: %v", format.error());
  // Quiet wins over --format: "-q -f json" stores "quiet", not "json".
  client::SetFormat(client::Quiet() ? "quiet" : format.value_or(""));
}

core::Status Execute(const Args& args) {
  Command& root = RootCmd();
  AddGlobalOptions(root);
  // Set before root.Execute so PreRun runs ahead of whichever command the arguments choose.
  root.PersistentPreRun = PreRun;
  return root.Execute(args);
}

}  // namespace dz::cli
