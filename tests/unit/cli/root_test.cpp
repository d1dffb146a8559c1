#include "cli/root.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "client/config.h"
#include "client/settings.h"
#include "core/startup.h"

namespace dz::cli {
namespace {

namespace fs = std::filesystem;

// A root with the global options and the pre-run step, one command below it, and a
// configuration store in a temporary folder.
class PreRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::LoadClientCatalogue();
    std::string pattern = (fs::temp_directory_path() / "dz-root-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    client::InitConfigIn(base_ / "orvu");
    client::SetFormat("human");
    client::SetQuiet(false);
    client::SetDryRun(false);
    root_.Use = "davezuz";
    AddGlobalOptions(root_);
    root_.PersistentPreRun = PreRun;
    auto cmd = std::make_unique<Command>();
    cmd->Use = "uuid";
    cmd->Run = [this](Command&, const Args&) -> core::Status {
      ran_ = true;
      return {};
    };
    root_.AddCommand(std::move(cmd));
  }
  void TearDown() override { fs::remove_all(base_); }

  // Runs the parser; gives what the pre-run step and the command wrote on standard output.
  std::string Run(const Args& args) {
    testing::internal::CaptureStdout();
    (void)root_.Execute(args, Output{[](std::string_view) {}, [](std::string_view) {}});
    return testing::internal::GetCapturedStdout();
  }

  fs::path base_;
  Command root_;
  bool ran_ = false;
};

TEST_F(PreRunTest, QuietWinsOverFormat) {
  EXPECT_EQ(Run({"-q", "--format", "json", "uuid"}), "");
  EXPECT_TRUE(ran_);
  EXPECT_EQ(client::OutputFormat(), "quiet");
  EXPECT_TRUE(client::Quiet());
  EXPECT_FALSE(client::DryRun());
}

TEST_F(PreRunTest, FormatKeepsItsCase) {
  Run({"uuid", "--format", "JSON"});
  EXPECT_EQ(client::OutputFormat(), "JSON");
  EXPECT_FALSE(client::Quiet());
}

TEST_F(PreRunTest, DryRunIsAnnouncedFirst) {
  EXPECT_EQ(Run({"--dry", "uuid"}), "DRY RUN\n");
  EXPECT_TRUE(client::DryRun());
  EXPECT_EQ(client::OutputFormat(), "human");
}

TEST_F(PreRunTest, UrlSwitchesTheServerAndWritesTheFile) {
  Run({"uuid", "-u", "http://localhost:8080"});
  EXPECT_EQ(client::GetContext(), "ahpk");
  EXPECT_EQ(client::GetServerUrl(), "http://localhost:8080");
  EXPECT_TRUE(fs::exists(base_ / "orvu" / "config.yaml"));
}

TEST_F(PreRunTest, HelpAndParseErrorsLeaveTheSettingsAlone) {
  for (const Args& args : {Args{"-q", "-d", "-u", "http://localhost:8080"}, Args{"uuid", "-q", "-d", "--help"},
                           Args{"uuid", "-q", "-d", "--bogus"}}) {
    Run(args);
    EXPECT_FALSE(ran_);
    EXPECT_FALSE(client::Quiet());
    EXPECT_FALSE(client::DryRun());
    EXPECT_EQ(client::OutputFormat(), "human");
    EXPECT_FALSE(fs::exists(base_ / "orvu" / "config.yaml"));
  }
}

TEST(PreRun, ReportsOptionsTheCommandLacks) {
  Command bare;
  bare.Use = "bare";
  client::SetQuiet(true);
  testing::internal::CaptureStdout();
  PreRun(bare, {});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "Fehler beim Parsen der URL: flag accessed but not defined: url"
            "Fehler beim Parsen der Flag: flag accessed but not defined: quiet"
            "Fehler beim Parsen der Flag: flag accessed but not defined: dry"
            "Fehler beim Parsen der Flag: flag accessed but not defined: format");
  EXPECT_FALSE(client::Quiet());
  EXPECT_EQ(client::OutputFormat(), "");
  client::SetFormat("human");
}

TEST(BuildCommandTree, AttachesTheTopLevelCommandsInOrder) {
  core::LoadClientCatalogue();
  BuildCommandTree();
  const Command& root = RootCmd();
  std::vector<std::string> words;
  for (const auto& c : root.Commands()) words.push_back(c->Name() + (c->Hidden ? "*" : ""));
  // Commands of other modules fill the gaps between these.
  const std::vector<std::string> mine = {"bearer", "config", "language", "reset",  "serve",  "prod*",
                                         "app*",   "demo*",  "lab*",     "local*", "server", "uuid"};
  std::size_t next = 0;
  for (const auto& w : words) {
    if (next < mine.size() && w == mine[next]) ++next;
  }
  EXPECT_EQ(next, mine.size()) << testing::PrintToString(words);

  std::vector<std::string> groups;
  for (const auto& g : root.Groups()) groups.push_back(g.ID);
  EXPECT_EQ(groups, (std::vector<std::string>{"legacy", "session", "admin", "dto", "model", "reference"}));
  EXPECT_EQ(root.FindChild("productive")->Name(), "prod");
  EXPECT_EQ(root.FindChild("beta")->Name(), "app");
  EXPECT_EQ(root.FindChild("localhost")->Name(), "local");
  EXPECT_EQ(root.FindChild("bearer")->GroupID, "session");
}

}  // namespace
}  // namespace dz::cli
