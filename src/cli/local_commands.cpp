/*
 * Attaches five commands that work on local state and call no resource handler: printing the
 * session identifier, showing the settings with secrets masked, choosing the language, resetting,
 * and printing a fresh UUID. Each builder makes a translated command, sets its Run callback and
 * any group or argument rule, then hands ownership to `root` through AddCommand. MaskSecrets works
 * on its own copy of the settings: for each entry under "contexts" it walks fixed key paths and
 * leaves the tree untouched wherever a path is missing or holds no text.
 */
#include "cli/local_commands.h"

#include <algorithm>

#include "cli/translated_command.h"
#include "client/config.h"
#include "core/console.h"
#include "core/i18n.h"
#include "core/process_exit.h"
#include "core/types/uuid.h"
#include "core/url.h"
#include "recordio/console.h"

namespace dz::cli {

namespace {

// What `config` shows in place of a secret that is set.
constexpr std::string_view kMask = "********";

// Replaces the text at `path` below `node` by the mask when it is a non-empty text.
void Mask(nlohmann::json& node, std::initializer_list<std::string_view> path) {
  // Walks the path one key at a time. For {"auth", "privatekey"} it visits context["auth"], then
  // ["privatekey"]. A level that is not an object, or a key that is missing, ends the walk with
  // nothing changed.
  nlohmann::json* v = &node;
  for (const auto key : path) {
    if (!v->is_object()) return;
    const auto it = v->find(key);
    if (it == v->end()) return;
    v = &*it;
  }
  // Only non-empty text is masked. Empty text and values that are not text stay as they are, so
  // the output still shows whether a secret is set.
  if (v->is_string() && !v->get_ref<const std::string&>().empty()) *v = std::string(kMask);
}

// Replaces the password of the URL at `key` of a context, when it has one.
void MaskUrl(nlohmann::json& context, std::string_view key) {
  // A context that is not an object, or a URL that is not text, is left alone.
  if (!context.is_object()) return;
  const auto it = context.find(key);
  if (it != context.end() && it->is_string()) *it = core::MaskUrlPassword(it->get_ref<const std::string&>());
}

}  // namespace

// The settings arrive by value, so the caller's copy is never changed. Without a "contexts" object
// the settings come back as they are.
nlohmann::json MaskSecrets(nlohmann::json settings) {
  const auto contexts = settings.find("contexts");
  if (contexts == settings.end() || !contexts->is_object()) return settings;
  for (auto& [name, context] : contexts->items()) {
    Mask(context, {"auth", "privatekey"});
    Mask(context, {"session", "id"});
    MaskUrl(context, "url");
  }
  return settings;
}

void AddBearerCommand(Command& root) {
  // The example line shows the printed identifier used inside a curl authorization header, built
  // on the default server URL.
  auto cmd = NewTranslatedCommand("bearer", "bearer",
                                  "curl -H \"Authorization: Bearer $(davezuz bearer)\" " +
                                      std::string(client::kDefaultServerUrl) + "/api/resource");
  cmd->GroupID = "session";
  cmd->Run = [](Command&, const Args&) -> core::Status {
    // Printed with "%s" and no line end, so the output can be dropped straight into a command
    // substitution as the example shows.
    core::console::Printf("%s", client::GetSessionId());
    return {};
  };
  root.AddCommand(std::move(cmd));
}

void AddConfigCommand(Command& root) {
  auto cmd = NewTranslatedCommand("config", "config", "davezuz config");
  cmd->Run = [](Command&, const Args&) -> core::Status {
    core::console::Println("Config:", client::ConfigFileUsed().string());
    // Only the masked copy is printed; the settings object that AllSettings returns is passed in
    // by value.
    recordio::PrettyPrint(MaskSecrets(client::AllSettings()));
    return {};
  };
  root.AddCommand(std::move(cmd));
}

void AddLanguageCommand(Command& root) {
  auto cmd = NewTranslatedCommand("language [language-code]", "language", "davezuz language de\ndavezuz language en");
  cmd->Long = core::i18n::T("language_long", core::i18n::SupportedLanguagesString());
  // With exactly one argument enforced, `args.front()` in Run always has a word to read.
  cmd->ArgCheck = ExactArgs(1);
  cmd->Run = [](Command&, const Args& args) -> core::Status {
    const std::string& code = args.front();
    // The supported codes are copied into a vector, which is used both for the search and for the
    // refusal message.
    const std::vector<std::string> supported(core::i18n::SupportedLanguages.begin(),
                                             core::i18n::SupportedLanguages.end());
    if (std::ranges::find(supported, code) == supported.end()) {
      core::console::Println(core::i18n::T("unsupported_language", code, supported));
      // An unsupported code is a failure: the status says so.
      core::Exit(1);
    }
    // The stored-language status goes through ConsoleExitWithError before the confirmation is
    // printed.
    core::console::ConsoleExitWithError(client::SetLanguage(code));
    core::console::Println(core::i18n::T("default_language_set_to", code));
    return {};
  };
  root.AddCommand(std::move(cmd));
}

void AddResetCommand(Command& root) {
  auto cmd = NewTranslatedCommand("reset", "reset", "davezuz reset");
  cmd->Run = [](Command&, const Args&) -> core::Status { client::Reset(); };
  root.AddCommand(std::move(cmd));
}

void AddUuidCommand(Command& root) {
  auto cmd = NewTranslatedCommand("uuid", "uuid", "davezuz uuid");
  cmd->Run = [](Command&, const Args&) -> core::Status {
    // Each run prints a new identifier followed by a line end.
    core::console::Println(core::NewUUID().String());
    return {};
  };
  root.AddCommand(std::move(cmd));
}

}  // namespace dz::cli
