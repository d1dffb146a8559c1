#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/flags.h"
#include "core/error.h"

namespace dz::cli {

class Command;

// The positional words a command receives.
using Args = std::vector<std::string>;
// A command's work; only an error it returns is printed by the parser with the usage.
using RunFunc = std::function<core::Status(Command&, const Args&)>;
// A check of the number of positional words.
using ArgsRule = std::function<core::Status(const Args&)>;
// A step that runs before the chosen command's run function.
using PreRunFunc = std::function<void(Command&, const Args&)>;

// Accepts exactly `n` positional words.
ArgsRule ExactArgs(int n);
// Accepts `n` or more positional words.
ArgsRule MinimumNArgs(int n);
// Accepts up to `n` positional words.
ArgsRule MaximumNArgs(int n);

// A titled group of subcommands in help output.
struct Group {
  // The ID that subcommands name in their GroupID.
  std::string ID;
  // The heading shown above the group's commands.
  std::string Title;
};

// Where the parser writes help text (Out) and errors with usage (Err).
struct Output {
  // Receives help text.
  std::function<void(std::string_view)> Out;
  // Receives error lines and the usage that follows them.
  std::function<void(std::string_view)> Err;
};

// Writes to the process's standard output and standard error, unbuffered.
Output StdOutput();

// One node of the command tree: a command word with its help, options, rules and subcommands.
class Command {
 public:
  // Usage line; its first word is the command word ("language [language-code]").
  std::string Use;
  // Further words that name this command.
  std::vector<std::string> Aliases;
  // One-line help shown in command lists.
  std::string Short;
  // Full help shown by --help; Short is shown when it is empty.
  std::string Long;
  // Example lines shown in help.
  std::string Example;
  // The ID of the parent's group this command is listed under (empty: further commands).
  std::string GroupID;
  // Left out of help listings, still runnable.
  bool Hidden = false;
  // Check of the positional words; empty means any number is accepted.
  ArgsRule ArgCheck;
  // The command's work; a command without one prints its help.
  RunFunc Run;
  // Runs before the run function of this command or of any command below it.
  PreRunFunc PersistentPreRun;

  // The command word: the first word of Use.
  std::string Name() const;
  // Whether `word` is exactly the command word or one of the aliases.
  bool Names(std::string_view word) const;
  // Whether this command has its own run function.
  bool Runnable() const { return static_cast<bool>(Run); }

  // Attaches a subcommand after those already attached and gives it back.
  Command& AddCommand(std::unique_ptr<Command> child);
  // Adds a group that subcommands may name by ID, after those already added.
  void AddGroup(std::string id, std::string title);
  // The subcommands in attach order.
  const std::vector<std::unique_ptr<Command>>& Commands() const { return children_; }
  // The groups in the order they were added.
  const std::vector<Group>& Groups() const { return groups_; }
  // The first subcommand, in attach order, that `word` names exactly; nullptr when none does.
  Command* FindChild(std::string_view word) const;
  // The parent command, or nullptr for the root.
  Command* Parent() const { return parent_; }
  // The command words from the root down to this command, separated by blanks.
  std::string CommandPath() const;

  // Options of this command only.
  FlagSet& Flags() { return flags_; }
  // Options of this command that every command below it accepts as well.
  FlagSet& PersistentFlags() { return persistent_; }
  // This command's own options and the persistent options it inherits from its ancestors.
  FlagView AllFlags() const;
  // The value of a text option this command accepts.
  core::Result<std::string> GetString(std::string_view name) const;
  // The value of a boolean option this command accepts.
  core::Result<bool> GetBool(std::string_view name) const;
  // The value of an integer option this command accepts.
  core::Result<std::int64_t> GetInt(std::string_view name) const;

  // Parses `args` (without the program name) from this root command: finds the command,
  // parses its options, checks its arguments, runs the pre-run step and the command.
  // Help and parse errors go to `output`; the error reported, if any, is returned.
  core::Status Execute(const Args& args, const Output& output = StdOutput());

 private:
  core::Result<const Flag*> FindFlag(std::string_view name) const;
  core::Status ValidateGroups() const;
  void AddHelpFlags();
  void AddHelpCommand(const Output& output);
  Command* FindPath(const Args& args, Args& rest);
  core::Status ExecuteFound(const Args& rest, const Output& output);
  const PreRunFunc* FindPreRun() const;

  FlagSet flags_;
  FlagSet persistent_;
  std::vector<std::unique_ptr<Command>> children_;
  std::vector<Group> groups_;
  Command* parent_ = nullptr;
};

}  // namespace dz::cli
