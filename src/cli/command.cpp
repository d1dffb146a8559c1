/*
 * Parses and runs a tree of commands. Execute is called on the root. It checks every subcommand's
 * group ID, adds a help subcommand to the root and a help option to each command lacking one, then
 * walks the words down to the deepest subcommand they name. It hands the remaining words to that
 * command's ExecuteFound, which parses options, checks positional words, and runs the nearest
 * pre-run step and then the run function. Options resolve through AllFlags, so a command also sees
 * its ancestors' persistent options. Parse and run errors are printed with the command's usage.
 */
#include "cli/command.h"

#include <utility>

#include "cli/help.h"
#include "core/fmt.h"
#include "core/output.h"

namespace dz::cli {

namespace {

// Prints the parser's error line and the command's usage, then gives the error back.
core::Status ReportError(const Command& cmd, const Output& output, const core::Error& err) {
  output.Err(core::Sprintf("Error: %s\n", err.Text()));
  output.Err(UsageText(cmd) + "\n");
  return core::Fail(err);
}

}  // namespace

ArgsRule ExactArgs(int n) {
  return [n](const Args& args) -> core::Status {
    // std::cmp_equal compares the unsigned size with the signed count without converting either,
    // so a negative n never matches.
    if (std::cmp_equal(args.size(), n)) return {};
    return core::Fail(core::Errorf("accepts %d arg(s), received %d", n, args.size()));
  };
}

ArgsRule MinimumNArgs(int n) {
  return [n](const Args& args) -> core::Status {
    if (std::cmp_greater_equal(args.size(), n)) return {};
    return core::Fail(core::Errorf("requires at least %d arg(s), only received %d", n, args.size()));
  };
}

ArgsRule MaximumNArgs(int n) {
  return [n](const Args& args) -> core::Status {
    if (std::cmp_less_equal(args.size(), n)) return {};
    return core::Fail(core::Errorf("accepts at most %d arg(s), received %d", n, args.size()));
  };
}

Output StdOutput() { return Output{core::WriteStdout, core::WriteStderr}; }

std::string Command::Name() const {
  // With no blank, find gives npos and substr keeps the whole text; "language [language-code]"
  // gives "language".
  const std::size_t blank = Use.find(' ');
  return Use.substr(0, blank);
}

bool Command::Names(std::string_view word) const {
  if (Name() == word) return true;
  for (const auto& alias : Aliases) {
    if (alias == word) return true;
  }
  return false;
}

Command& Command::AddCommand(std::unique_ptr<Command> child) {
  // From here on the child is owned by this command. The returned reference stays valid as more
  // children are added, since each child lives in its own heap object.
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

void Command::AddGroup(std::string id, std::string title) { groups_.push_back(Group{std::move(id), std::move(title)}); }

Command* Command::FindChild(std::string_view word) const {
  for (const auto& child : children_) {
    if (child->Names(word)) return child.get();
  }
  return nullptr;
}

std::string Command::CommandPath() const {
  if (parent_ == nullptr) return Name();
  // Recurses up to the root and joins the words on the way back: a root named r with a child sync
  // gives "r sync".
  return parent_->CommandPath() + " " + Name();
}

FlagView Command::AllFlags() const {
  FlagView view;
  // Local starts with this command's persistent options, ahead of its own local ones. So Lookup
  // finds the persistent one first when both share a name.
  view.Local = persistent_.All();
  for (Flag* f : flags_.All()) view.Local.push_back(f);
  // A nearer command's option hides an ancestor's option of the same name.
  for (const Command* c = parent_; c != nullptr; c = c->parent_) {
    for (Flag* f : c->persistent_.All()) {
      if (view.Lookup(f->Name) == nullptr) view.Inherited.push_back(f);
    }
  }
  return view;
}

core::Result<const Flag*> Command::FindFlag(std::string_view name) const {
  if (const Flag* f = AllFlags().Lookup(name)) return f;
  return core::Fail(core::Errorf("flag accessed but not defined: %s", name));
}

core::Result<std::string> Command::GetString(std::string_view name) const {
  auto flag = FindFlag(name);
  if (!flag) return core::Fail(flag.error());
  if ((*flag)->Kind != FlagKind::String) {
    return core::Fail(core::Errorf("trying to get string value of flag of another type: %s", name));
  }
  return (*flag)->Value;
}

core::Result<bool> Command::GetBool(std::string_view name) const {
  auto flag = FindFlag(name);
  if (!flag) return core::Fail(flag.error());
  if ((*flag)->Kind != FlagKind::Bool) {
    return core::Fail(core::Errorf("trying to get bool value of flag of another type: %s", name));
  }
  // SetFlagValue and FlagSet::Bool both store "true" or "false", so this parse succeeds for any
  // value they set.
  return ParseBoolText((*flag)->Value);
}

core::Result<std::int64_t> Command::GetInt(std::string_view name) const {
  auto flag = FindFlag(name);
  if (!flag) return core::Fail(flag.error());
  if ((*flag)->Kind != FlagKind::Int) {
    return core::Fail(core::Errorf("trying to get int value of flag of another type: %s", name));
  }
  return ParseIntText((*flag)->Value);
}

// Each child's GroupID is checked only against this command's own groups. The walk is depth first
// and stops at the first unknown ID.
core::Status Command::ValidateGroups() const {
  for (const auto& child : children_) {
    if (!child->GroupID.empty()) {
      bool known = false;
      for (const Group& g : groups_) known = known || g.ID == child->GroupID;
      if (!known) {
        return core::Fail(
            core::Errorf("group id %q is not defined for subcommand %q", child->GroupID, child->CommandPath()));
      }
    }
    if (auto st = child->ValidateGroups(); !st) return st;
  }
  return {};
}

void Command::AddHelpFlags() {
  // This runs on every Execute; the lookup finds the option added the first time, so none is added
  // twice. The option goes into the local set, not the persistent one, so each child gets its own.
  if (AllFlags().Lookup("help") == nullptr) {
    // Shorthand 0 gives the option no one-letter form when -h is already taken.
    const char shorthand = AllFlags().LookupShorthand('h') == nullptr ? 'h' : 0;
    flags_.Bool("help", shorthand, false, "help for " + Name());
  }
  for (auto& child : children_) child->AddHelpFlags();
}

void Command::AddHelpCommand(const Output& output) {
  // Only a command with subcommands gets a help child, and only once, since a second Execute finds
  // the earlier one.
  if (children_.empty() || FindChild("help") != nullptr) return;
  auto help = std::make_unique<Command>();
  help->Use = "help [command]";
  help->Short = "Help about any command";
  help->Long = core::Sprintf(
      "Help provides help for any command in the application.\nSimply type %s help [path to command] for full details.",
      Name());
  // Captures this command (the root when called from Execute) and walks the words from it. An
  // unknown topic prints the message and the root's usage, but still returns success.
  help->Run = [this, output](Command&, const Args& args) -> core::Status {
    const Command* target = this;
    for (const auto& word : args) {
      target = target->FindChild(word);
      if (target == nullptr) {
        std::string topic;
        for (const auto& w : args) topic += (topic.empty() ? "" : " ") + w;
        output.Out(core::Sprintf("Unknown help topic %q\n", topic));
        output.Out(UsageText(*this));
        return {};
      }
    }
    output.Out(HelpText(*target));
    return {};
  };
  AddCommand(std::move(help));
}

Command* Command::FindPath(const Args& args, Args& rest) {
  Command* current = this;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& word = args[i];
    // The walk stops at "--"; it and every word after it go to rest for the option parser.
    if (word == "--") break;
    if (word.size() > 1 && word.front() == '-') {
      rest.push_back(word);
      // An option's value word is skipped too, judged by the options of the command reached so
      // far, so it is not taken for a subcommand. With a non-boolean root option -f, "-f x session
      // expire Y" reaches expire and leaves rest "-f", "x", "Y".
      if (FlagConsumesNext(current->AllFlags(), word) && i + 1 < args.size()) rest.push_back(args[++i]);
      continue;
    }
    Command* child = current->FindChild(word);
    // The first word that names no child ends the walk; it and all later words are left for the
    // chosen command.
    if (child == nullptr) break;
    current = child;
  }
  rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return current;
}

const PreRunFunc* Command::FindPreRun() const {
  for (const Command* c = this; c != nullptr; c = c->parent_) {
    // Only the nearest pre-run step is returned, so a farther ancestor's step is never run.
    if (c->PersistentPreRun) return &c->PersistentPreRun;
  }
  return nullptr;
}

core::Status Command::ExecuteFound(const Args& rest, const Output& output) {
  auto positional = ParseFlags(AllFlags(), rest);
  if (!positional) return ReportError(*this, output, positional.error());
  // A word after a command with subcommands that takes no words of its own can only be meant as
  // a subcommand: a misspelt one must not run the command itself as if all went well.
  if (!positional->empty() && !children_.empty() && (!Runnable() || !ArgCheck)) {
    return ReportError(*this, output, UnknownCommandError(*this, positional->front()));
  }
  // value_or(false) treats a missing or unreadable help option as not asked for.
  if (GetBool("help").value_or(false) || !Runnable()) {
    output.Out(HelpText(*this));
    return {};
  }
  if (ArgCheck) {
    if (auto st = ArgCheck(*positional); !st) return ReportError(*this, output, st.error());
  }
  // The pre-run step returns nothing, so it cannot stop the run.
  if (const PreRunFunc* preRun = FindPreRun()) (*preRun)(*this, *positional);
  if (auto st = Run(*this, *positional); !st) return ReportError(*this, output, st.error());
  return {};
}

core::Status Command::Execute(const Args& args, const Output& output) {
  if (auto st = ValidateGroups(); !st) {
    // Group errors are printed without usage, before any help command or option is added.
    output.Err(core::Sprintf("Error: %s\n", st.error().Text()));
    return st;
  }
  AddHelpCommand(output);
  AddHelpFlags();
  Args rest;
  Command* chosen = FindPath(args, rest);
  return chosen->ExecuteFound(rest, output);
}

}  // namespace dz::cli
