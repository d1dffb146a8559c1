/*
 * Attaches the commands that show or change the stored server URL: a fixed table of hidden profile
 * commands, each setting one preset URL, and a server command that takes any URL. Both hand the
 * SetServerUrl status to ConsoleExitWithError before printing their confirmation.
 */
#include "cli/server_commands.h"

#include <string_view>
#include <vector>

#include "cli/translated_command.h"
#include "client/config.h"
#include "core/console.h"
#include "core/url.h"

namespace dz::cli {

namespace {

// The fixed server of a hidden server command.
struct ServerProfile {
  std::string_view Word;
  std::vector<std::string_view> Aliases;
  std::string_view Url;
  // Whether the confirmation ends with a full stop after the URL.
  bool FullStop;
};

// The hidden server commands in attach order.
const std::vector<ServerProfile>& ServerProfiles() {
  // Built once on first use; the vector order is the attach order, and every entry except lab ends
  // its confirmation with a full stop.
  static const std::vector<ServerProfile> profiles = {
      {"prod", {"productive", "production", "orvu", "portal", "release", "stable"}, "https://portal.orvu.de", true},
      {"app", {"beta"}, client::kDefaultServerUrl, true},
      {"demo", {}, "https://demo.orvu.de", true},
      {"lab", {}, "https://lab.orvu.de", false},
      {"local", {"localhost"}, "http://localhost:8080", true},
  };
  return profiles;
}

}  // namespace

void AddServerProfileCommands(Command& root) {
  for (const ServerProfile& profile : ServerProfiles()) {
    const std::string word(profile.Word);
    // The example is the program name followed by the word, so "local" gets the example ending in
    // "local".
    auto cmd = NewTranslatedCommand(word, word, "davezuz " + word);
    cmd->Aliases.assign(profile.Aliases.begin(), profile.Aliases.end());
    cmd->Hidden = true;
    // The profile is captured by copy, so each command keeps its own entry; its string_views point
    // into literals that last the whole process.
    cmd->Run = [profile](Command&, const Args&) -> core::Status {
      core::console::ConsoleExitWithError(client::SetServerUrl(profile.Url));
      // For lab this prints the URL with no trailing dot; for the other four the line ends with
      // ".".
      core::console::Printlnf("Server URL set to %s%s", profile.Url, profile.FullStop ? "." : "");
      return {};
    };
    root.AddCommand(std::move(cmd));
  }
}

void AddServerCommand(Command& root) {
  auto cmd = NewTranslatedCommand("server [new server url]", "server",
                                  "davezuz server " + std::string(client::kDefaultServerUrl));
  // At most one argument: none shows the current URL, one switches to it.
  cmd->ArgCheck = MaximumNArgs(1);
  cmd->Run = [](Command&, const Args& args) -> core::Status {
    if (args.empty()) {
      // Any password in the URL is masked before printing, here and in the confirmation below.
      core::console::Println(core::MaskUrlPassword(client::GetServerUrl()));
      return {};
    }
    core::console::ConsoleExitWithError(client::SetServerUrl(args.front()));
    // Echoes the argument as given, masked, rather than reading the stored URL back.
    core::console::Println("Server set to", core::MaskUrlPassword(args.front()));
    return {};
  };
  root.AddCommand(std::move(cmd));
}

}  // namespace dz::cli
