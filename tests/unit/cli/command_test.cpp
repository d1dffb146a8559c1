/*
 * Tests the command parser on a small fixed tree. Tree builds a root with persistent options,
 * groups, aliases shared by two commands, a hidden command and argument rules. Each runnable
 * command records "path [arg]..." in runs, and the root's PersistentPreRun records the resolved
 * options in preRuns. Everything Execute prints is captured in out and err. The tests check how
 * words resolve, where options may stand, how usage errors and suggestions read, what help prints,
 * and how option values are read back by kind.
 */
#include "cli/command.h"

#include <gtest/gtest.h>

#include "cli/help.h"

namespace dz::cli {
namespace {

// A small tree shaped like the program's: groups, persistent options, aliases shared by two
// commands, a hidden command, nested subcommands and the three argument rules.
class Tree {
 public:
  Tree() {
    root.Use = "davezuz";
    root.Short = "short help of the root";
    root.PersistentFlags().Bool("quiet", 'q', false, "suppress all human output");
    root.PersistentFlags().String("format", 'f', "human", "format");
    // The record reads like "davezuz task list format=json quiet=1", with "?" when the format
    // cannot be read. PreRunCalls therefore shows both which command ran and which option values
    // it saw.
    root.PersistentPreRun = [this](Command& cmd, const Args&) {
      preRuns.push_back(cmd.CommandPath() + " format=" + cmd.GetString("format").value_or("?") +
                        " quiet=" + (cmd.GetBool("quiet").value_or(false) ? "1" : "0"));
    };
    // "config" is attached before any group exists and has no group, so it is listed under
    // "Additional Commands".
    Add(root, "config", {}, "");
    // Group titles are printed as given and in AddGroup order, so "Legacy Formats" appears without
    // a colon and before "Server Access:".
    root.AddGroup("legacy", "Legacy Formats");
    root.AddGroup("session", "Server Access:");
    root.AddGroup("admin", "Server Administration:");
    Add(root, "login", {}, "session");
    // The aliases "a" and "aufträge" are shared with assignment, which is attached later. The
    // tests show that the command attached first wins such a word. It has no Run, so naming it
    // alone prints help.
    Command& vqr = Add(root, "vqr-auftrag", {"a", "aufträge"}, "legacy", false);
    Add(vqr, "export [file]", {}, "").ArgCheck = MaximumNArgs(1);
    // The alias "t" is also claimed by assignment, and "t list" resolves here because task was
    // attached first.
    Command& task = Add(root, "task", {"t"}, "", false);
    Add(task, "list", {"ls"}, "");
    Command& assignment = Add(root, "assignment", {"assignments", "a", "aufträge", "t"}, "", false);
    Add(assignment, "list", {"ls"}, "");
    Add(assignment, "remove <ID> [ID...]", {"rm"}, "").ArgCheck = MinimumNArgs(1);
    Add(root, "register <token>", {}, "session").ArgCheck = ExactArgs(1);
    // Hidden keeps it out of the root's command listing, but it still resolves by name or by
    // "localhost" and prints its own help.
    Add(root, "local", {"localhost"}, "").Hidden = true;
    Add(root, "server [new server url]", {}, "").ArgCheck = MaximumNArgs(1);
    // serve fails from its Run function, so the error test sees a run failure reported like a
    // usage error, with PersistentPreRun already called.
    Add(root, "serve", {}, "session").Run = [this](Command&, const Args&) -> core::Status {
      runs.push_back("serve");
      return core::Fail(core::NewError("listen tcp: address already in use"));
    };
  }

  // Runs the parser and keeps what it printed.
  core::Status Run(const Args& args) {
    return root.Execute(args,
                        Output{[this](std::string_view s) { out += s; }, [this](std::string_view s) { err += s; }});
  }

  Command root;
  std::vector<std::string> runs;
  std::vector<std::string> preRuns;
  std::string out;
  std::string err;

 private:
  // Short is derived from Name(), which the usage expectations show to be the first word of Use:
  // "register <token>" gives "short help of register". Commands built with runnable false get no
  // Run.
  Command& Add(Command& parent, std::string use, std::vector<std::string> aliases, std::string group,
               bool runnable = true) {
    auto cmd = std::make_unique<Command>();
    cmd->Use = std::move(use);
    cmd->Aliases = std::move(aliases);
    cmd->GroupID = std::move(group);
    cmd->Short = "short help of " + cmd->Name();
    if (runnable) {
      cmd->Run = [this](Command& self, const Args& args) -> core::Status {
        std::string line = self.CommandPath();
        for (const auto& a : args) line += " [" + a + "]";
        runs.push_back(line);
        return {};
      };
    }
    return parent.AddCommand(std::move(cmd));
  }
};

// "config" has no subcommands, so the following words become its arguments. "--" ends option
// parsing, so "-x" is passed as an argument.
TEST(Execute, ResolvesWordsExactlyInAttachOrder) {
  const std::vector<std::pair<Args, std::string>> cases = {
      {{"a", "export"}, "davezuz vqr-auftrag export"},
      {{"aufträge", "export"}, "davezuz vqr-auftrag export"},
      {{"t", "list"}, "davezuz task list"},
      {{"assignments", "ls"}, "davezuz assignment list"},
      {{"localhost"}, "davezuz local"},
      {{"config", "foo", "list"}, "davezuz config [foo] [list]"},
      {{"server", "foo"}, "davezuz server [foo]"},
      {{"task", "list", "extra"}, "davezuz task list [extra]"},
      {{"-q", "--format", "json", "task", "list"}, "davezuz task list"},
      {{"assignment", "rm", "--", "-x", "y"}, "davezuz assignment remove [-x] [y]"},
  };
  // A fresh Tree for each case keeps runs and err from carrying over between cases.
  for (const auto& [args, want] : cases) {
    Tree t;
    ASSERT_TRUE(t.Run(args)) << t.err;
    ASSERT_EQ(t.runs.size(), 1u) << want;
    EXPECT_EQ(t.runs[0], want);
    EXPECT_EQ(t.err, "");
  }
}

// "-qf yaml" combines shorthands: q is a bool, and f takes the next word. Option values keep their
// case, as "JSON" shows.
TEST(Execute, TakesPersistentOptionsAnywhere) {
  const std::vector<std::pair<Args, std::string>> cases = {
      {{"-q", "--format", "json", "task", "list"}, "davezuz task list format=json quiet=1"},
      {{"task", "-qf", "yaml", "list"}, "davezuz task list format=yaml quiet=1"},
      {{"task", "list", "--format=JSON"}, "davezuz task list format=JSON quiet=0"},
      {{"task", "list"}, "davezuz task list format=human quiet=0"},
  };
  for (const auto& [args, want] : cases) {
    Tree t;
    ASSERT_TRUE(t.Run(args)) << t.err;
    ASSERT_EQ(t.preRuns.size(), 1u);
    EXPECT_EQ(t.preRuns[0], want);
  }
}

// Every failure prints "Error: " and the message, then the usage, on standard error and nothing on
// standard output. Only serve, whose failure comes from Run, gets as far as PersistentPreRun.
TEST(Execute, ReportsUsageErrorsWithUsageOnStandardError) {
  const std::vector<std::pair<Args, std::string>> cases = {
      {{"PARTNER", "list"}, "unknown command \"PARTNER\" for \"davezuz\""},
      {{"register"}, "accepts 1 arg(s), received 0"},
      {{"register", "a", "b"}, "accepts 1 arg(s), received 2"},
      {{"server", "a", "b"}, "accepts at most 1 arg(s), received 2"},
      {{"assignment", "remove"}, "requires at least 1 arg(s), only received 0"},
      {{"task", "list", "--bogus"}, "unknown flag: --bogus"},
      {{"--bogus", "task", "list"}, "unknown flag: --bogus"},
      {{"task", "list", "-x"}, "unknown shorthand flag: 'x' in -x"},
      {{"serve"}, "listen tcp: address already in use"},
  };
  for (const auto& [args, message] : cases) {
    Tree t;
    auto st = t.Run(args);
    ASSERT_FALSE(st) << args.front();
    EXPECT_EQ(st.error().Text(), message);
    EXPECT_TRUE(t.err.starts_with("Error: " + message + "\n")) << t.err;
    EXPECT_NE(t.err.find("\nUsage:\n"), std::string::npos) << t.err;
    EXPECT_EQ(t.out, "");
    EXPECT_TRUE(t.preRuns.empty() || args.front() == "serve");
  }
}

// A word that differs only in case from a command still gets a suggestion.
TEST(Execute, SuggestsCloseCommandWords) {
  Tree t;
  ASSERT_FALSE(t.Run({"TASK"}));
  EXPECT_TRUE(t.err.starts_with("Error: unknown command \"TASK\" for \"davezuz\"\n\nDid you mean this?\n\ttask\n"))
      << t.err;
}

// A command that has subcommands and a run function of its own (a resource command) runs alone,
// but a word after it that names none of its subcommands is an error, never a run of the command.
TEST(Execute, AWordAfterARunnableCommandMustNameASubcommand) {
  Command root;
  root.Use = "davezuz";
  std::vector<std::string> runs;
  auto record = [&runs](Command& self, const Args&) -> core::Status {
    runs.push_back(self.CommandPath());
    return {};
  };
  auto partner = std::make_unique<Command>();
  partner->Use = "partner";
  partner->Run = record;
  for (const char* use : {"delete <ID> [ID...]", "list"}) {
    auto sub = std::make_unique<Command>();
    sub->Use = use;
    sub->Run = record;
    partner->AddCommand(std::move(sub));
  }
  root.AddCommand(std::move(partner));
  std::string err;
  const Output output{[](std::string_view) {}, [&err](std::string_view s) { err += s; }};

  // A command with subcommands still runs when it is named alone.
  ASSERT_TRUE(root.Execute({"partner"}, output));
  ASSERT_TRUE(root.Execute({"partner", "delete", "3a2f"}, output));
  EXPECT_EQ(runs, (std::vector<std::string>{"davezuz partner", "davezuz partner delete"}));

  // "delte" and "lst" are close enough to earn a suggestion, while "zzz" gets the bare message.
  const std::pair<Args, std::string> cases[] = {
      {{"partner", "delte", "3a2f"},
       "unknown command \"delte\" for \"davezuz partner\"\n\nDid you mean this?\n\tdelete\n"},
      {{"partner", "lst"}, "unknown command \"lst\" for \"davezuz partner\"\n\nDid you mean this?\n\tlist\n"},
      {{"partner", "zzz"}, "unknown command \"zzz\" for \"davezuz partner\""},
  };
  for (const auto& [args, message] : cases) {
    err.clear();
    auto st = root.Execute(args, output);
    ASSERT_FALSE(st) << args[1];
    EXPECT_EQ(st.error().Text(), message);
    EXPECT_TRUE(err.starts_with("Error: " + message)) << err;
  }
  // Still two runs: none of the failing words ran partner or a subcommand.
  EXPECT_EQ(runs.size(), 2u) << "nothing ran";
}

// Both {} and {"task"} print help: the root and task have no Run. A help request never calls
// PersistentPreRun.
TEST(Execute, PrintsHelpWithoutRunningPreRun) {
  const std::vector<Args> cases = {{}, {"--help"}, {"-h"}, {"task", "list", "--help"}, {"-q", "task", "-h"}, {"task"}};
  for (const auto& args : cases) {
    Tree t;
    ASSERT_TRUE(t.Run(args)) << t.err;
    EXPECT_TRUE(t.preRuns.empty());
    EXPECT_TRUE(t.runs.empty());
    EXPECT_NE(t.out.find("Usage:\n"), std::string::npos);
    EXPECT_EQ(t.err, "");
  }
}

// "help" is added by the parser itself, as the usage listing shows. It runs PersistentPreRun under
// the path "davezuz help", and "-f xml" after the topic words is parsed as an option, not as part
// of the topic.
TEST(Execute, HelpCommandRunsPreRunAndPrintsTheNamedCommandsHelp) {
  Tree t;
  ASSERT_TRUE(t.Run({"help", "assignment", "remove", "-f", "xml"}));
  ASSERT_EQ(t.preRuns.size(), 1u);
  EXPECT_EQ(t.preRuns[0], "davezuz help format=xml quiet=0");
  EXPECT_TRUE(t.out.starts_with("short help of remove\n\nUsage:\n  davezuz assignment remove <ID> [ID...] [flags]\n"))
      << t.out;

  // An unknown topic prints a message and the usage to standard output and still succeeds.
  Tree unknown;
  ASSERT_TRUE(unknown.Run({"help", "nothing"}));
  EXPECT_TRUE(unknown.out.starts_with("Unknown help topic \"nothing\"\nUsage:\n")) << unknown.out;
}

// "Server Administration:" is printed although no visible command uses it. The automatic help
// command comes last, and the columns are padded to the longest name.
TEST(UsageText, ListsEveryGroupInOrderAndLeavesHiddenCommandsOut) {
  Tree t;
  ASSERT_TRUE(t.Run({}));
  EXPECT_EQ(t.out,
            "short help of the root\n"
            "\n"
            "Usage:\n"
            "  davezuz [command]\n"
            "\n"
            "Legacy Formats\n"
            "  vqr-auftrag   short help of vqr-auftrag\n"
            "\n"
            "Server Access:\n"
            "  login         short help of login\n"
            "  register      short help of register\n"
            "  serve         short help of serve\n"
            "\n"
            "Server Administration:\n"
            "\n"
            "Additional Commands:\n"
            "  config        short help of config\n"
            "  task          short help of task\n"
            "  assignment    short help of assignment\n"
            "  server        short help of server\n"
            "  help          Help about any command\n"
            "\n"
            "Flags:\n"
            "  -q, --quiet           suppress all human output\n"
            "  -f, --format string   format (default \"human\")\n"
            "  -h, --help            help for davezuz\n"
            "\n"
            "Use \"davezuz [command] --help\" for more information about a command.\n");
}

// Example is set after construction and shows under "Examples:". Persistent options inherited from
// the root appear under "Global Flags".
TEST(UsageText, ShowsAliasesExamplesAndInheritedOptions) {
  Tree t;
  Command* local = t.root.FindChild("local");
  ASSERT_NE(local, nullptr);
  local->Example = "davezuz local";
  ASSERT_TRUE(t.Run({"local", "--help"}));
  EXPECT_EQ(t.out,
            "short help of local\n"
            "\n"
            "Usage:\n"
            "  davezuz local [flags]\n"
            "\n"
            "Aliases:\n"
            "  local, localhost\n"
            "\n"
            "Examples:\n"
            "  davezuz local\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for local\n"
            "\n"
            "Global Flags:\n"
            "  -q, --quiet           suppress all human output\n"
            "  -f, --format string   format (default \"human\")\n");
}

// A subcommand naming an undefined group makes Execute fail even for the unrelated word "config",
// and nothing runs.
TEST(Execute, RefusesAGroupThatTheParentLacks) {
  Tree t;
  auto stray = std::make_unique<Command>();
  stray->Use = "stray";
  stray->GroupID = "nowhere";
  t.root.AddCommand(std::move(stray));
  auto st = t.Run({"config"});
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Text(), "group id \"nowhere\" is not defined for subcommand \"davezuz stray\"");
  EXPECT_TRUE(t.runs.empty());
}

// Values reflect the last Execute: the persistent "-q" is read through config. An undefined name
// fails with its own text, and asking for the wrong kind also fails.
TEST(Command, GivesOptionValuesByKind) {
  Tree t;
  ASSERT_TRUE(t.Run({"config", "-q"}));
  Command& config = *t.root.FindChild("config");
  EXPECT_EQ(config.GetBool("quiet").value(), true);
  EXPECT_EQ(config.GetString("format").value(), "human");
  EXPECT_EQ(config.GetString("nothing").error().Text(), "flag accessed but not defined: nothing");
  EXPECT_FALSE(config.GetString("quiet"));
  EXPECT_FALSE(config.GetInt("format"));
}

}  // namespace
}  // namespace dz::cli
