/*
 * Checks how the program keeps its YAML configuration file: how the server, language and sign-in
 * state are stored per context, and the permissions it writes with. Also covered are masking in
 * the config command, how reset, unreadable or unusual files and leftover temporary files are
 * handled, and what happens when commands run at the same time. Most tests either prepare a file
 * with WriteConfig and then run commands, or run commands and inspect the result with LoadConfig.
 * The concurrency tests share one Sandbox between threads, and each thread starts its own child
 * processes.
 */
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <sys/stat.h>

#include <fstream>
#include <set>
#include <thread>

#include "harness.h"
#include "platform_process.h"

namespace dz::e2e {
namespace {

namespace fs = std::filesystem;

// The configuration file as a YAML tree.
YAML::Node LoadConfig(const Sandbox& s) {
  const auto text = s.ReadConfigFile();
  // value_or("") turns a missing file into an empty tree after recording the failure, so later
  // lookups in the test fail cleanly instead of throwing on an empty optional.
  EXPECT_TRUE(text.has_value()) << "no configuration file";
  return YAML::Load(text.value_or(""));
}

// Writes `text` as the configuration file (folder 0700, file 0600).
void WriteConfig(const Sandbox& s, const std::string& text) {
  // The folder and file get the same modes the program itself writes, so a test does not fail
  // merely because its hand-written file has looser permissions.
  fs::create_directories(s.ConfigDir());
  fs::permissions(s.ConfigDir(), fs::perms::owner_all);
  std::ofstream(s.ConfigFile()) << text;
  fs::permissions(s.ConfigFile(), fs::perms::owner_read | fs::perms::owner_write);
}

// A configuration whose current context holds a key pair, a session and an unknown key.
constexpr const char* kSignedIn =
    "context: ahpk\n"
    "contexts:\n"
    "    ahpk:\n"
    "        url: http://localhost:8080\n"
    "        auth:\n"
    "            accountname: admin\n"
    "            privatekey: MHcCAQEEIPRIVATE\n"
    "            publickey: MFkwEwYHPUBLIC\n"
    "        session:\n"
    "            id: session-secret\n"
    "device:\n"
    "    id: ab12\n"
    "    name: testhost\n"
    "    type: ctl\n"
    "language: en\n"
    "extra:\n"
    "    kept: 42\n";

TEST(ConfigStore, UrlOptionSwitchesTheContextAndWritesThePrivateFile) {
  Sandbox s;
  const RunResult r = s.Run({"--url", "http://localhost:8080", "uuid"});
  ASSERT_EQ(r.status, 0) << r.err;
  const YAML::Node config = LoadConfig(s);
  EXPECT_EQ(config["context"].as<std::string>(), "ahpk");
  EXPECT_EQ(config["contexts"]["ahpk"]["url"].as<std::string>(), "http://localhost:8080");
  // Two contexts: the one holding the default server, plus the one the url option added.
  EXPECT_EQ(config["contexts"].size(), 2u) << "the default context stays";
  EXPECT_EQ(config["device"]["type"].as<std::string>(), "ctl");
  // The generated device identifier is expected to be 4 characters long.
  EXPECT_EQ(config["device"]["id"].as<std::string>().size(), 4u);
  EXPECT_EQ(config["language"].as<std::string>(), "en");
  EXPECT_EQ(PermissionBits(s.ConfigFile()), 0600u);
  EXPECT_EQ(PermissionBits(s.ConfigDir()), 0700u);
  // The context name is written as a quoted string, and nested keys are indented by four spaces.
  EXPECT_TRUE(s.ReadConfigFile()->starts_with("context: \"ahpk\"\ncontexts:\n    ")) << *s.ReadConfigFile();

  EXPECT_EQ(s.Run({"server"}).out, "http://localhost:8080\n");
}

TEST(ConfigStore, ServerCommands) {
  Sandbox s;
  EXPECT_EQ(s.Run({"server"}).out, "https://app.orvu.de\n");
  // Each shortcut prints its own confirmation text. The server command accepts any text without
  // checking that it is a URL.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"local"}, "Server URL set to http://localhost:8080.\n"},
      {{"localhost"}, "Server URL set to http://localhost:8080.\n"},
      {{"lab"}, "Server URL set to https://lab.orvu.de\n"},
      {{"demo"}, "Server URL set to https://demo.orvu.de.\n"},
      {{"stable"}, "Server URL set to https://portal.orvu.de.\n"},
      {{"beta"}, "Server URL set to https://app.orvu.de.\n"},
      {{"server", "not even a url"}, "Server set to not even a url\n"},
  };
  for (const auto& [args, message] : cases) {
    const RunResult r = s.Run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, message);
  }
  EXPECT_EQ(s.Run({"server"}).out, "not even a url\n");
  // The app command brings the server back to the default URL.
  EXPECT_EQ(s.Run({"app"}).status, 0);
  EXPECT_EQ(s.Run({"server"}).out, "https://app.orvu.de\n");

  s.Run({"local"});
  // The local shortcut uses the same context name as kSignedIn, which is why switching back to it
  // finds the stored session again.
  EXPECT_EQ(LoadConfig(s)["context"].as<std::string>(), "ahpk");
}

TEST(ConfigStore, EachServerKeepsItsOwnSignInState) {
  Sandbox s;
  WriteConfig(s, kSignedIn);
  // The session id is printed without a line break.
  EXPECT_EQ(s.Run({"bearer"}).out, "session-secret");
  s.Run({"server", "http://localhost:8080/"});
  EXPECT_EQ(s.Run({"bearer"}).out, "") << "a trailing slash names another context";
  s.Run({"local"});
  EXPECT_EQ(s.Run({"bearer"}).out, "session-secret") << "switching back keeps the session";
  const YAML::Node config = LoadConfig(s);
  EXPECT_EQ(config["extra"]["kept"].as<int>(), 42) << "unknown keys survive a write";
  EXPECT_EQ(config["device"]["id"].as<std::string>(), "ab12");
}

TEST(ConfigStore, BearerWithoutSessionPrintsNothing) {
  Sandbox s;
  const RunResult r = s.Run({"bearer"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST(ConfigStore, ConfigMasksThePrivateKeyAndTheSession) {
  Sandbox s;
  WriteConfig(s, kSignedIn);
  const RunResult r = s.Run({"config"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(r.out.starts_with("Config: " + s.ConfigFile().string() + "\n")) << r.out;
  EXPECT_EQ(r.out.find("MHcCAQEEIPRIVATE"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("session-secret"), std::string::npos) << r.out;
  // Skips the "Config: <path>" header line and parses the rest of the output as YAML.
  const YAML::Node shown = YAML::Load(r.out.substr(r.out.find('\n') + 1));
  const YAML::Node context = shown["contexts"]["ahpk"];
  EXPECT_EQ(context["auth"]["privatekey"].as<std::string>(), "********");
  EXPECT_EQ(context["session"]["id"].as<std::string>(), "********");
  // Only the private key and the session id are masked; the public key is shown as it is.
  EXPECT_EQ(context["auth"]["publickey"].as<std::string>(), "MFkwEwYHPUBLIC");
  EXPECT_EQ(shown["device"]["name"].as<std::string>(), "testhost");
}

TEST(ConfigStore, ConfigOnAFreshInstallationShowsTheDefaults) {
  Sandbox s;
  const RunResult first = s.Run({"config"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_TRUE(first.out.starts_with("Config: " + s.ConfigFile().string() + "\n"));
  const YAML::Node shown = YAML::Load(first.out.substr(first.out.find('\n') + 1));
  EXPECT_EQ(shown["language"].as<std::string>(), "en");
  EXPECT_EQ(shown["device"]["type"].as<std::string>(), "ctl");
  const std::string context = shown["context"].as<std::string>();
  EXPECT_EQ(shown["contexts"][context]["url"].as<std::string>(), "https://app.orvu.de");
  EXPECT_FALSE(s.ReadConfigFile()) << "config writes nothing";

  // Without a file the device identifier is made anew per run; the first write fixes it.
  std::set<std::string> ids;
  // With no file, every run makes a new identifier, so three runs are expected to give at least
  // two different values.
  for (int i = 0; i < 3; ++i) {
    const RunResult r = s.Run({"config"});
    ids.insert(YAML::Load(r.out.substr(r.out.find('\n') + 1))["device"]["id"].as<std::string>());
  }
  EXPECT_GT(ids.size(), 1u);
  // The local shortcut writes the file, which stores the identifier; later config runs must show
  // that same value.
  s.Run({"local"});
  const std::string fixed = LoadConfig(s)["device"]["id"].as<std::string>();
  for (int i = 0; i < 2; ++i) {
    const RunResult r = s.Run({"config"});
    EXPECT_EQ(YAML::Load(r.out.substr(r.out.find('\n') + 1))["device"]["id"].as<std::string>(), fixed);
  }
}

TEST(ConfigStore, ResetRemovesTheFolder) {
  Sandbox s;
  ASSERT_EQ(s.Run({"local"}).status, 0);
  // An extra file in the folder shows that reset removes the whole folder, not only config.yaml.
  std::ofstream(s.ConfigDir() / "ahpk.partner.cache") << "cached";
  const RunResult r = s.Run({"reset"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  // The reset message goes to standard error, not standard output.
  EXPECT_EQ(r.err, "Configuration reset, '" + s.ConfigDir().string() + "' deleted\n");
  EXPECT_FALSE(fs::exists(s.ConfigDir()));
  EXPECT_EQ(s.Run({"server"}).out, "https://app.orvu.de\n");
}

TEST(ConfigStore, AnUnparsableFileIsKeptBeforeTheFirstWrite) {
  Sandbox s;
  WriteConfig(s, "context: [unclosed\n  : broken");
  const RunResult read = s.Run({"server"});
  EXPECT_EQ(read.status, 0);
  EXPECT_EQ(read.out, "https://app.orvu.de\n") << "an unparsable file contributes nothing";
  // Before any write, the broken text must still be there byte for byte.
  EXPECT_EQ(s.ReadConfigFile(), "context: [unclosed\n  : broken") << "reading changes nothing";

  const RunResult write = s.Run({"local"});
  EXPECT_EQ(write.status, 0);
  EXPECT_NE(write.err.find("could not be read; kept as"), std::string::npos) << write.err;
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(s.ConfigDir())) {
    // The broken file is kept under a name starting with config.yaml.corrupt- and then a suffix,
    // so it is matched by that prefix.
    if (entry.path().filename().string().starts_with("config.yaml.corrupt-")) kept.push_back(entry.path());
  }
  ASSERT_EQ(kept.size(), 1u);
  // The kept copy has the same private mode as the configuration file, since it may hold keys.
  EXPECT_EQ(PermissionBits(kept[0]), 0600u);
  std::ifstream in(kept[0]);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "context: [unclosed\n  : broken");
  EXPECT_EQ(LoadConfig(s)["context"].as<std::string>(), "ahpk");
  EXPECT_EQ(s.Run({"server"}).err, "") << "no warning once the file is sound";
}

// Configuration files made to hurt the reader: a plain number of 40,000 digits, and 342 bytes
// of aliases that stand for 387 million texts. Neither may stop a command.
TEST(ConfigStore, HostileFilesStopNoCommand) {
  for (const char* fixture : {"long_number.yaml", "alias_bomb.yaml"}) {
    Sandbox s;
    // DZ_FIXTURES is supplied by the build. The file is read in binary mode so its bytes reach the
    // sandbox unchanged.
    std::ifstream in(fs::path(DZ_FIXTURES) / "config" / fixture, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    // An ifstream that fails to open gives an empty string, so this size check shows the fixture
    // was actually loaded.
    ASSERT_GT(text.size(), 300u) << fixture;
    WriteConfig(s, text);
    const RunResult r = s.Run({"uuid"});
    EXPECT_EQ(r.status, 0) << fixture << ": " << r.err;
    EXPECT_TRUE(IsUuidLine(r.out)) << fixture << ": " << r.out;
  }
}

// Commands running at the same time each change only what they set: switching servers in one
// loop and the language in another loses no server context and no language.
TEST(ConfigStore, ConcurrentCommandsLoseNoUpdate) {
  Sandbox s;
  ASSERT_EQ(s.Run({"local"}).status, 0);
  constexpr int kRounds = 12;
  std::thread servers([&] {
    // Each round sets a new URL. A lost update would show up as a URL missing from the contexts at
    // the end.
    for (int i = 0; i < kRounds; ++i) EXPECT_EQ(s.Run({"server", "http://host-" + std::to_string(i)}).status, 0);
  });
  std::thread languages([&] {
    for (int i = 0; i < kRounds; ++i) EXPECT_EQ(s.Run({"language", i % 2 == 0 ? "de" : "nl"}).status, 0);
  });
  servers.join();
  languages.join();
  const YAML::Node config = LoadConfig(s);
  // The last language round has i = 11, which is odd, so the final language is "nl".
  EXPECT_EQ(config["language"].as<std::string>(), "nl");
  for (int i = 0; i < kRounds; ++i) {
    const std::string url = "http://host-" + std::to_string(i);
    bool found = false;
    // Context names are chosen by the program, so each URL is searched for across all contexts
    // rather than looked up by name.
    for (const auto& context : config["contexts"]) found = found || context.second["url"].as<std::string>() == url;
    EXPECT_TRUE(found) << url;
  }
  // The context made by the first local run must keep its URL through all the switches.
  EXPECT_EQ(config["contexts"]["ahpk"]["url"].as<std::string>(), "http://localhost:8080");
}

// A registration (its token can be used once) racing a loop of language changes keeps both: the keys, the registration
// and the names, and the language last set; a login afterwards works.
TEST(ConfigStore, ARegistrationRacingOtherCommandsIsKept) {
  PlatformProcess platform;
  Sandbox s;
  // Points the sandbox at the test platform started above, so registering and logging in reach it.
  ASSERT_EQ(s.Run({"server", platform.Url()}).status, 0);
  std::thread languages([&] {
    // The last of these 16 rounds has i = 15, which is odd, so "en" must be the final language.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(s.Run({"language", i % 2 == 0 ? "de" : "en"}).status, 0);
  });
  const RunResult registration = s.Run({"register", "demo-token"});
  EXPECT_EQ(registration.status, 0) << registration.out << registration.err;
  languages.join();
  const YAML::Node config = LoadConfig(s);
  // The auth block is read from whichever context is current after the race.
  const YAML::Node auth = config["contexts"][config["context"].as<std::string>()]["auth"];
  // as<std::string>("") turns a missing key into an empty string, so a lost field fails the size
  // check instead of throwing.
  EXPECT_EQ(auth["registrationid"].as<std::string>("").size(), 36u);
  EXPECT_EQ(auth["publickey"].as<std::string>("").size(), 124u);
  EXPECT_EQ(auth["accountname"].as<std::string>(""), "demo");
  EXPECT_EQ(config["language"].as<std::string>(), "en");
  const RunResult login = s.Run({"login"});
  // A working login shows the stored keys belong together and were not mixed with another write.
  EXPECT_EQ(login.status, 0) << login.out << login.err;
}

// A FIFO or a folder in place of the file: every command still starts (with a warning) and a
// change is refused with a clear error, leaving the thing in place untouched.
TEST(ConfigStore, AnythingButARegularFileIsRefused) {
  for (const std::string kind : {"fifo", "folder"}) {
    Sandbox s;
    fs::create_directories(s.ConfigDir());
    if (kind == "fifo") {
      // Fails the test early if the FIFO cannot be made, since the rest of the loop relies on it.
      ASSERT_EQ(::mkfifo(s.ConfigFile().c_str(), 0600), 0);
    } else {
      fs::create_directories(s.ConfigFile());
    }
    const RunResult read = s.Run({"uuid"});
    EXPECT_EQ(read.status, 0) << kind << ": " << read.err;
    EXPECT_TRUE(IsUuidLine(read.out)) << kind;
    EXPECT_NE(read.err.find("cannot be used (not a regular file); the defaults apply"), std::string::npos)
        << kind << ": " << read.err;

    const RunResult write = s.Run({"local"});
    // Refusing the change gives status 1, and the message goes to standard output.
    EXPECT_EQ(write.status, 1) << kind;
    EXPECT_EQ(write.out,
              "configuration file " + s.ConfigFile().string() + " is not a regular file; it is left as it is\n")
        << kind;
    struct stat st {};
    ASSERT_EQ(::stat(s.ConfigFile().c_str(), &st), 0);
    // stat confirms that the FIFO or the folder is still in place, unchanged in kind.
    EXPECT_EQ(kind == "fifo" ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode), true) << kind;
  }
}

// What a hand-edited file holds comes back the same after a command rewrote it: a key longer
// than 1024 characters and a value that is not valid UTF-8.
TEST(ConfigStore, ARewriteReadsTheSame) {
  Sandbox s;
  const std::string longKey(1500, 'k');
  // The "? " explicit-key form is used because YAML limits an implicit key to 1024 characters.
  // "\xe9" on its own is not valid UTF-8.
  WriteConfig(s, "extra:\n    ? " + longKey + "\n    : long\n    latin1: \"caf\xe9\"\n");
  const RunResult first = s.Run({"local"});
  ASSERT_EQ(first.status, 0);
  EXPECT_EQ(first.err, "") << "the hand-edited file reads";
  // The second run reads the file the first run wrote, so this checks that the written form can be
  // read back too.
  EXPECT_EQ(s.Run({"local"}).err, "") << "and so does the rewritten one";
  const RunResult shown = s.Run({"config"});
  EXPECT_EQ(shown.err, "");
  const std::string text = *s.ReadConfigFile();
  EXPECT_NE(text.find(longKey), std::string::npos);
  // The raw byte must survive the rewrite rather than be replaced or escaped differently.
  EXPECT_NE(text.find("caf\xe9\""), std::string::npos) << "the byte stays as it was";
}

// A write that a killed process left behind holds the private key: the next write removes it.
TEST(ConfigStore, LeftoversOfAKilledWriteAreRemoved) {
  Sandbox s;
  WriteConfig(s, kSignedIn);
  // A leftover file named like a temporary write of config.yaml, holding the same key material.
  std::ofstream(s.ConfigDir() / "config.yaml.tmp-Xy12Zw") << kSignedIn;
  ASSERT_EQ(s.Run({"language", "de"}).status, 0);
  EXPECT_FALSE(fs::exists(s.ConfigDir() / "config.yaml.tmp-Xy12Zw"));
}

TEST(ConfigStore, LanguageCommand) {
  Sandbox s;
  const RunResult unsupported = s.Run({"language", "xx"});
  EXPECT_EQ(unsupported.status, 1);
  // A rejected code writes no file, and the message lists every code that is accepted.
  EXPECT_EQ(unsupported.out, "Unsupported language 'xx'. Supported languages: [en de nl ru fr sy dk it es]\n");
  EXPECT_FALSE(s.ReadConfigFile());
  EXPECT_EQ(s.Run({"language", "DE"}).status, 1) << "codes are compared exactly";

  const RunResult german = s.Run({"language", "de"});
  EXPECT_EQ(german.status, 0);
  EXPECT_EQ(german.out, "Standardsprache auf de gesetzt\n");
  EXPECT_EQ(LoadConfig(s)["language"].as<std::string>(), "de");
  // The stored language changes the output of later runs even with no option given.
  EXPECT_TRUE(s.Run({}).out.starts_with("Mit davezuz verwalten")) << "later runs speak German";
  EXPECT_TRUE(s.Run({"--language", "en"}).out.starts_with("Mit davezuz verwalten"))
      << "the configured language beats --language";
}

}  // namespace
}  // namespace dz::e2e
