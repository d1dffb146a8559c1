/*
 * Builds the commands for one resource from a shared ResourceHandler: a root command that exports
 * and prints every record, the default commands (create, read, update, delete, list, import,
 * export, history), and the meta commands for removed and archived records. Each builder fills a
 * Shape. NewCommand turns that Shape into a Command with translated help and examples formatted
 * with the resource word, plus a Run callback that captures the handler pointer. Runs read the
 * output format through Format(), use it both to decode input and to print results, and end the
 * process on failure instead of returning a failing status. Input comes from a file argument or
 * standard input, and standard input is checked before and after reading. Imports are screened by
 * RefuseForeignTable and may get client or partner identifiers overridden through setUUIDPointer.
 */
#include "cli/resource_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "cli/resource_registry.h"
#include "client/settings.h"
#include "core/console.h"
#include "core/fmt.h"
#include "core/i18n.h"
#include "core/output.h"
#include "core/process_exit.h"
#include "core/types/parse_time.h"
#include "core/types/time.h"
#include "core/unicode.h"
#include "model/export.h"
#include "recordio/console.h"
#include "recordio/formats.h"
#include "recordio/output.h"
#include "recordio/read_input.h"

namespace dz::cli {

namespace {

using client::OwnedValue;
using client::ResourceHandler;

// Ends the process through the console error exit.
[[noreturn]] void ExitWith(const core::Error& err) {
  core::console::ConsoleExitWithError(err);
  // The Exit after the console call makes the function end the process in every case, as
  // [[noreturn]] requires.
  core::Exit(1);
}

// Ends the process with the error of a failed step; a success does nothing.
void ExitOnError(const core::Status& status) {
  // A success status is a no-op; only a failure ends the process.
  if (!status) ExitWith(status.error());
}

// How a builder's command looks: usage, aliases, help keys with their placeholder counts,
// example lines and the argument rule.
struct Shape {
  // The views must stay valid until NewCommand copies them into the Command. IdCommand, for
  // example, keeps its `use` text alive in a local string for that long.
  std::string_view use;
  std::vector<std::string_view> aliases;
  // The help keys are "clienthandler_<key>_short" and "clienthandler_<key>_long".
  std::string_view key;
  // How many times the long help names the resource.
  int longPlaceholders = 1;
  std::vector<std::string_view> examples;
  // Builders pass nullptr when the command sets no argument rule.
  ArgsRule args;
};

// A translated help text whose every "%s" is the resource word.
std::string HelpText(std::string_view key, const std::string& resource, int placeholders) {
  // Counts 2 to 4 pass the resource word that many times. Any other count, 1 or 0 included, passes
  // it once. Delete uses 2, so its long help gets the word twice.
  switch (placeholders) {
    case 2:
      return core::i18n::T(key, resource, resource);
    case 3:
      return core::i18n::T(key, resource, resource, resource);
    case 4:
      return core::i18n::T(key, resource, resource, resource, resource);
    default:
      return core::i18n::T(key, resource);
  }
}

// Help keys are built from the Shape's key; "delete" gives "clienthandler_delete_short" and
// "clienthandler_delete_long". The short help always takes the word once. Each example line is
// formatted with the word once and joined with line ends, so "davezuz %s ls --format json" for
// resource "user" becomes "davezuz user ls --format json".
std::unique_ptr<Command> NewCommand(const ResourceHandler& h, const Shape& shape, RunFunc run) {
  auto cmd = std::make_unique<Command>();
  cmd->Use = std::string(shape.use);
  cmd->Aliases.assign(shape.aliases.begin(), shape.aliases.end());
  const std::string stem = "clienthandler_" + std::string(shape.key);
  cmd->Short = HelpText(stem + "_short", h.Resource, 1);
  cmd->Long = HelpText(stem + "_long", h.Resource, shape.longPlaceholders);
  for (std::size_t i = 0; i < shape.examples.size(); ++i) {
    if (i > 0) cmd->Example += '\n';
    cmd->Example += core::Sprintf(shape.examples[i], h.Resource);
  }
  cmd->ArgCheck = shape.args;
  cmd->Run = std::move(run);
  return cmd;
}

// Read on every call, so each run sees the setting in force when it executes.
const std::string& Format() { return client::OutputFormat(); }

// The number of records in a list value.
std::size_t CountOf(const OwnedValue& list) { return list.view.type->size(list.view.data); }

// An operation on one identifier.
using IdAction = core::Status (ResourceHandler::*)(std::string_view) const;

// Runs `action` for each argument after expanding its prefix and confirms each success with
// `confirmation` (resource word and identifier on standard error; for account actions the
// identifier alone on standard output). A failed lookup or operation is reported on standard error
// and the next identifier follows; the process then ends with status 1.
RunFunc ForEachID(HandlerPtr h, IdAction action, std::string_view confirmation, bool accountAction) {
  // The handler pointer, member pointer and confirmation are captured by value, so the callback
  // outlives the builder's arguments. Given arguments "123e4 zz" where only "zz" fails, the first
  // action runs and is confirmed, "zz" is reported, and the process then exits with 1.
  return [h = std::move(h), action, confirmation, accountAction](Command&, const Args& args) -> core::Status {
    bool failed = false;
    for (const std::string& arg : args) {
      // Each argument is expanded from a prefix to a full identifier before the action is called.
      auto id = h->LookupIDPrefix(arg);
      if (!id) {
        core::console::Errorf("ID lookup failed for '%s': %v", arg, id.error());
        failed = true;
        continue;
      }
      if (auto st = ((*h).*action)(*id); !st) {
        core::console::Errorf("%v", st.error());
        failed = true;
        continue;
      }
      // Account confirmations hold one "%s" (the identifier) and go to standard output. The others
      // hold two: the resource word, then the identifier.
      if (accountAction) {
        core::console::Printlnf(confirmation, *id);
      } else {
        core::console::Infof(confirmation, h->Resource, *id);
      }
    }
    // The exit waits until every argument has been tried, so one bad identifier does not stop the
    // rest.
    if (failed) core::Exit(1);
    return {};
  };
}

// The builder of a command over several identifiers.
std::unique_ptr<Command> IdCommand(const HandlerPtr& h, std::string_view word, std::vector<std::string_view> aliases,
                                   int longPlaceholders, bool withExamples, IdAction action,
                                   std::string_view confirmation, bool accountAction = false) {
  // Each line takes the resource word first and the command word second. The second line shows
  // several short identifier prefixes in one call.
  static const std::vector<std::string_view> kExamples = {"davezuz %s %s 123e4567-e89b-12d3-a456-426614174000",
                                                          "davezuz %s %s 123e4 4567a"};
  // `use` starts empty because its text is built on the next line, in a string that lives until
  // NewCommand copies it. At least one identifier is required.
  Shape shape{"", std::move(aliases), word, longPlaceholders, {}, MinimumNArgs(1)};
  const std::string use = std::string(word) + " <ID> [ID...]";
  shape.use = use;
  auto cmd = NewCommand(*h, shape, ForEachID(h, action, confirmation, accountAction));
  // Without examples the Example stays empty, because the Shape lists none.
  if (withExamples) {
    cmd->Example =
        core::Sprintf(kExamples[0], h->Resource, word) + "\n" + core::Sprintf(kExamples[1], h->Resource, word);
  }
  return cmd;
}

// Writes a list into the file argument, or prints it on standard output without one.
core::Status WriteOrPrint(const OwnedValue& list, const Args& args) {
  // The first argument is the output file; the other arguments are ignored.
  if (!args.empty()) return recordio::WriteOutput(list.Const(), Format(), args.front());
  return recordio::Print(list.Const(), Format());
}

// Why standard input cannot be read: it is closed, it is a folder, or a read from it failed. The
// stream takes each of these for the end of the input, which would pass for empty input. Checked
// before reading (closed, folder) and after it (a failed read).
core::Status StdinProblem() {
  struct stat st {};
  // A failed fstat means the descriptor is unusable; the errno text explains why.
  if (::fstat(STDIN_FILENO, &st) != 0) return core::Fail(core::Errorf("read /dev/stdin: %s", std::strerror(errno)));
  if (S_ISDIR(st.st_mode)) return core::Fail(core::Errorf("read /dev/stdin: %s", std::strerror(EISDIR)));
  // The stream error flag is set only by a read that has already happened, so this check matters
  // on the call made after reading.
  if (std::ferror(stdin) != 0) return core::Fail(core::NewError("read /dev/stdin: read error"));
  return {};
}

// Reads `target` from `file`, or from standard input without one, in the output format; a
// failed read, or a table that `check` refuses, ends the process.
void ReadInputOrExit(recordio::MutView target, const std::string& file, const recordio::TableCheck& check = {}) {
  // Only standard input is checked; with a file name nothing happens.
  auto exitIfStdinFails = [&file] {
    if (!file.empty()) return;
    if (auto st = StdinProblem(); !st) {
      core::console::ConsoleExitWithErrorf("Error reading: %v", core::Errorf("error reading stdin: %w", st.error()));
    }
  };
  // This first check catches a closed or folder stdin, which the read would otherwise treat as
  // empty input.
  exitIfStdinFails();
  // The table check is passed on to the reader. The default empty check, used by ReadRecord,
  // leaves every table through.
  const core::Status read = recordio::ReadInputInto(target, Format(), file, std::cin, check);
  // A failed read first: the input it cut short may not have decoded either.
  exitIfStdinFails();
  if (!read) core::console::ConsoleExitWithErrorf("Error reading: %v", read.error());
}

// Reads one record from standard input in the output format.
OwnedValue ReadRecord(const ResourceHandler& h) {
  // An empty file name sends the read to standard input, with no table check.
  OwnedValue record = h.NewRecord();
  ReadInputOrExit(record.view, "");
  return record;
}

// Refuses a table imported as the resource `resource` that holds another resource's columns or no
// column of its own besides the identifier: its rows would be sent as records that hold nothing but
// their identifiers, and the platform would empty every record they name. Says whose columns the
// table holds and the first of the columns the resource does not know.
core::Status RefuseForeignTable(const std::string& resource, std::string_view format, std::string_view bytes) {
  // At most ten unknown columns are named. With 13 the message lists the first ten, then " and 3
  // more".
  constexpr std::size_t kNamedColumns = 10;
  const auto foreign = ResourceTables().Foreign(resource, format, bytes);
  // An empty result means the table fits the resource, so the import proceeds.
  if (!foreign) return {};
  std::string why = foreign->Owner.empty()
                        ? core::Sprintf("the table holds no column of %s besides the identifier", resource)
                        : core::Sprintf("the table holds the columns of %s, not of %s", foreign->Owner, resource);
  const std::vector<std::string>& unknown = foreign->Unknown;
  for (std::size_t i = 0; i < std::min(unknown.size(), kNamedColumns); ++i) {
    why += i == 0 ? "; unknown columns: " : ", ";
    why += unknown[i];
  }
  if (unknown.size() > kNamedColumns) why += core::Sprintf(" and %d more", unknown.size() - kNamedColumns);
  return core::Fail(core::NewError(why));
}

// The members of a record, embedded parts opened, in declaration order.
void CollectMembers(const recordio::TypeInfo& type, void* record,
                    std::vector<std::pair<const recordio::Member*, void*>>& out) {
  // Embedded records are opened recursively, so their members can be found by name as if they were
  // top-level. Depth-first order keeps declaration order.
  for (const recordio::Member& m : type.members) {
    void* at = m.Of(record);
    if (m.embedded && m.type().kind == recordio::Kind::Record) {
      CollectMembers(m.type(), at, out);
    } else {
      out.emplace_back(&m, at);
    }
  }
}

// Sets an identifier override on every record of a list; an unparsable text ends the process.
void OverrideUUID(OwnedValue& list, const std::string& text, std::string_view errorFormat,
                  std::span<const std::string_view> names) {
  // An empty flag value leaves the list unchanged.
  if (text.empty()) return;
  const std::optional<core::UUID> id = core::ParseUUIDOrNil(text);
  // Text that does not parse ends the process, with the text placed in `errorFormat`.
  if (!id) core::console::ConsoleExitWithErrorf(errorFormat, text);
  const recordio::TypeInfo& t = *list.view.type;
  for (std::size_t i = 0, n = t.size(list.view.data); i < n; ++i) {
    // The list is this command's own, so its elements may be written.
    void* record = const_cast<void*>(t.listAt(list.view.data, i));
    // The result is not checked, so records with no matching member are left as they are.
    setUUIDPointer(recordio::MutView{&t.element(), record}, *id, names);
  }
}

}  // namespace

// Rejects an empty view, null data and anything that is not a record. The names are tried in the
// order given, and only the first member that matches a name and has exactly the optional-UUID
// type, compared by type-info identity, is set. With {"ClientID", "ClientId"}, a record that has
// only ClientId is set through the second name. Returns false when nothing matched.
bool setUUIDPointer(recordio::MutView target, const core::UUID& id, std::span<const std::string_view> names) {
  if (!target || target.data == nullptr || target.type->kind != recordio::Kind::Record) return false;
  std::vector<std::pair<const recordio::Member*, void*>> members;
  CollectMembers(*target.type, target.data, members);
  const recordio::TypeInfo& uuidRef = recordio::TypeInfoOf<std::optional<core::UUID>>();
  for (std::string_view name : names) {
    for (auto& [member, at] : members) {
      if (member->name != name || &member->type() != &uuidRef) continue;
      *static_cast<std::optional<core::UUID>*>(at) = id;
      return true;
    }
  }
  return false;
}

// Each step runs only if the one before succeeded: check stdin, read all of it, then check again
// for a failed read.
std::string ReadStdinOrExit() {
  std::string input;
  auto status = StdinProblem();
  if (status) status = recordio::AppendStream(std::cin, input);
  if (status) status = StdinProblem();
  if (!status) core::console::ConsoleExitWithErrorf("Error reading input: %v", status.error());
  return input;
}

// An empty or absent "since" flag gives empty text. Otherwise the time is parsed and returned as
// Unix milliseconds in text form, and a bad time ends the process.
std::string SinceMillisOrExit(const Command& cmd) {
  const std::string since = cmd.GetString("since").value_or("");
  if (since.empty()) return {};
  auto t = core::ParseTime(since);
  if (!t) ExitWith(core::i18n::Errorf("invalid_time_format_error", t.error().Text()));
  return t->UnixMilliString();
}

// The word is the handler's Use text in lower case. The short help is that text capitalized,
// followed by the translated "management".
std::unique_ptr<Command> GetRootCommand(const HandlerPtr& h, std::vector<std::string> aliases) {
  auto cmd = std::make_unique<Command>();
  cmd->Use = core::ToLower(h->Use);
  cmd->Aliases = std::move(aliases);
  cmd->Short = core::CapitalizeFirst(h->Use) + " " + core::i18n::T("management");
  cmd->Run = [h](Command&, const Args&) -> core::Status {
    // A workbook is for files only; the exact name is refused, before any request.
    if (recordio::IsBinaryFormat(Format())) {
      core::console::ConsoleExitWithErrorString(core::i18n::T("xlsx_only_export|xlsx is only available for export"));
    }
    OwnedValue list = h->NewRecordList();
    ExitOnError(h->ExportInto(list.view, ""));
    const core::Status printed = recordio::Print(list.Const(), Format());
    // The line end is printed before the print status is checked, so it appears even when printing
    // failed.
    core::console::NewLine();
    ExitOnError(printed);
    return {};
  };
  return cmd;
}

std::unique_ptr<Command> CreateCommand(const HandlerPtr& h) {
  const Shape shape{
      "create",
      {},
      "create",
      1,
      {"davezuz %s create < input.yaml", "davezuz %s create < input.json", "davezuz %s create < input.csv"},
      nullptr};
  return NewCommand(*h, shape, [h](Command&, const Args&) -> core::Status {
    const OwnedValue record = ReadRecord(*h);
    // The created record's identifier comes back from the handler and is echoed on standard error.
    auto id = h->CreateRecord(record.Const());
    if (!id) ExitWith(id.error());
    core::console::Infof("new %s created with ID %s", h->Resource, *id);
    return {};
  });
}

std::unique_ptr<Command> ReadCommand(const HandlerPtr& h) {
  const Shape shape{"read <ID>",
                    {"get", "show"},
                    "read",
                    1,
                    {"davezuz %s read 123e4567-e89b-12d3-a456-426614174000 --format yaml",
                     "davezuz %s get 123e4567-e89b-12d3-a456-426614174000 --format json"},
                    ExactArgs(1)};
  return NewCommand(*h, shape, [h](Command&, const Args& args) -> core::Status {
    // Only one argument is allowed, and it is expanded from a prefix before the record is fetched.
    auto id = h->LookupIDPrefix(args.front());
    if (!id) core::console::ConsoleExitWithErrorf("ID lookup failed for '%s': %v", args.front(), id.error());
    OwnedValue record = h->NewRecord();
    ExitOnError(h->GetByIDInto(*id, record.view));
    ExitOnError(recordio::Print(record.Const(), Format()));
    return {};
  });
}

std::unique_ptr<Command> UpdateCommand(const HandlerPtr& h) {
  const Shape shape{
      "update", {"up"}, "update", 1, {"davezuz %s update < update.yaml", "davezuz %s update < update.json"}, nullptr};
  return NewCommand(*h, shape, [h](Command&, const Args&) -> core::Status {
    const OwnedValue record = ReadRecord(*h);
    // The identifier comes from the record read from input, through the type's getID. A type
    // without getID ends the process.
    if (record.view.type->getID == nullptr) core::console::ConsoleExitWithErrorString("DTO type does not have GetID()");
    ExitOnError(h->UpdateRecord(record.Const(), record.view.type->getID(record.view.data)));
    core::console::Infof("%s updated", h->Resource);
    return {};
  });
}

std::unique_ptr<Command> DeleteCommand(const HandlerPtr& h) {
  // The long help names the resource twice, and the identifier examples are shown.
  return IdCommand(h, "delete", {"del"}, 2, true, &ResourceHandler::Delete, "%s %s deleted");
}

std::unique_ptr<Command> ListCommand(const HandlerPtr& h) {
  const Shape shape{"list", {"ls"}, "list", 1, {"davezuz %s list --format csv", "davezuz %s ls --format json"},
                    nullptr};
  return NewCommand(*h, shape, [h](Command&, const Args&) -> core::Status {
    OwnedValue list = h->NewRecordList();
    ExitOnError(h->ListInto(list.view));
    // The "human" format is printed in the "list" layout for this command only.
    ExitOnError(recordio::Print(list.Const(), Format() == "human" ? std::string("list") : Format()));
    return {};
  });
}

std::unique_ptr<Command> ImportCommand(const HandlerPtr& h) {
  const Shape shape{"import [file]",
                    {},
                    "import",
                    1,
                    {"davezuz %s import data.yaml", "davezuz %s import data.csv", "davezuz %s import < data.json"},
                    MaximumNArgs(1)};
  // The order matters: the table is read and screened first, then the identifier overrides are
  // applied, and only then are the records sent.
  auto cmd = NewCommand(*h, shape, [h](Command& self, const Args& args) -> core::Status {
    OwnedValue list = h->NewRecordList();
    ReadInputOrExit(list.view, args.empty() ? std::string() : args.front(),
                    [&h](std::string_view format, std::string_view bytes) {
                      return RefuseForeignTable(h->Resource, format, bytes);
                    });
    static constexpr std::string_view kClientNames[] = {"ClientID", "ClientId"};
    static constexpr std::string_view kPartnerNames[] = {"PartnerID", "PartnerId"};
    // Client first, then partner. Each override uses the first of its member names that the record
    // type has.
    OverrideUUID(list, self.GetString("client").value_or(""), "Invalid Client ID format: %s", kClientNames);
    OverrideUUID(list, self.GetString("partner").value_or(""), "Invalid Partner ID format: %s", kPartnerNames);
    ExitOnError(h->ImportRecords(list.Const()));
    core::console::Infof("%s",
                         core::i18n::T(h->Resource + ".import.plural|%d imported", static_cast<int>(CountOf(list))));
    return {};
  });
  // Both overrides have one-letter forms, -c and -p, and default to empty, which means no
  // override.
  cmd->Flags().String("client", 'c', "", "Client ID override for import (if applicable)");
  cmd->Flags().String("partner", 'p', "", "Partner ID override for import (if applicable)");
  return cmd;
}

std::unique_ptr<Command> ExportCommand(const HandlerPtr& h) {
  const Shape shape{"export [file]",
                    {},
                    "export",
                    1,
                    {"davezuz %s export out.yaml", "davezuz %s export out.csv", "davezuz %s export --format json"},
                    MaximumNArgs(1)};
  auto cmd = NewCommand(*h, shape, [h](Command& self, const Args& args) -> core::Status {
    model::ExportOptions options;
    // Both filters are parsed before any request is made, and either failing ends the process.
    if (auto st = options.SetSinceString(self.GetString("since").value_or("")); !st) {
      ExitWith(core::i18n::Errorf("invalid_time_format_error|format error %s", st.error().Text()));
    }
    if (auto st = options.SetStatusString(self.GetString("status").value_or("")); !st) {
      core::console::ConsoleExitWithErrorf("invalid status parameter: %v", st.error());
    }
    OwnedValue list = h->NewRecordList();
    if (auto st = h->ExportInto(list.view, options.GetOptionsUrl("")); !st)
      core::console::ConsoleExitWithErrorf("Error exporting: %v", st.error());
    // Without a file argument an empty path is passed to WriteOutput, not routed through
    // WriteOrPrint.
    ExitOnError(recordio::WriteOutput(list.Const(), Format(), args.empty() ? std::string_view() : args.front()));
    // The summary adds an "s" to the resource word for the plural.
    core::console::Infof("%d %ss exported", static_cast<int>(CountOf(list)), h->Resource);
    return {};
  });
  cmd->Flags().String("since", 0, "", core::i18n::T("flag_since_description"));
  cmd->Flags().String("status", 0, "", core::i18n::T("flag_status_description"));
  return cmd;
}

std::unique_ptr<Command> HistoryCommand(const HandlerPtr& h) {
  const Shape shape{"history <ID>", {}, "history", 1, {"davezuz %s history 123e4567-e89b-12d3-a456-426614174000"},
                    ExactArgs(1)};
  return NewCommand(*h, shape, [h](Command&, const Args& args) -> core::Status {
    // As with read, the single argument is expanded from a prefix first.
    auto id = h->LookupIDPrefix(args.front());
    if (!id) core::console::ConsoleExitWithErrorf("ID lookup failed for '%s': %v", args.front(), id.error());
    auto entries = h->History(*id);
    if (!entries) ExitWith(entries.error());
    ExitOnError(recordio::Print(*entries, Format()));
    return {};
  });
}

std::unique_ptr<Command> RemoveCommand(const HandlerPtr& h) {
  // Remove and restore share delete's shape: long help with two placeholders and identifier
  // examples.
  return IdCommand(h, "remove", {"rm"}, 2, true, &ResourceHandler::Remove, "%s %s removed");
}

std::unique_ptr<Command> ExportRemovedCommand(const HandlerPtr& h) {
  const Shape shape{"removed [file]",
                    {"trashed", "discarded", "trash", "bin"},
                    "export_removed",
                    1,
                    {"davezuz %s removed out.yaml", "davezuz %s removed out.csv", "davezuz %s removed --format json"},
                    MaximumNArgs(1)};
  return NewCommand(*h, shape, [h](Command&, const Args& args) -> core::Status {
    OwnedValue list = h->NewRecordList();
    // Unlike export, this command takes no since or status filter and prints to standard output
    // when no file is given.
    if (auto st = h->ExportRemovedInto(list.view); !st)
      core::console::ConsoleExitWithErrorf("Error exporting: %v", st.error());
    ExitOnError(WriteOrPrint(list, args));
    return {};
  });
}

std::unique_ptr<Command> RestoreCommand(const HandlerPtr& h) {
  return IdCommand(h, "restore", {}, 2, true, &ResourceHandler::Restore, "%s %s restored");
}

std::unique_ptr<Command> ArchiveCommand(const HandlerPtr& h) {
  // Archive and unarchive show no examples.
  return IdCommand(h, "archive", {}, 2, false, &ResourceHandler::Archive, "%s %s archived");
}

std::unique_ptr<Command> UnarchiveCommand(const HandlerPtr& h) {
  return IdCommand(h, "unarchive", {}, 2, false, &ResourceHandler::Unarchive, "%s %s unarchived");
}

std::unique_ptr<Command> ExportArchivedCommand(const HandlerPtr& h) {
  const Shape shape{
      "archived [file]",
      {},
      "export_archived",
      1,
      {"davezuz %s archived out.yaml", "davezuz %s archived out.csv", "davezuz %s archived --format json"},
      MaximumNArgs(1)};
  return NewCommand(*h, shape, [h](Command&, const Args& args) -> core::Status {
    OwnedValue list = h->NewRecordList();
    if (auto st = h->ExportArchivedInto(list.view); !st) {
      core::console::ConsoleExitWithErrorf("Error exporting: %v", st.error());
    }
    ExitOnError(WriteOrPrint(list, args));
    return {};
  });
}

std::unique_ptr<Command> EnableCommand(const HandlerPtr& h) {
  // Enable's long help takes the resource word four times. Its confirmation goes to standard
  // output through the account path.
  return IdCommand(h, "enable", {}, 4, false, &ResourceHandler::Enable, "Account %s enabled", true);
}

std::unique_ptr<Command> DisableCommand(const HandlerPtr& h) {
  // Disable's long help takes the word three times; otherwise it matches enable.
  return IdCommand(h, "disable", {}, 3, false, &ResourceHandler::Disable, "Account %s disabled", true);
}

std::unique_ptr<Command> SyncCommand(const HandlerPtr& h) {
  const Shape shape{"sync", {}, "sync", 1, {"davezuz %s sync < sync_data.json"}, nullptr};
  return NewCommand(*h, shape, [h](Command&, const Args&) -> core::Status {
    // The whole of standard input is passed as raw text, without decoding it in the output format.
    auto value = h->Sync(ReadStdinOrExit());
    if (!value) ExitWith(value.error());
    ExitOnError(recordio::WriteOutput(*value, Format()));
    return {};
  });
}

std::unique_ptr<Command> UpdatesCommand(const HandlerPtr& h) {
  const Shape shape{"updates", {}, "updates", 1, {"davezuz %s updates --since 1722729600000"}, nullptr};
  auto cmd = NewCommand(*h, shape, [h](Command& self, const Args&) -> core::Status {
    // The milliseconds text is empty when "since" is not given.
    auto value = h->Updates(SinceMillisOrExit(self));
    if (!value) ExitWith(value.error());
    ExitOnError(recordio::WriteOutput(*value, Format()));
    return {};
  });
  cmd->Flags().String("since", 0, "", core::i18n::T("flag_since_description"));
  return cmd;
}

// Returns the eight standard commands in a fixed order, each sharing the same handler.
std::vector<std::unique_ptr<Command>> DefaultCommands(const HandlerPtr& h) {
  std::vector<std::unique_ptr<Command>> out;
  out.push_back(CreateCommand(h));
  out.push_back(ReadCommand(h));
  out.push_back(UpdateCommand(h));
  out.push_back(DeleteCommand(h));
  out.push_back(ListCommand(h));
  out.push_back(ImportCommand(h));
  out.push_back(ExportCommand(h));
  out.push_back(HistoryCommand(h));
  return out;
}

// Returns the six commands for removed and archived records, each sharing the same handler.
std::vector<std::unique_ptr<Command>> MetaCommands(const HandlerPtr& h) {
  std::vector<std::unique_ptr<Command>> out;
  out.push_back(RemoveCommand(h));
  out.push_back(ExportRemovedCommand(h));
  out.push_back(RestoreCommand(h));
  out.push_back(ArchiveCommand(h));
  out.push_back(UnarchiveCommand(h));
  out.push_back(ExportArchivedCommand(h));
  return out;
}

}  // namespace dz::cli
