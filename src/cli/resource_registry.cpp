#include "cli/resource_registry.h"

#include <initializer_list>
#include <span>
#include <string>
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

// What a resource's record type gives the registry: the resource's handler and the type itself.
struct RecordKind {
  HandlerPtr (*make)(std::string, std::string, std::string);
  const recordio::TypeInfo& (*type)();
};

// The record kind of the record type T.
template <class T>
constexpr RecordKind kKind{&MakeHandler<T>, &recordio::TypeInfoOf<T>};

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
  const RecordKind* kind;
  std::initializer_list<std::string_view> aliases;
  std::string_view groupID;
  std::initializer_list<Attach> subcommands;
};

// Every resource command. The order is the attach order: where two rows share an alias the
// earlier row wins, so "a" and "aufträge" name VQR-Auftrag and "t" names task.
std::span<const Row> Rows() {
  namespace m = model;
  namespace dto = model::dto;
  namespace vqr = model::vqr;
  static const Row kRows[] = {
      {"vqr1",
       "api",
       "VQR-Neuauftrag",
       &kKind<vqr::VQR1>,
       {"vqr1", "neuauftrag", "neuaufträge", "na"},
       kGroupLegacy,
       {&AttachOne<&ImportCommand>}},
      {"vqr2",
       "api",
       "VQR-Statusänderung",
       &kKind<vqr::VQR2>,
       {"vqr2", "status", "statusänderung", "statusänderungen", "sa", "sä"},
       kGroupLegacy,
       {&AttachOne<&ImportCommand>}},
      {"vqr3",
       "api",
       "VQR-Auftrag",
       &kKind<vqr::VQR3>,
       {"vqr3", "auftrag", "aufträge", "a"},
       kGroupLegacy,
       {&AttachOne<&ExportCommand>}},
      {"vqrplz", "api", "VQR-PLZ", &kKind<vqr::VQRPLZ>, {"plz", "zipcodes", "zip"}, kGroupLegacy, {kDefault}},
      {"partner",
       "api",
       "partner",
       &kKind<dto::Partner>,
       {"partners", "ausführende", "ausf", "aus", "p"},
       kGroupDto,
       {kDefault, kMeta}},
      {"client",
       "api",
       "client",
       &kKind<dto::Client>,
       {"clients", "klienten", "tenants", "c", "einspeisende", "ein", "mandant", "mandanten"},
       kGroupDto,
       {kDefault, kMeta}},
      {"task",
       "api",
       "task",
       &kKind<dto::Task>,
       {"tasks", "t"},
       kGroupDto,
       {kDefault, &AttachOne<&SyncCommand>, &AttachOne<&UpdatesCommand>, kMeta}},
      {"account",
       "admin",
       "account",
       &kKind<dto::Account>,
       {"acc", "user", "users", "accounts"},
       kGroupAdmin,
       {kDefault, &AttachOne<&EnableCommand>, &AttachOne<&DisableCommand>, &AttachPlain<&GetAccountTokenCmd>}},
      {"right",
       "admin",
       "right",
       &kKind<m::Right>,
       {"rights"},
       kGroupAdmin,
       {&AttachOne<&ListCommand>, &AttachOne<&ReadCommand>, &AttachOne<&ExportCommand>}},
      {"role", "admin", "role", &kKind<dto::Role>, {"roles"}, kGroupAdmin, {kDefault}},
      {"registration",
       "admin",
       "registration",
       &kKind<dto::Registration>,
       {"registrations", "reg"},
       kGroupAdmin,
       {kDefault}},
      {"session",
       "admin",
       "session",
       &kKind<dto::Session>,
       {"sessions", "sess"},
       kGroupAdmin,
       {&AttachOne<&DeleteCommand>, &AttachOne<&ReadCommand>, &AttachOne<&ListCommand>,
        &AttachPlain<&GetSessionExpireCmd>, &AttachPlain<&GetSessionProlongCmd>}},
      {"token",
       "admin",
       "token",
       &kKind<dto::RegistrationToken>,
       {"tokens", "registration-tokens", "rt"},
       kGroupAdmin,
       {kDefault}},
      {"assignment",
       "api",
       "assignment",
       &kKind<m::Assignment>,
       {"assignments", "aufträge", "a", "t"},
       kGroupModel,
       {kDefault, kMeta}},
      {"region", "api", "region", &kKind<m::Region>, {"regions"}, kGroupModel, {kDefault}},
      {"service", "api", "service", &kKind<dto::Service>, {"services"}, kGroupReference, {kDefault, kMeta}},
      {"assignment-type",
       "api",
       "assignment-type",
       &kKind<m::AssignmentType>,
       {"assignment-types", "at"},
       kGroupReference,
       {kDefault}},
      {"assignment-state",
       "api",
       "assignment-state",
       &kKind<m::AssignmentState>,
       {"assignment-states", "as"},
       kGroupReference,
       {&AttachOne<&ListCommand>, &AttachOne<&ReadCommand>, &AttachOne<&ExportCommand>}},
      {"assignment-phase",
       "api",
       "assignment-phase",
       &kKind<m::AssignmentPhase>,
       {"assignment-phases", "ap"},
       kGroupReference,
       {kDefault}},
      {"creditor",
       "api",
       "creditor",
       &kKind<m::Creditor>,
       {"creditors", "gläubiger", "g"},
       kGroupModel,
       {kDefault, kMeta}},
      {"debtor", "api", "debtor", &kKind<m::Debtor>, {"debtors", "schuldner", "s"}, kGroupModel, {kDefault, kMeta}},
      {"document",
       "api",
       "document",
       &kKind<m::Document>,
       {"documents", "dokumente", "doc"},
       kGroupModel,
       {kDefault, kMeta}},
  };
  return kRows;
}

}  // namespace

void AddResourceCommands(Command& root) {
  for (const Row& row : Rows()) {
    const HandlerPtr h = row.kind->make(std::string(row.resource), std::string(row.group), std::string(row.use));
    auto cmd = GetRootCommand(h, std::vector<std::string>(row.aliases.begin(), row.aliases.end()));
    cmd->GroupID = std::string(row.groupID);
    for (const Attach attach : row.subcommands) attach(*cmd, h);
    root.AddCommand(std::move(cmd));
  }
}

const recordio::TableOwners& ResourceTables() {
  static const recordio::TableOwners tables = [] {
    recordio::TableOwners owners;
    for (const Row& row : Rows()) owners.Add(std::string(row.resource), row.kind->type());
    return owners;
  }();
  return tables;
}

}  // namespace dz::cli
