#include "cli/resource_registry.h"

#include "cli/resource_commands.h"
#include "cli/root.h"
#include "client/resource_handlers.h"

namespace dz::cli {

namespace {

// Attaches a list of commands below `parent`, in order.
void AddAll(Command& parent, std::vector<std::unique_ptr<Command>> commands) {
  for (auto& cmd : commands) parent.AddCommand(std::move(cmd));
}

}  // namespace

void AddResourceCommands(Command& root) {
  {
    const HandlerPtr h = std::make_shared<client::ClientHandler<model::dto::Partner>>("partner", "api", "partner");
    auto cmd = GetRootCommand(h, {"partners", "ausführende", "ausf", "aus", "p"});
    cmd->GroupID = std::string(kGroupDto);
    AddAll(*cmd, DefaultCommands(h));
    AddAll(*cmd, MetaCommands(h));
    root.AddCommand(std::move(cmd));
  }
}

}  // namespace dz::cli
