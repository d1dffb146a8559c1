/*
 * Attaches health, login, logout, register and version, each of which talks to the current server
 * through the client functions and reports with translated texts. Login, logout and register hand
 * the call's status to ConsoleExitWithError, then note a dry run, then print a success line naming
 * the account and device. Under --quiet, health prints nothing, login prints only the session ID
 * and version prints only the bare server version.
 */
#include "cli/signin_commands.h"

#include "cli/root.h"
#include "cli/translated_command.h"
#include "client/auth.h"
#include "client/config.h"
#include "client/http.h"
#include "client/settings.h"
#include "core/buildinfo.h"
#include "core/console.h"
#include "core/i18n.h"
#include "core/process_exit.h"
#include "core/url.h"

namespace dz::cli {
namespace {

// Under --dry the sign-in calls answer themselves and keep the stored state as it was; say so,
// since the success line that follows would otherwise suggest a change.
void NoteDryRun() {
  if (client::DryRun()) core::console::Infof("DRY RUN: the stored sign-in state was left unchanged");
}

}  // namespace

void AddHealthCommand(Command& root) {
  auto cmd = NewTranslatedCommand("health", "health", "davezuz health");
  cmd->Run = [](Command&, const Args&) -> core::Status {
    if (!client::GetServerInfo()) {
      if (!client::Quiet())
        core::console::Println(core::i18n::T("server_offline", core::MaskUrlPassword(client::GetServerUrl())));
      // Exit code 1 lets a script test reachability even with -q, which silences both messages.
      core::Exit(1);
    }
    if (!client::Quiet())
      core::console::Println(core::i18n::T("server_online", core::MaskUrlPassword(client::GetServerUrl())));
    return {};
  };
  root.AddCommand(std::move(cmd));
}

void AddLoginCommand(Command& root) {
  auto cmd = NewTranslatedCommand("login", "login", "davezuz login");
  cmd->GroupID = std::string(kGroupSession);
  cmd->Run = [](Command&, const Args&) -> core::Status {
    core::console::ConsoleExitWithError(client::Login());
    // Placed after the call and before the success line, so the note comes first.
    NoteDryRun();
    if (client::Quiet()) {
      // Only the session ID with no newline, so a script can capture it directly.
      core::console::Printf("%s", client::GetSessionId());
    } else {
      core::console::Println(core::i18n::T("login_successful", client::GetAccountName(), client::GetDeviceID()));
    }
    return {};
  };
  root.AddCommand(std::move(cmd));
}

void AddLogoutCommand(Command& root) {
  auto cmd = NewTranslatedCommand("logout", "logout", "davezuz logout");
  cmd->GroupID = std::string(kGroupSession);
  cmd->Run = [](Command&, const Args&) -> core::Status {
    core::console::ConsoleExitWithError(client::Logout());
    NoteDryRun();
    // Unlike login, this success line is printed under --quiet as well.
    core::console::Println(core::i18n::T("logout_successful", client::GetAccountName(), client::GetDeviceID()));
    return {};
  };
  root.AddCommand(std::move(cmd));
}

void AddRegisterCommand(Command& root) {
  auto cmd = NewTranslatedCommand("register <token>", "register", "davezuz register <token>");
  cmd->GroupID = std::string(kGroupSession);
  // Exactly one argument: the registration token passed to client::Register.
  cmd->ArgCheck = ExactArgs(1);
  cmd->Run = [](Command&, const Args& args) -> core::Status {
    core::console::ConsoleExitWithError(client::Register(args.front()));
    NoteDryRun();
    core::console::Println(core::i18n::T("registration_successful", client::GetAccountName(), client::GetDeviceID()));
    return {};
  };
  root.AddCommand(std::move(cmd));
}

void AddVersionCommand(Command& root) {
  auto cmd = NewTranslatedCommand("version", "version", "davezuz version");
  cmd->Run = [](Command&, const Args&) -> core::Status {
    // Fetched once; the result decides both the unreachable branch and the printed server version.
    const auto info = client::GetServerInfo();
    if (!info) {
      // Only under --quiet does an unreachable server go to ConsoleExitWithError; otherwise it
      // prints a notice and the client version and returns success.
      if (client::Quiet()) core::console::ConsoleExitWithError(info.error());
      core::console::Println("Server nicht erreichbar");
      core::console::Printlnf("Client: %s", core::Build().FullVersion);
      return {};
    }
    // The server's texts go to the terminal: their control characters are escaped.
    if (client::Quiet()) {
      // The short Version field without a newline; the full output uses VersionInfo instead.
      core::console::Printf("%s", core::EscapeControls(info->Version));
      return {};
    }
    core::console::Printlnf("Server: %s", core::EscapeControls(info->VersionInfo));
    core::console::Printlnf("Client: %s", core::Build().FullVersion);
    return {};
  };
  root.AddCommand(std::move(cmd));
}

}  // namespace dz::cli
