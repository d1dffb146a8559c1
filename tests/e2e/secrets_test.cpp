/*
 * End-to-end tests that run the command-line tool in a sandbox against a local platform process
 * and check what it prints and what it writes. A password in the server URL must show as xxxxx in
 * every message, on success and failure, while the configuration file keeps the real URL. Control
 * sequences and bidirectional marks sent by the server are escaped in debug lines and console
 * tables but left as they are in JSON. A read-only configuration folder makes a write fail before
 * anything is sent, with the mode and contents unchanged. A symlinked configuration file is
 * written through to its target.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "signed_in.h"

namespace dz::e2e {
namespace {

namespace fs = std::filesystem;

// Every output is searched for this text, so it must not occur in any expected message.
constexpr std::string_view kPassword = "s3cr3t-pw";

// The platform's URL with a user and a password in it.
std::string WithPassword(const std::string& url, std::string_view password = kPassword) {
  return "http://bob:" + std::string(password) + "@" + url.substr(std::string_view("http://").size());
}

// `text` without the colour sequences of the log lines' tags.
std::string WithoutTagColours(std::string text) {
  // Only these exact sequences are removed, so any escape byte left afterwards came from the
  // message and not from the tag.
  for (const std::string_view colour : {"\x1b[90m", "\x1b[32m", "\x1b[33m", "\x1b[31m", "\x1b[0m"}) {
    // Each search restarts at the front, so every occurrence is erased.
    for (std::size_t at; (at = text.find(colour)) != std::string::npos;) text.erase(at, colour.size());
  }
  return text;
}

TEST(Secrets, AUrlsPasswordIsShownAsXInEveryMessageAndStoredAsItIs) {
  PlatformProcess platform;
  Sandbox s;
  const std::string url = WithPassword(platform.Url());
  const std::string shown = WithPassword(platform.Url(), "xxxxx");
  // An empty `out` means the output is not compared, only searched for the password.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {{"--url", url, "health"}, 0, "Server at " + shown + " is online\n"},
      {{"--debug", "health"}, 0, "Server at " + shown + " is online\n"},
      {{"server"}, 0, shown + "\n"},
      {{"server", url + "/"}, 0, "Server set to " + shown + "/\n"},
      {{"server", "bob:" + std::string(kPassword) + "@example.org"}, 0, "Server set to bob:xxxxx@example.org\n"},
      {{"--url", url, "config"}, 0, ""},
  };
  // All cases share one sandbox, so each runs with the configuration the earlier ones left.
  for (const auto& tc : cases) {
    const RunResult r = s.Run(tc.args);
    EXPECT_EQ(r.status, tc.status) << testing::PrintToString(tc.args) << r.err;
    if (!tc.out.empty()) {
      EXPECT_EQ(r.out, tc.out) << testing::PrintToString(tc.args);
    }
    EXPECT_EQ(r.out.find(kPassword), std::string::npos) << testing::PrintToString(tc.args) << r.out;
    EXPECT_EQ(r.err.find(kPassword), std::string::npos) << testing::PrintToString(tc.args) << r.err;
  }
  const RunResult config = s.Run({"config"});
  EXPECT_NE(config.out.find("url: " + shown + "\n"), std::string::npos) << config.out;
  const std::string file = s.ReadConfigFile().value_or("");
  // Masking applies to printed text only; the file must keep the unmasked URL, quoted.
  EXPECT_NE(file.find("url: \"" + url + "\""), std::string::npos) << "the file keeps the real URL:\n" << file;

  // With the platform down, the failure paths, including --trace output, must mask the password
  // too.
  platform.Stop();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"health"}, {"--debug", "health"}, {"--trace", "partner", "list"}}) {
    const RunResult r = s.Run(args);
    EXPECT_EQ(r.status, 1) << testing::PrintToString(args);
    // Only `health` has a fixed offline message; `partner list` output is only searched for the
    // password.
    if (args.back() == "health") {
      EXPECT_EQ(r.out, "Server at " + shown + " is offline\n");
    }
    EXPECT_EQ(r.out.find(kPassword), std::string::npos) << testing::PrintToString(args) << r.out;
    EXPECT_EQ(r.err.find(kPassword), std::string::npos) << testing::PrintToString(args) << r.err;
  }
}

TEST_F(SignedIn, DebugLinesEscapeTheControlSequencesOfAServersMessage) {
  // The JSON escapes decode to ESC, BEL and U+009B, which reach the tool as raw characters.
  platform.AddFault({{"path", "/api/partner/list"},
                     {"status", 500},
                     {"body", "{\"error\":\"\\u001b]0;pwned\\u0007\\u001b[2Jgone \\u009b31m\"}"}});
  const RunResult r = s.Run({"--debug", "partner", "list"});
  EXPECT_EQ(r.status, 1);
  const std::string escaped = "\\x1b]0;pwned\\x07\\x1b[2Jgone \\u009b31m";
  EXPECT_NE(r.out.find(escaped), std::string::npos) << r.out;
  // The tool's own colouring of the tag must survive, so only the message text is escaped.
  EXPECT_NE(r.err.find("DEBUG   \x1b[0m [APP] "), std::string::npos) << "the tag keeps its colours:\n" << r.err;
  EXPECT_NE(r.err.find(escaped), std::string::npos) << r.err;
  const std::string bare = WithoutTagColours(r.err);
  EXPECT_EQ(bare.find_first_of("\x1b\x07"), std::string::npos) << bare;
  // "\xc2\x9b" is the UTF-8 encoding of U+009B, so this checks that no raw U+009B is left.
  EXPECT_EQ(bare.find("\xc2\x9b"), std::string::npos) << bare;
}

TEST_F(SignedIn, ConsoleFormsEscapeBidirectionalControlsInRecords) {
  // U+202E reverses the text that follows it, and U+202C ends the reversal.
  const std::string name = "Bob \u202egpj.exe\u202c";
  platform.AddFault({{"path", "/api/partner/list"},
                     {"status", 200},
                     {"body", "[{\"id\":\"5d0c1c4e-1b1f-4f43-9b7a-5d6a4b3c2d1e\",\"lastName\":\"" + name + "\"}]"}});
  const RunResult wide = s.Run({"partner", "list", "-f", "wide"});
  EXPECT_EQ(wide.status, 0) << wide.err;
  EXPECT_NE(wide.out.find("Bob \\u202egpj.exe\\u202c"), std::string::npos) << wide.out;
  EXPECT_EQ(wide.out.find("\u202e"), std::string::npos) << wide.out;
  platform.AddFault({{"path", "/api/partner/list"},
                     {"status", 200},
                     {"body", "[{\"id\":\"5d0c1c4e-1b1f-4f43-9b7a-5d6a4b3c2d1e\",\"lastName\":\"" + name + "\"}]"}});
  const RunResult json = s.Run({"partner", "list", "-f", "json"});
  EXPECT_EQ(json.status, 0) << json.err;
  // JSON output keeps the record's characters unescaped.
  EXPECT_NE(json.out.find(name), std::string::npos) << "json keeps the text as it is: " << json.out;
}

TEST_F(SignedIn, RegisteringIntoAReadOnlyFolderSendsNoToken) {
  // Mode 0500 lets the owner list and read the folder but not create files in it.
  fs::permissions(s.ConfigDir(), fs::perms::owner_read | fs::perms::owner_exec);
  const std::string before = s.ReadConfigFile().value_or("");
  const RunResult r = s.Run({"register", "demo-token"});
  // Restored right after the run, so later reads and removal of the sandbox work whatever the
  // checks find.
  fs::permissions(s.ConfigDir(), fs::perms::owner_all);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "storing the registration: configuration file " + s.ConfigFile().string() +
                       " not written: the folder " + s.ConfigDir().string() +
                       " is read-only (mode 0500); it is left as it is\n");
  // The token is never sent, because the tool finds it cannot store the registration before it
  // calls the platform.
  EXPECT_TRUE(Targets().empty()) << "nothing was sent";
  EXPECT_EQ(s.ReadConfigFile().value_or(""), before);
}

TEST(ConfigFolder, AFolderMadeReadOnlyIsLeftAsItIsAndTheWriteFails) {
  Sandbox s;
  ASSERT_EQ(s.Run({"language", "de"}).status, 0);
  fs::permissions(s.ConfigDir(), fs::perms::owner_read | fs::perms::owner_exec);
  const RunResult r = s.Run({"language", "fr"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "configuration file " + s.ConfigFile().string() + " not written: the folder " +
                       s.ConfigDir().string() + " is read-only (mode 0500); it is left as it is\n");
  // The tool must not change the folder's mode to make its write succeed.
  EXPECT_EQ(PermissionBits(s.ConfigDir()), 0500u);
  fs::permissions(s.ConfigDir(), fs::perms::owner_all);
  EXPECT_NE(s.ReadConfigFile().value_or("").find("language: \"de\""), std::string::npos);
}

TEST(ConfigFolder, ALinkedConfigurationFileIsWrittenThroughToItsTarget) {
  Sandbox s;
  const fs::path target = s.Home() / "dotfiles" / "orvu.yaml";
  fs::create_directories(target.parent_path());
  // An unquoted 0123 could be read as a number and lose its leading zero.
  std::ofstream(target) << "device:\n    id: 0123\n";
  fs::create_directories(s.ConfigDir());
  fs::create_symlink(target, s.ConfigFile());
  const RunResult r = s.Run({"language", "fr"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Writing through must replace the target's contents, not the link itself.
  EXPECT_TRUE(fs::is_symlink(s.ConfigFile()));
  std::ifstream in(target);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(text.find("language: \"fr\""), std::string::npos) << text;
  EXPECT_NE(text.find("id: \"0123\""), std::string::npos) << "the text of an unquoted 0123 is kept:\n" << text;
}

}  // namespace
}  // namespace dz::e2e
