#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "client/handler.h"
#include "core/types/uuid.h"
#include "recordio/type_info.h"

namespace dz::cli {

// The handler a resource's commands share; it lives as long as the commands.
using HandlerPtr = std::shared_ptr<const client::ResourceHandler>;

// The resource's own command ("partner"): alone it prints the resource's export.
std::unique_ptr<Command> GetRootCommand(const HandlerPtr& h, std::vector<std::string> aliases);
// create, read, update, delete, list, import, export and history, in this order.
std::vector<std::unique_ptr<Command>> DefaultCommands(const HandlerPtr& h);
// remove, removed, restore, archive, unarchive and archived, in this order.
std::vector<std::unique_ptr<Command>> MetaCommands(const HandlerPtr& h);

// create: reads one record from standard input and creates it.
std::unique_ptr<Command> CreateCommand(const HandlerPtr& h);
// read <ID>: prints one record.
std::unique_ptr<Command> ReadCommand(const HandlerPtr& h);
// update: reads one record from standard input and replaces the record of its identifier.
std::unique_ptr<Command> UpdateCommand(const HandlerPtr& h);
// delete <ID> [ID...]: deletes records for good.
std::unique_ptr<Command> DeleteCommand(const HandlerPtr& h);
// list: prints every record.
std::unique_ptr<Command> ListCommand(const HandlerPtr& h);
// import [file]: reads records and imports them.
std::unique_ptr<Command> ImportCommand(const HandlerPtr& h);
// export [file]: writes the records an export selects (--since, --status).
std::unique_ptr<Command> ExportCommand(const HandlerPtr& h);
// history <ID>: prints a record's history.
std::unique_ptr<Command> HistoryCommand(const HandlerPtr& h);
// remove <ID> [ID...]: moves records to the trash.
std::unique_ptr<Command> RemoveCommand(const HandlerPtr& h);
// removed [file]: writes the records in the trash.
std::unique_ptr<Command> ExportRemovedCommand(const HandlerPtr& h);
// restore <ID> [ID...]: brings records back from the trash.
std::unique_ptr<Command> RestoreCommand(const HandlerPtr& h);
// archive <ID> [ID...]: archives records.
std::unique_ptr<Command> ArchiveCommand(const HandlerPtr& h);
// unarchive <ID> [ID...]: takes records out of the archive.
std::unique_ptr<Command> UnarchiveCommand(const HandlerPtr& h);
// archived [file]: writes the archived records.
std::unique_ptr<Command> ExportArchivedCommand(const HandlerPtr& h);
// enable <ID> [ID...]: enables accounts.
std::unique_ptr<Command> EnableCommand(const HandlerPtr& h);
// disable <ID> [ID...]: disables accounts.
std::unique_ptr<Command> DisableCommand(const HandlerPtr& h);
// sync: sends standard input to the resource's sync and writes the answer.
std::unique_ptr<Command> SyncCommand(const HandlerPtr& h);
// updates: writes the resource's changes (--since).
std::unique_ptr<Command> UpdatesCommand(const HandlerPtr& h);

// All of standard input; an unreadable input ends the process with "Error reading input: ...".
std::string ReadStdinOrExit();
// The Unix milliseconds of the command's --since as decimal text, empty when --since is empty; a
// text that is no time ends the process with the translated "invalid time format" error.
std::string SinceMillisOrExit(const Command& cmd);

// Sets the first member of the record `target` (embedded parts included) whose name is one of
// `names`, tried in order, and that holds an optional UUID, to `id`; false when none does.
bool setUUIDPointer(recordio::MutView target, const core::UUID& id, std::span<const std::string_view> names);

}  // namespace dz::cli
