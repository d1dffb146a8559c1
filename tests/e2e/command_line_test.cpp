/*
 * Runs the built program through the sandbox and checks what its command line does before any
 * command logic runs: help text and its translation, usage errors, the global quiet, dry, url and
 * language options, and the check for a configuration folder. Each test starts from a fresh
 * Sandbox, so no configuration written by one run reaches another test. Several tests also check
 * that the configuration file is still absent afterwards, because help and usage errors must not
 * write anything. The SignedIn tests additionally run the program through a shell to give it a
 * standard input that cannot be read.
 */
#include <gtest/gtest.h>

#include "signed_in.h"

namespace dz::e2e {
namespace {

// Position of `needle` in `text`, failing the test when it is missing.
std::size_t Find(const std::string& text, const std::string& needle) {
  // Only records a failure and does not stop the test, so callers still get npos back and later
  // checks keep running.
  const std::size_t at = text.find(needle);
  EXPECT_NE(at, std::string::npos) << "missing: " << needle << "\nin:\n" << text;
  return at;
}

TEST(CommandLine, RootAlonePrintsHelpWithTheSixGroupsInOrder) {
  Sandbox s;
  const RunResult r = s.Run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out.starts_with("davezuz allows IT administrators to manage the .orvu platform")) << r.out;
  // Each group title must appear after the one before it, so this tracks the position of the title
  // found last.
  std::size_t last = 0;
  for (const char* title :
       {"\nLegacy Formats\n", "\nServer Access:\n", "\nServer Administration:\n", "\nData Transfer Objects:\n",
        "\nData Model Objects:\n", "\nReference Data:\n", "\nAdditional Commands:\n"}) {
    const std::size_t at = Find(r.out, title);
    EXPECT_GT(at, last) << title;
    last = at;
  }
  Find(r.out, "  bearer ");
  Find(r.out, "  server ");
  Find(r.out, "  uuid ");
  Find(r.out, "  -u, --url string");
  // These server shortcut commands are hidden, so the root help must not list them.
  for (const char* hidden : {"  prod ", "  app ", "  demo ", "  lab ", "  local "}) {
    EXPECT_EQ(r.out.find(hidden), std::string::npos) << hidden;
  }
  EXPECT_FALSE(s.ReadConfigFile()) << "help writes no configuration";
}

TEST(CommandLine, LanguageOptionTranslatesTheHelp) {
  Sandbox s;
  const RunResult r = s.Run({"--language", "de"});
  EXPECT_EQ(r.status, 0);
  // The translated help is checked by its opening sentence and the first two group titles only.
  EXPECT_TRUE(r.out.starts_with("Mit davezuz verwalten IT-Administratoren")) << r.out;
  Find(r.out, "\nAltformate\n");
  Find(r.out, "\nServerzugang:\n");
}

TEST(CommandLine, HelpByOptionAndByCommand) {
  Sandbox s;
  const RunResult byOption = s.Run({"server", "--help"});
  EXPECT_EQ(byOption.status, 0);
  EXPECT_TRUE(byOption.out.starts_with("Without an argument this command shows the URL")) << byOption.out;
  Find(byOption.out, "Usage:\n  davezuz server [new server url] [flags]\n");
  Find(byOption.out, "Examples:\n  davezuz server https://app.orvu.de\n");

  // The help command is an ordinary command: the pre-run step runs first.
  const RunResult byCommand = s.Run({"help", "server", "--dry"});
  EXPECT_EQ(byCommand.status, 0);
  // The dry flag is still parsed when it is given to the help command, so the banner comes before
  // the help text.
  EXPECT_TRUE(byCommand.out.starts_with("DRY RUN\nWithout an argument")) << byCommand.out;

  // A hidden command still answers -h, and its help lists the alias.
  const RunResult hidden = s.Run({"local", "-h"});
  Find(hidden.out, "Aliases:\n  local, localhost\n");
}

TEST(CommandLine, UsageErrorsPrintErrorAndUsageAndEndWithStatusOne) {
  // Each case pairs the arguments with the expected start of standard error. The usage text that
  // follows is only checked for its heading.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"PARTNER", "list"}, "Error: unknown command \"PARTNER\" for \"davezuz\"\n"},
      {{"language"}, "Error: accepts 1 arg(s), received 0\n"},
      {{"language", "de", "en"}, "Error: accepts 1 arg(s), received 2\n"},
      {{"server", "a", "b"}, "Error: accepts at most 1 arg(s), received 2\n"},
      {{"uuid", "--bogus"}, "Error: unknown flag: --bogus\n"},
      {{"--language=de", "uuid"}, "Error: unknown flag: --language\n"},
      {{"server", "--url"}, "Error: flag needs an argument: --url\n"},
      // A misspelt subcommand must not run the resource command (its whole export) as a success.
      {{"partner", "delte", "3a2f"},
       "Error: unknown command \"delte\" for \"davezuz partner\"\n\nDid you mean this?\n\tdelete\n\n"},
      {{"partner", "lst"}, "Error: unknown command \"lst\" for \"davezuz partner\"\n\nDid you mean this?\n\tlist\n\n"},
      {{"p", "xyz", "--format", "json"}, "Error: unknown command \"xyz\" for \"davezuz partner\"\n"},
  };
  for (const auto& [args, first] : cases) {
    // A fresh sandbox for each case, so the missing configuration file shows that this one failing
    // run wrote nothing.
    Sandbox s;
    const RunResult r = s.Run(args);
    EXPECT_EQ(r.status, 1) << first;
    EXPECT_EQ(r.out, "") << first;
    EXPECT_TRUE(r.err.starts_with(first)) << r.err;
    Find(r.err, "\nUsage:\n");
    EXPECT_FALSE(s.ReadConfigFile()) << first;
  }
}

TEST(CommandLine, QuietAndDryOptionsReachTheCommand) {
  Sandbox s;
  // The global options come before the command, yet the command still sees them.
  const RunResult quiet = s.Run({"-q", "--format", "json", "uuid"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_TRUE(IsUuidLine(quiet.out)) << quiet.out;

  // Combined short flags after the command: -d for dry and -q for quiet.
  const RunResult dry = s.Run({"uuid", "-dq"});
  EXPECT_EQ(dry.status, 0);
  ASSERT_TRUE(dry.out.starts_with("DRY RUN\n")) << dry.out;
  // substr(8) skips "DRY RUN\n", which is 8 characters, leaving the UUID line.
  EXPECT_TRUE(IsUuidLine(dry.out.substr(8))) << dry.out;
}

TEST(CommandLine, UrlWithoutCommandSwitchesNothing) {
  Sandbox s;
  const RunResult r = s.Run({"--url", "http://localhost:8080"});
  EXPECT_EQ(r.status, 0);
  Find(r.out, "Usage:\n");
  EXPECT_FALSE(s.ReadConfigFile());
  // The earlier --url run must not have changed the server, so the default is still reported.
  EXPECT_EQ(s.Run({"server"}).out, "https://app.orvu.de\n");
}

TEST(CommandLine, NoConfigurationFolderStopsBeforeAnyCommand) {
  Sandbox s;
  // The environment map is passed to the child as it is, so removing both keys means the child
  // sees neither variable.
  s.Env().erase("HOME");
  s.Env().erase("XDG_CONFIG_HOME");
  const RunResult r = s.Run({"uuid"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "neither $XDG_CONFIG_HOME nor $HOME are defined\n");
}

TEST(CommandLine, UuidPrintsAFreshRandomUuidEachRun) {
  Sandbox s;
  const RunResult a = s.Run({"uuid"});
  const RunResult b = s.Run({"uuid"});
  EXPECT_EQ(a.status, 0);
  // 37 is the 36 characters of a UUID plus the line break.
  EXPECT_EQ(a.out.size(), 37u);
  EXPECT_NE(a.out, b.out);
}

// A standard input that cannot be read (closed, or a folder) is an error, not an empty input:
// nothing is sent and the status says the command failed.
TEST_F(SignedIn, AnUnreadableStandardInputSendsNothing) {
  struct Case {
    std::vector<std::string> words;
    std::string expected;
  };
  const Case cases[] = {
      {{"sync"}, "Error reading input: read /dev/stdin: "},
      {{"task", "sync"}, "Error reading input: read /dev/stdin: "},
      {{"partner", "create"}, "Error reading: error reading stdin: read /dev/stdin: "},
      {{"partner", "import"}, "Error reading: error reading stdin: read /dev/stdin: "},
      {{"partner", "update"}, "Error reading: error reading stdin: read /dev/stdin: "},
  };
  // The first redirect closes descriptor 0. The second opens the home folder as input. The third
  // opens /dev/null for writing only, so reading from it fails.
  const std::pair<std::string, std::string> inputs[] = {
      {"<&-", "Bad file descriptor\n"},
      {"< \"$HOME\"", "Is a directory\n"},
      {"0>/dev/null", "read error\n"},
  };
  for (const auto& tc : cases) {
    for (const auto& [redirect, reason] : inputs) {
      // "$0" is the binary path, passed below as the argument after the script, so exec replaces
      // the shell with the program and the redirect applies to it.
      std::string script = "exec \"$0\"";
      for (const auto& word : tc.words) script += " " + word;
      script += " " + redirect;
      const RunResult r = RunProcess("/bin/sh", {"-c", script, DavezuzBinary().string()}, s.Env());
      EXPECT_EQ(r.status, 1) << script << "\n" << r.out << r.err;
      // The error text goes to standard output, and its last part is the reason the system gave
      // for the failed read.
      EXPECT_EQ(r.out, tc.expected + reason) << script;
    }
  }
  EXPECT_TRUE(Targets().empty());
}

TEST_F(SignedIn, TheResourceCommandAloneStillPrintsTheExport) {
  platform.Seed({{"group", "api"}, {"resource", "partner"}, {"count", 2}});
  const RunResult r = Ok({"partner", "--format", "json"});
  // The export is a JSON array holding one element per seeded record.
  EXPECT_EQ(nlohmann::json::parse(r.out).size(), 2u) << r.out;
}

}  // namespace
}  // namespace dz::e2e
