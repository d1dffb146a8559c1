#include "cli/resource_registry.h"

#include <initializer_list>
#include <string_view>

#include "cli/account_session_commands.h"
#include "cli/resource_commands.h"
#include "cli/root.h"
#include "client/resource_handlers.h"

namespace dz::cli {

namespace {

// Makes the handler of one resource for the record type T.
template <class T>
HandlerPtr MakeHandler(std::string resource, std::string group, std::string use) {
  return std::make_shared<client::ClientHandler<T>>(std::move(resource), std::move(group), std::move(use));
}

// Attaches commands built from a resource's handler below its command.
using Attach = void (*)(Command& parent, const HandlerPtr& h);

// Attaches a set of commands, in the set's order.
template <std::vector<std::unique_ptr<Command>> (*Set)(const HandlerPtr&)>
void AttachSet(Command& parent, const HandlerPtr& h) {
  for (auto& cmd : Set(h)) parent.AddCommand(std::move(cmd));
}

// Attaches one command built from the handler.
template <std::unique_ptr<Command> (*Single)(const HandlerPtr&)>
void AttachOne(Command& parent, const HandlerPtr& h) {
  parent.AddCommand(Single(h));
}

// Attaches one command that finds its identifiers on its own.
template <std::unique_ptr<Command> (*Single)()>
void AttachPlain(Command& parent, const HandlerPtr&) {
  parent.AddCommand(Single());
}

constexpr Attach kDefault = &AttachSet<&DefaultCommands>;
constexpr Attach kMeta = &AttachSet<&MetaCommands>;

// One resource command: its handler's resource, API group and command word, the record type
// (through the factory), its aliases in order, its help group and its subcommands in order.
struct Row {
  std::string_view resource;
  std::string_view group;
  std::string_view use;
  HandlerPtr (*make)(std::string, std::string, std::string);
  std::initializer_list<std::string_view> aliases;
  std::string_view groupID;
  std::initializer_list<Attach> subcommands;
};

}  // namespace

void AddResourceCommands(Command& root) {
  namespace m = model;
  namespace dto = model::dto;
  namespace vqr = model::vqr;
  // The order is the attach order: where two rows share an alias the earlier row wins, so "a"
  // and "aufträge" name VQR-Auftrag and "t" names task.
  const Row kRows[] = {
      {"vqr1",
       "api",
       "VQR-Neuauftrag",
       &MakeHandler<vqr::VQR1>,
       {"vqr1", "neuauftrag", "neuaufträge", "na"},
       kGroupLegacy,
       {&AttachOne<&ImportCommand>}},
      {"vqr2",
       "api",
       "VQR-Statusänderung",
       &MakeHandler<vqr::VQR2>,
       {"vqr2", "status", "statusänderung", "statusänderungen", "sa", "sä"},
       kGroupLegacy,
       {&AttachOne<&ImportCommand>}},
      {"vqr3",
       "api",
       "VQR-Auftrag",
       &MakeHandler<vqr::VQR3>,
       {"vqr3", "auftrag", "aufträge", "a"},
       kGroupLegacy,
       {&AttachOne<&ExportCommand>}},
      {"vqrplz", "api", "VQR-PLZ", &MakeHandler<vqr::VQRPLZ>, {"plz", "zipcodes", "zip"}, kGroupLegacy, {kDefault}},
      {"partner",
       "api",
       "partner",
       &MakeHandler<dto::Partner>,
       {"partners", "ausführende", "ausf", "aus", "p"},
       kGroupDto,
       {kDefault, kMeta}},
      {"client",
       "api",
       "client",
       &MakeHandler<dto::Client>,
       {"clients", "klienten", "tenants", "c", "einspeisende", "ein", "mandant", "mandanten"},
       kGroupDto,
       {kDefault, kMeta}},
      {"task",
       "api",
       "task",
       &MakeHandler<dto::Task>,
       {"tasks", "t"},
       kGroupDto,
       {kDefault, &AttachOne<&SyncCommand>, &AttachOne<&UpdatesCommand>, kMeta}},
      {"account",
       "admin",
       "account",
       &MakeHandler<dto::Account>,
       {"acc", "user", "users", "accounts"},
       kGroupAdmin,
       {kDefault, &AttachOne<&EnableCommand>, &AttachOne<&DisableCommand>, &AttachPlain<&GetAccountTokenCmd>}},
      {"right",
       "admin",
       "right",
       &MakeHandler<m::Right>,
       {"rights"},
       kGroupAdmin,
       {&AttachOne<&ListCommand>, &AttachOne<&ReadCommand>, &AttachOne<&ExportCommand>}},
      {"role", "admin", "role", &MakeHandler<dto::Role>, {"roles"}, kGroupAdmin, {kDefault}},
      {"registration",
       "admin",
       "registration",
       &MakeHandler<dto::Registration>,
       {"registrations", "reg"},
       kGroupAdmin,
       {kDefault}},
      {"session",
       "admin",
       "session",
       &MakeHandler<dto::Session>,
       {"sessions", "sess"},
       kGroupAdmin,
       {&AttachOne<&DeleteCommand>, &AttachOne<&ReadCommand>, &AttachOne<&ListCommand>,
        &AttachPlain<&GetSessionExpireCmd>, &AttachPlain<&GetSessionProlongCmd>}},
      {"token",
       "admin",
       "token",
       &MakeHandler<dto::RegistrationToken>,
       {"tokens", "registration-tokens", "rt"},
       kGroupAdmin,
       {kDefault}},
      {"assignment",
       "api",
       "assignment",
       &MakeHandler<m::Assignment>,
       {"assignments", "aufträge", "a", "t"},
       kGroupModel,
       {kDefault, kMeta}},
      {"region", "api", "region", &MakeHandler<m::Region>, {"regions"}, kGroupModel, {kDefault}},
      {"service", "api", "service", &MakeHandler<dto::Service>, {"services"}, kGroupReference, {kDefault, kMeta}},
      {"assignment-type",
       "api",
       "assignment-type",
       &MakeHandler<m::AssignmentType>,
       {"assignment-types", "at"},
       kGroupReference,
       {kDefault}},
      {"assignment-state",
       "api",
       "assignment-state",
       &MakeHandler<m::AssignmentState>,
       {"assignment-states", "as"},
       kGroupReference,
       {&AttachOne<&ListCommand>, &AttachOne<&ReadCommand>, &AttachOne<&ExportCommand>}},
      {"assignment-phase",
       "api",
       "assignment-phase",
       &MakeHandler<m::AssignmentPhase>,
       {"assignment-phases", "ap"},
       kGroupReference,
       {kDefault}},
      {"creditor",
       "api",
       "creditor",
       &MakeHandler<m::Creditor>,
       {"creditors", "gläubiger", "g"},
       kGroupModel,
       {kDefault, kMeta}},
      {"debtor",
       "api",
       "debtor",
       &MakeHandler<m::Debtor>,
       {"debtors", "schuldner", "s"},
       kGroupModel,
       {kDefault, kMeta}},
      {"document",
       "api",
       "document",
       &MakeHandler<m::Document>,
       {"documents", "dokumente", "doc"},
       kGroupModel,
       {kDefault, kMeta}},
  };
  for (const Row& row : kRows) {
    const HandlerPtr h = row.make(std::string(row.resource), std::string(row.group), std::string(row.use));
    auto cmd = GetRootCommand(h, std::vector<std::string>(row.aliases.begin(), row.aliases.end()));
    cmd->GroupID = std::string(row.groupID);
    for (const Attach attach : row.subcommands) attach(*cmd, h);
    root.AddCommand(std::move(cmd));
  }
}

}  // namespace dz::cli
