#include "cli/account_session_commands.h"

#include <functional>
#include <string>

#include "cli/translated_command.h"
#include "client/admin.h"
#include "client/resource_handlers.h"
#include "core/console.h"
#include "core/i18n.h"
#include "core/process_exit.h"
#include "core/types/uuid.h"

namespace dz::cli {

namespace {

// The server call of one action on a full identifier: the success message, or the error.
using Action = std::function<core::Result<std::string>(const core::UUID& id)>;

// A command over one or more identifiers of `resource` (looked up like the resource's own
// commands do): runs `action` for each, prints each success on standard output and each failure
// on standard error, and goes on with the next identifier; ends with status 1 when any failed.
template <class Record>
std::unique_ptr<Command> ActionCommand(std::string_view word, std::string_view helpName, std::string resource,
                                       std::string_view failureFormat, Action action) {
  auto cmd = NewTranslatedCommand(std::string(word) + " <ID> [ID...]", helpName, "");
  cmd->ArgCheck = MinimumNArgs(1);
  cmd->Run = [resource = std::move(resource), failureFormat, action = std::move(action)](
                 Command&, const Args& args) -> core::Status {
    const client::ClientHandler<Record> handler(resource, "admin", resource);
    bool failed = false;
    for (const std::string& arg : args) {
      auto full = handler.LookupIDPrefix(arg);
      if (!full) {
        core::console::Errorf("ID lookup failed for '%s': %v", arg, full.error());
        failed = true;
        continue;
      }
      auto id = core::ParseUUID(*full);
      if (!id) {
        core::console::Errorf("ID lookup failed for '%s': %v", arg, id.error());
        failed = true;
        continue;
      }
      auto message = action(*id);
      if (!message) {
        core::console::Errorf(failureFormat, *full, message.error());
        failed = true;
        continue;
      }
      core::console::Println(*message);
    }
    if (failed) core::Exit(1);
    return {};
  };
  return cmd;
}

// The success message of a session action, or the call's error.
Action SessionAction(core::Status (*call)(const core::UUID&), std::string_view messageKey) {
  return [call, messageKey](const core::UUID& id) -> core::Result<std::string> {
    if (auto st = call(id); !st) return core::Fail(st.error());
    return core::i18n::T(messageKey, id.String());
  };
}

}  // namespace

std::unique_ptr<Command> GetAccountTokenCmd() {
  return ActionCommand<model::dto::Account>("token", "account_token", "account",
                                            "error creating token for account %s: %v",
                                            [](const core::UUID& id) -> core::Result<std::string> {
                                              auto token = client::AccountToken(id);
                                              if (!token) return core::Fail(token.error());
                                              return core::i18n::T("new_token_created", token->GetID(), id.String());
                                            });
}

std::unique_ptr<Command> GetSessionExpireCmd() {
  return ActionCommand<model::dto::Session>("expire", "session_expire", "session", "error expiring session %s: %v",
                                            SessionAction(&client::SessionExpire, "session_expired"));
}

std::unique_ptr<Command> GetSessionProlongCmd() {
  return ActionCommand<model::dto::Session>("prolong", "session_prolong", "session", "error prolonging session %s: %v",
                                            SessionAction(&client::SessionProlong, "session_prolonged"));
}

}  // namespace dz::cli
