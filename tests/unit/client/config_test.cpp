/*
 * Unit tests for the client configuration. They cover how ConfigStore layers values set in the run
 * over values from the file over defaults, and how it writes the file privately and atomically.
 * They also cover how it recovers from unusable or foreign files, how it serializes and merges
 * concurrent writers through a folder lock, how it follows symbolic links, and the free functions
 * that act on the configuration prepared by InitConfigIn. The fixture gives each test its own
 * temporary base with a configuration folder path that does not exist yet. TearDown removes the
 * base and restores the process-wide default language, since several tests change it.
 */
#include "client/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "client/config_yaml.h"
#include "client/private_file.h"
#include "core/i18n.h"
#include "core/process_exit.h"

namespace dz::client {
namespace {

namespace fs = std::filesystem;

// A fresh temporary configuration folder (not yet created) below a temporary base.
class ConfigTest : public ::testing::Test {
 protected:
  // mkdtemp rewrites the trailing XXXXXX inside the buffer, so it needs the mutable string data.
  // Only dir_'s path is chosen here; the folder is left uncreated so tests can check what a write
  // creates and with which mode.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dz-config-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    dir_ = base_ / "orvu";
  }
  // InitConfigIn and SetLanguage change the process-wide i18n default. Without this reset a later
  // test would start in another language.
  void TearDown() override {
    fs::remove_all(base_);
    core::i18n::SetDefaultLanguage("en");
  }

  // create_directories gives the folder the umask's mode, not 0700. Tests that check 0700
  // afterwards therefore show that the write narrowed it.
  void WriteFile(const std::string& text) {
    fs::create_directories(dir_);
    std::ofstream(dir_ / "config.yaml") << text;
  }
  std::string ReadFile() const {
    std::ifstream in(dir_ / "config.yaml");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // If stat fails, st stays zeroed and this returns 0 for a missing path. The 0777 mask keeps only
  // the owner, group and other permission bits.
  static unsigned Mode(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
  }

  fs::path base_;
  fs::path dir_;
};

// Pins one known name and shows that a trailing slash or an upper-case scheme changes it, so the
// URL is hashed exactly as given. The loop checks that even the empty text yields four lower-case
// letters.
TEST(Hash4, NamesContextsByTheFirstThreeDigestBytes) {
  EXPECT_EQ(hash4("http://localhost:8080"), "ahpk");
  EXPECT_NE(hash4("http://localhost:8080/"), "ahpk");
  EXPECT_NE(hash4("HTTP://localhost:8080"), "ahpk");
  for (const std::string text : {"", "https://app.orvu.de", "x"}) {
    const std::string name = hash4(text);
    ASSERT_EQ(name.size(), 4u);
    for (const char c : name) EXPECT_TRUE(c >= 'a' && c <= 'z') << name;
  }
}

TEST(GenerateID, GivesFourLettersOrDigits) {
  for (int i = 0; i < 20; ++i) {
    const std::string id = generateID();
    ASSERT_EQ(id.size(), 4u);
    for (const char c : id) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << id;
  }
}

// Defaults are registered before the file is read, and lookups ignore case on both sides. A key
// that holds a mapping, like nested, reads as an empty text rather than its children.
TEST_F(ConfigTest, SetValuesBeatFileValuesBeatDefaults) {
  WriteFile("Auth:\n  RegistrationID: from-file\nshared: file\nnested:\n  a: b\nnumber: 7\n");
  ConfigStore store(dir_);
  store.SetDefault("shared", "default");
  store.SetDefault("only.default", "d");
  store.ReadConfigFile();
  EXPECT_EQ(store.Get("auth.registrationID"), "from-file");
  EXPECT_EQ(store.Get("AUTH.REGISTRATIONID"), "from-file");
  EXPECT_EQ(store.Get("shared"), "file");
  EXPECT_EQ(store.Get("only.default"), "d");
  EXPECT_EQ(store.Get("number"), "7");
  EXPECT_EQ(store.Get("nested"), "") << "a mapping has no text";
  EXPECT_EQ(store.Get("missing.key"), "");
  store.Set("Shared", "set");
  EXPECT_EQ(store.Get("shared"), "set");
}

// The expected text shows the write rules: keys sorted and lower-cased, four-blank indentation,
// every text quoted, and unknown keys and other contexts carried over. Defaults that were only
// registered, like device.type, are written too.
TEST_F(ConfigTest, WriteStoresEverythingPrivatelyAndInLowerCase) {
  WriteFile("unknown:\n  kept: \"yes\"\ncontexts:\n  other:\n    url: http://other\n");
  ConfigStore store(dir_);
  store.SetDefault("device.type", "ctl");
  store.ReadConfigFile();
  store.Set("contexts.ahpk.auth.accountName", "admin");
  ASSERT_TRUE(store.WriteConfigFile());
  EXPECT_EQ(ReadFile(),
            "contexts:\n"
            "    ahpk:\n"
            "        auth:\n"
            "            accountname: \"admin\"\n"
            "    other:\n"
            "        url: \"http://other\"\n"
            "device:\n"
            "    type: \"ctl\"\n"
            "unknown:\n"
            "    kept: \"yes\"\n");
  // The folder was created with the umask's mode by WriteFile, so 0700 here means the write
  // narrowed it. A count of 1 means the temporary file was renamed over config.yaml rather than
  // left behind.
  EXPECT_EQ(Mode(dir_), 0700u);
  EXPECT_EQ(Mode(dir_ / "config.yaml"), 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "no temporary file left";
}

// Every folder the write has to create gets 0700, including the intermediate base_/a. The second
// write shows that an existing folder opened to 0777 is narrowed again.
TEST_F(ConfigTest, WriteCreatesMissingFoldersAndNarrowsAWideOne) {
  const fs::path deep = base_ / "a" / "b" / "orvu";
  ConfigStore store(deep);
  store.Set("k", "v");
  ASSERT_TRUE(store.WriteConfigFile());
  EXPECT_EQ(Mode(base_ / "a"), 0700u);
  EXPECT_EQ(Mode(deep), 0700u);

  fs::permissions(deep, fs::perms::all);
  ASSERT_TRUE(store.WriteConfigFile());
  EXPECT_EQ(Mode(deep), 0700u);
}

// A plain file stands where a parent folder should be, so creating the folder fails. The write
// returns an error, while the in-memory value still answers Get.
TEST_F(ConfigTest, AFailedWriteIsReportedAndTheValueHoldsForTheRun) {
  std::ofstream(base_ / "plain-file") << "in the way";
  ConfigStore store(base_ / "plain-file" / "orvu");
  store.Set("k", "v");
  EXPECT_FALSE(store.WriteConfigFile());
  EXPECT_EQ(store.Get("k"), "v");
}

// A top-level list is not a mapping, so reading yields an empty settings object and leaves the
// file alone. The first write copies the old content to a config.yaml.corrupt- file with mode 0600
// before replacing it. The final count of 2 (config.yaml plus one copy) shows that a later write
// makes no second copy.
TEST_F(ConfigTest, AnUnusableFileIsKeptAsideBeforeTheFirstWrite) {
  WriteFile("- just\n- a list\n");
  ConfigStore store(dir_);
  store.ReadConfigFile();
  EXPECT_EQ(store.AllSettings(), nlohmann::json::object());
  EXPECT_EQ(ReadFile(), "- just\n- a list\n") << "reading changes nothing";
  store.Set("k", "v");
  ASSERT_TRUE(store.WriteConfigFile());
  EXPECT_EQ(ReadFile(), "k: \"v\"\n");
  int kept = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    if (!entry.path().filename().string().starts_with("config.yaml.corrupt-")) continue;
    ++kept;
    EXPECT_EQ(Mode(entry.path()), 0600u);
    std::ifstream in(entry.path());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "- just\n- a list\n");
  }
  EXPECT_EQ(kept, 1);
  ASSERT_TRUE(store.WriteConfigFile());
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2) << "kept only once";
}

// Each write rereads the file and applies only the keys this store has Set. first never set
// shared, so second's value survives first's write. first's own view also takes in the
// registration ID that second wrote.
TEST_F(ConfigTest, AWriteKeepsWhatAnotherProcessStoredMeanwhile) {
  WriteFile("shared: \"old\"\n");
  ConfigStore first(dir_);
  first.ReadConfigFile();
  ConfigStore second(dir_);
  second.ReadConfigFile();
  second.Set("contexts.ahpk.auth.registrationid", "reg-1");
  second.Set("shared", "second");
  ASSERT_TRUE(second.WriteConfigFile());
  first.Set("language", "de");
  ASSERT_TRUE(first.WriteConfigFile());
  auto file = ParseConfigYaml(ReadFile());
  ASSERT_TRUE(file);
  EXPECT_EQ((*file)["contexts"]["ahpk"]["auth"]["registrationid"], "reg-1") << ReadFile();
  EXPECT_EQ((*file)["shared"], "second") << "a value the writer did not set is not put back to what it read";
  EXPECT_EQ((*file)["language"], "de");
  EXPECT_EQ(first.Get("contexts.ahpk.auth.registrationid"), "reg-1") << "the write also refreshes what is read";
}

// 6 writers times 15 rounds give 90 distinct keys, each written by a store that read the file just
// before. All 90 survive only if writes are serialized and each one merges into the current file
// instead of overwriting it with a stale read.
TEST_F(ConfigTest, ConcurrentWritersLoseNothing) {
  constexpr int kWriters = 6;
  constexpr int kRounds = 15;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([this, w] {
      for (int round = 0; round < kRounds; ++round) {
        ConfigStore store(dir_);
        store.ReadConfigFile();
        store.Set("writer" + std::to_string(w) + ".round" + std::to_string(round), "done");
        EXPECT_TRUE(store.WriteConfigFile());
      }
    });
  }
  for (auto& t : writers) t.join();
  auto file = ParseConfigYaml(ReadFile());
  ASSERT_TRUE(file);
  for (int w = 0; w < kWriters; ++w) {
    for (int round = 0; round < kRounds; ++round) {
      EXPECT_EQ((*file)["writer" + std::to_string(w)]["round" + std::to_string(round)], "done") << w << "/" << round;
    }
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "no temporary file left";
}

// The 300000-byte value makes the output larger than the reader's limit. The write is refused
// before anything touches the disk: the old file stays, and no temporary file is left beside it.
TEST_F(ConfigTest, SettingsTheReaderWouldRefuseAreNotWritten) {
  WriteFile("language: \"en\"\n");
  ConfigStore store(dir_);
  store.ReadConfigFile();
  store.Set("contexts.ahpk.session.id", std::string(300000, 's'));
  auto st = store.WriteConfigFile();
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().Text().find("more than the 262144 bytes"), std::string::npos) << st.error().Text();
  EXPECT_EQ(ReadFile(), "language: \"en\"\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// The unclosed flow sequence is a parse error. ReadConfigFile reports it on stderr with the YAML
// position and falls back to defaults instead of failing.
TEST_F(ConfigTest, AFileThatCannotBeUsedIsReported) {
  WriteFile("context: [unclosed\n");
  ConfigStore store(dir_);
  testing::internal::CaptureStderr();
  store.ReadConfigFile();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("configuration file " + (dir_ / "config.yaml").string() + " cannot be used (yaml: line"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("the defaults apply"), std::string::npos) << err;
}

// A FIFO and a folder both stand at the file's path. Reading must check the type before opening,
// and writing must refuse rather than replace or move the object aside, which the count of 1
// confirms.
TEST_F(ConfigTest, AnythingButARegularFileIsRefusedWithoutWaiting) {
  const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> cases = {
      {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }},
  };
  for (const auto& [name, make] : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const fs::path file = dir_ / "config.yaml";
    make(file);
    ConfigStore store(dir_);
    testing::internal::CaptureStderr();
    store.ReadConfigFile();  // a FIFO opened for reading would wait here for a writer
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot be used (not a regular file)"), std::string::npos) << name << ": " << err;
    store.Set("k", "v");
    auto st = store.WriteConfigFile();
    ASSERT_FALSE(st) << name;
    EXPECT_EQ(st.error().Text(), "configuration file " + file.string() + " is not a regular file; it is left as it is")
        << name;
    EXPECT_FALSE(fs::is_regular_file(file)) << name;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
        << name << ": nothing kept aside";
  }
}

// Files named config.yaml.tmp- plus any suffix, including an empty one, are removed on write.
// Corrupt copies and unrelated files in the folder are kept.
TEST_F(ConfigTest, LeftoversOfInterruptedWritesAreRemoved) {
  WriteFile("k: \"v\"\n");
  std::ofstream(dir_ / "config.yaml.tmp-a1B2c3") << "privatekey: \"secret\"\n";
  std::ofstream(dir_ / "config.yaml.tmp-") << "";
  std::ofstream(dir_ / "host.partner.idcache") << "[]\n";
  std::ofstream(dir_ / "config.yaml.corrupt-20250101T000000Z") << "kept on purpose";
  ConfigStore store(dir_);
  store.ReadConfigFile();
  store.Set("other", "x");
  ASSERT_TRUE(store.WriteConfigFile());
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
  EXPECT_EQ(names,
            (std::set<std::string>{"config.yaml", "config.yaml.corrupt-20250101T000000Z", "host.partner.idcache"}));
}

// Root bypasses the permission check, so the test cannot work there. A file with mode 0000 stops
// the read with the errno text, and both WriteConfigFile and CheckWritable report the same error.
// Nothing is moved aside or overwritten, which would otherwise lose the unreadable settings.
TEST_F(ConfigTest, AFileThatCannotBeReadIsReportedAndLeftAsItIs) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may read anything";
  WriteFile("contexts:\n    ahpk:\n        auth:\n            privatekey: \"secret\"\n");
  const fs::path file = dir_ / "config.yaml";
  fs::permissions(file, fs::perms::none);
  ConfigStore store(dir_);
  testing::internal::CaptureStderr();
  store.ReadConfigFile();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("cannot read " + file.string() + ": Permission denied; the defaults apply"), std::string::npos)
      << err;
  store.Set("language", "fr");
  for (auto st : {store.WriteConfigFile(), store.CheckWritable()}) {
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Text(), "cannot read " + file.string() + ": Permission denied");
  }
  // Permissions are restored so ReadFile can check the content and TearDown can remove the folder.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadFile(), "contexts:\n    ahpk:\n        auth:\n            privatekey: \"secret\"\n")
      << "neither kept aside nor written over";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A folder made read-only (0500) is reported with its mode and not widened again. This differs
// from the folder opened to 0777 earlier, which a write narrows.
TEST_F(ConfigTest, AFolderMadeReadOnlyIsReportedAndLeftAsItIs) {
  WriteFile("language: \"de\"\n");
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  ConfigStore store(dir_);
  store.ReadConfigFile();
  store.Set("language", "fr");
  for (auto st : {store.WriteConfigFile(), store.CheckWritable()}) {
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Text(), "configuration file " + (dir_ / "config.yaml").string() + " not written: the folder " +
                                     dir_.string() + " is read-only (mode 0500); it is left as it is");
  }
  EXPECT_EQ(Mode(dir_), 0500u);
  // The owner's write bit is restored so ReadFile and TearDown work.
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(ReadFile(), "language: \"de\"\n");
  EXPECT_EQ(store.Get("language"), "fr") << "the value holds for the run";
}

TEST_F(ConfigTest, ASymbolicLinkIsWrittenThroughToItsTarget) {
  const fs::path dotfiles = base_ / "dotfiles";
  // Each case names the link text stored as config.yaml, the file that must receive the content,
  // and that file's content beforehand.
  const struct {
    std::string name;
    fs::path link;    // what config.yaml points to
    fs::path target;  // the file that must get the content
    std::string before;
  } cases[] = {
      {"relative link", "../dotfiles/orvu.yaml", dotfiles / "orvu.yaml", "language: \"de\"\n"},
      {"absolute link", dotfiles / "orvu.yaml", dotfiles / "orvu.yaml", "language: \"de\"\n"},
      {"link to a link", dotfiles / "second-link", dotfiles / "orvu.yaml", "language: \"de\"\n"},
      {"dangling link", dotfiles / "not-yet.yaml", dotfiles / "not-yet.yaml", ""},
  };
  // second-link is a relative link inside dotfiles to orvu.yaml, so the link-to-a-link case
  // resolves two hops. In the dangling case no target exists yet and the write creates it.
  for (const auto& tc : cases) {
    fs::remove_all(dir_);
    fs::remove_all(dotfiles);
    fs::create_directories(dir_);
    fs::create_directories(dotfiles);
    if (!tc.before.empty()) std::ofstream(tc.target) << tc.before;
    fs::create_symlink("orvu.yaml", dotfiles / "second-link");
    fs::create_symlink(tc.link, dir_ / "config.yaml");
    ConfigStore store(dir_);
    store.ReadConfigFile();
    store.Set("device.name", "box");
    ASSERT_TRUE(store.WriteConfigFile()) << tc.name;
    // The link itself stays a link with its original text. Only the resolved target is replaced,
    // with mode 0600.
    EXPECT_TRUE(fs::is_symlink(dir_ / "config.yaml")) << tc.name;
    EXPECT_EQ(fs::read_symlink(dir_ / "config.yaml"), tc.link) << tc.name;
    std::ifstream in(tc.target);
    // device sorts before language, so the new key comes first in the target.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "device:\n    name: \"box\"\n" + std::string(tc.before.empty() ? "" : tc.before))
        << tc.name;
    EXPECT_EQ(Mode(tc.target), 0600u) << tc.name;
    // The count of 2 is the target plus second-link; the temporary file is made beside the target
    // and renamed there.
    EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles), fs::directory_iterator()), 2)
        << tc.name << ": no temporary file left beside the target";
  }
}

// The store never calls ReadConfigFile, so the write's own reread finds the list in the link
// target. The corrupt copy is made beside the target in dotfiles, and names holds only the target
// and that copy.
TEST_F(ConfigTest, ACorruptTargetOfALinkIsKeptAsideBesideIt) {
  const fs::path dotfiles = base_ / "dotfiles";
  fs::create_directories(dir_);
  fs::create_directories(dotfiles);
  std::ofstream(dotfiles / "orvu.yaml") << "- a list\n";
  fs::create_symlink(dotfiles / "orvu.yaml", dir_ / "config.yaml");
  ConfigStore store(dir_);
  store.Set("k", "v");
  ASSERT_TRUE(store.WriteConfigFile());
  EXPECT_TRUE(fs::is_symlink(dir_ / "config.yaml"));
  EXPECT_EQ(ReadFile(), "k: \"v\"\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dotfiles)) names.push_back(entry.path().filename().string());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(std::ranges::any_of(names, [](const std::string& n) { return n.starts_with("orvu.yaml.corrupt-"); }));
}

// Plain scalars whose number spelling would not write back identically stay texts and are written
// quoted afterwards. 8080 stays a number and is written plain.
TEST_F(ConfigTest, PlainNumbersInOtherSpellingsKeepTheirText) {
  WriteFile("device:\n    name: 0123\n    id: 0x1f\nport: 8080\n");
  ConfigStore store(dir_);
  store.ReadConfigFile();
  EXPECT_EQ(store.Get("device.name"), "0123") << "not 83, as an octal reading would give";
  EXPECT_EQ(store.Get("device.id"), "0x1f");
  EXPECT_EQ(store.Get("port"), "8080");
  store.Set("language", "de");
  ASSERT_TRUE(store.WriteConfigFile());
  EXPECT_EQ(ReadFile(), "device:\n    id: \"0x1f\"\n    name: \"0123\"\nlanguage: \"de\"\nport: 8080\n");
}

// Lower-casing touches only ASCII letters and keeps other bytes as they are. "K\xff" is found as
// "k\xff", and "k\xfe" as "K\xfe". A lookup with a different byte sequence finds nothing, so no
// byte was replaced. Such keys are written quoted.
TEST_F(ConfigTest, KeysWithBytesThatAreNoUtf8KeepThem) {
  WriteFile("K\xff: \"v\xfe\"\nk\xfe: \"other\"\n");
  ConfigStore store(dir_);
  store.ReadConfigFile();
  EXPECT_EQ(store.Get("k\xff"), "v\xfe");
  EXPECT_EQ(store.Get("K\xfe"), "other") << "two such keys stay apart";
  EXPECT_EQ(store.Get("k\xef\xbf\xbd"), "");
  store.Set("language", "de");
  ASSERT_TRUE(store.WriteConfigFile());
  EXPECT_EQ(ReadFile(), "\"k\xfe\": \"other\"\n\"k\xff\": \"v\xfe\"\nlanguage: \"de\"\n");
}

// A writer that waited for the lock while the folder was removed or replaced (by a reset in
// another process) writes into the folder that stands at the path then, never into the old one.
TEST_F(ConfigTest, AWriterWaitingForTheLockWritesIntoTheFolderAtThePath) {
  const fs::path old = base_ / "old";
  const struct {
    std::string name;
    bool replaced;
  } cases[] = {{"removed", false}, {"replaced", true}};
  for (const auto& tc : cases) {
    fs::remove_all(dir_);
    fs::remove_all(old);
    fs::create_directories(dir_);
    // holder takes the folder lock, so the writer thread blocks in WriteConfigFile. The 200 ms
    // sleep lets it reach the lock before the folder is renamed away and, in the replaced case,
    // recreated empty.
    std::optional<FolderLock> holder(std::in_place, dir_);
    ASSERT_TRUE(holder->Held());
    core::Status written;
    std::thread writer([&] {
      ConfigStore store(dir_);
      store.Set("k", "v");
      written = store.WriteConfigFile();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    fs::rename(dir_, old);
    if (tc.replaced) fs::create_directory(dir_);
    // Releasing the lock lets the writer continue. In the removed case it must create the folder
    // again at dir_.
    holder.reset();
    writer.join();
    ASSERT_TRUE(written) << tc.name << ": " << written.error().Text();
    EXPECT_EQ(ReadFile(), "k: \"v\"\n") << tc.name;
    EXPECT_TRUE(fs::is_empty(old)) << tc.name << ": nothing written into the folder that went";
  }
}

TEST_F(ConfigTest, ALockTakenAfterTheFolderWasReplacedHoldsTheNewFolder) {
  fs::create_directories(dir_);
  // waiter blocks on the same folder while it is renamed away and a new one is created at the
  // path. After holder goes, waiter must end up holding the new folder.
  std::optional<FolderLock> holder(std::in_place, dir_);
  std::optional<FolderLock> waiter;
  std::thread taker([&] { waiter.emplace(dir_); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  fs::rename(dir_, base_ / "old");
  fs::create_directory(dir_);
  holder.reset();
  taker.join();
  ASSERT_TRUE(waiter->Held());
  EXPECT_FALSE(waiter->Gone());
  // A 50 ms lock on dir_ fails, so the new folder is the one held. A lock on the old folder
  // succeeds, so waiter let go of any lock it took there.
  const FolderLock other(dir_, std::chrono::milliseconds(50));
  EXPECT_FALSE(other.Held()) << "the folder at the path is the one locked";
  const FolderLock old(base_ / "old", std::chrono::milliseconds(50));
  EXPECT_TRUE(old.Held()) << "the old folder's lock was let go";
}

TEST_F(ConfigTest, AResetThatCannotRemoveTheFolderSaysSo) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may remove anything";
  // Reset cannot delete the read-only subfolder, so it exits with 1. EXPECT_EXIT runs Reset in a
  // child process, so the key still exists here.
  InitConfigIn(dir_);
  fs::create_directories(dir_ / "locked");
  std::ofstream(dir_ / "locked" / "key") << "secret";
  fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EXIT(Reset(), ::testing::ExitedWithCode(1), "");
  EXPECT_TRUE(fs::exists(dir_ / "locked" / "key"));
  fs::permissions(dir_ / "locked", fs::perms::owner_all);
  // Once permissions are restored, Reset exits with 0 and prints the message matched on stderr.
  EXPECT_EXIT(Reset(), ::testing::ExitedWithCode(0), "Configuration reset, '.*' deleted");
  EXPECT_FALSE(fs::exists(dir_));
}

// Only reading, with defaults such as a generated four-character device ID, writes nothing, so the
// folder still does not exist.
TEST_F(ConfigTest, FreshInstallationUsesTheDefaultServerAndWritesNothing) {
  InitConfigIn(dir_);
  EXPECT_EQ(GetServerUrl(), kDefaultServerUrl);
  EXPECT_EQ(GetContext(), hash4(kDefaultServerUrl));
  EXPECT_EQ(GetSessionId(), "");
  EXPECT_EQ(GetDeviceID().size(), 4u);
  EXPECT_FALSE(GetDeviceName().empty());
  EXPECT_EQ(GetLanguage(), "en");
  EXPECT_EQ(ConfigFileUsed(), dir_ / "config.yaml");
  EXPECT_FALSE(fs::exists(dir_));
}

// Each server URL maps to the context named hash4(url). The trailing slash picks another context
// with no session, and returning to the first URL brings back its session and account.
TEST_F(ConfigTest, ServerContextsKeepTheirOwnSignInData) {
  InitConfigIn(dir_);
  EXPECT_TRUE(SetServerUrl("http://localhost:8080"));
  EXPECT_EQ(GetContext(), "ahpk");
  EXPECT_TRUE(SetSessionId("s1"));
  EXPECT_TRUE(SetAccountName("admin"));
  EXPECT_TRUE(SetServerUrl("http://localhost:8080/"));
  EXPECT_NE(GetContext(), "ahpk");
  EXPECT_EQ(GetSessionId(), "");
  EXPECT_TRUE(SetServerUrl("http://localhost:8080"));
  EXPECT_EQ(GetSessionId(), "s1");
  EXPECT_EQ(GetAccountName(), "admin");
  EXPECT_TRUE(DeleteSessionId());
  EXPECT_EQ(GetSessionId(), "");

  // DeleteSessionId writes an empty value instead of removing the key. The default server's
  // context and the device ID were also written along the way.
  auto file = ParseConfigYaml(ReadFile());
  ASSERT_TRUE(file);
  EXPECT_EQ((*file)["context"], "ahpk");
  EXPECT_EQ((*file)["contexts"]["ahpk"]["url"], "http://localhost:8080");
  EXPECT_EQ((*file)["contexts"]["ahpk"]["session"]["id"], "") << "the emptied key stays";
  EXPECT_EQ((*file)["contexts"][hash4(kDefaultServerUrl)]["url"], kDefaultServerUrl);
  EXPECT_EQ((*file)["device"]["id"], GetDeviceID());
  EXPECT_EQ((*file)["language"], "en");

  // A fresh InitConfigIn reads the file, so the stored current context selects the server URL.
  InitConfigIn(dir_);
  EXPECT_EQ(GetServerUrl(), "http://localhost:8080") << "a later run starts where this one stopped";
}

// The loop tries host URLs until two of them give the same hash4 name. first and second then hold
// the two colliding URLs.
TEST_F(ConfigTest, TwoUrlsWithTheSameNameShareOneContext) {
  std::map<std::string, std::string> seen;
  std::string first, second;
  for (int i = 0; second.empty(); ++i) {
    const std::string url = "http://host-" + std::to_string(i);
    auto [it, fresh] = seen.emplace(hash4(url), url);
    if (!fresh) {
      first = it->second;
      second = url;
    }
  }
  InitConfigIn(dir_);
  // Both URLs map to one context, so second reuses first's registration ID. GetServerUrl returns
  // second because switching stored second as that context's URL.
  EXPECT_TRUE(SetServerUrl(first));
  EXPECT_TRUE(SetRegistrationId("reg-1"));
  EXPECT_TRUE(SetServerUrl(second));
  EXPECT_EQ(GetServerUrl(), second);
  EXPECT_EQ(GetRegistrationId(), "reg-1");
}

// Values persist through the file across InitConfigIn. GetToken is empty because it was never set,
// and GetKeyName prefixes a key with contexts.<current context>.
TEST_F(ConfigTest, SignInSettersAndGettersUseTheCurrentContext) {
  InitConfigIn(dir_);
  EXPECT_TRUE(SetServerUrl("http://localhost:8080"));
  EXPECT_TRUE(SetRegistrationId("r"));
  EXPECT_TRUE(SetAccountName("a"));
  EXPECT_TRUE(SetAccountFullName("f"));
  EXPECT_TRUE(SetPublicKey("pub"));
  EXPECT_TRUE(SetPrivateKey("priv"));
  EXPECT_TRUE(SetSessionId("s"));
  InitConfigIn(dir_);
  EXPECT_EQ(GetRegistrationId(), "r");
  EXPECT_EQ(GetAccountName(), "a");
  EXPECT_EQ(GetAccountFullName(), "f");
  EXPECT_EQ(GetPublicKey(), "pub");
  EXPECT_EQ(GetPrivateKey(), "priv");
  EXPECT_EQ(GetSessionId(), "s");
  EXPECT_EQ(GetToken(), "");
  EXPECT_EQ(GetKeyName("session.id"), "contexts.ahpk.session.id");
}

// The cache name drops surrounding blanks, the scheme, user info, path and IPv6 brackets, and
// joins the host and a port with an underscore. An empty port after the colon is dropped.
TEST_F(ConfigTest, ServerCacheNameIsTheHostAndThePortWhenGiven) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://localhost:8080", "localhost_8080"},
      {"localhost:8080/api", "localhost_8080"},
      {"example.com", "example.com"},
      {"api.example.com:443/v1", "api.example.com_443"},
      {"127.0.0.1:9000", "127.0.0.1_9000"},
      {"  https://x.org/a  ", "x.org"},
      {"http://[::1]:8080/", "::1_8080"},
      {"http://[::1]/", "::1"},
      {"https://user@host.de", "host.de"},
      {"https://host.de:/", "host.de"},
      {"", ""},
      {"   ", ""},
  };
  InitConfigIn(dir_);
  for (const auto& [url, name] : cases) {
    // Setting the url key directly leaves the current context unchanged, so only the URL in it
    // varies between cases.
    Config().Set(GetKeyName("url"), url);
    EXPECT_EQ(GetServerCacheName(), name) << url;
  }
}

// A language in the file overrides the process default and is applied to i18n. Without a file, the
// key's default is whatever language was current at InitConfigIn.
TEST_F(ConfigTest, TheConfiguredLanguageBeatsTheCurrentOne) {
  WriteFile("language: fr\n");
  core::i18n::SetDefaultLanguage("de");
  InitConfigIn(dir_);
  EXPECT_EQ(core::i18n::DefaultLanguage(), "fr");
  EXPECT_EQ(GetLanguage(), "fr");

  fs::remove(dir_ / "config.yaml");
  core::i18n::SetDefaultLanguage("de");
  InitConfigIn(dir_);
  EXPECT_EQ(core::i18n::DefaultLanguage(), "de");
  EXPECT_EQ(GetLanguage(), "de") << "the current language is the default of the key";
}

// An unknown code and an upper-case one both return success but neither apply nor write anything.
// A supported code is applied and stored.
TEST_F(ConfigTest, SetLanguageStoresOnlySupportedCodes) {
  InitConfigIn(dir_);
  EXPECT_TRUE(SetLanguage("xx"));
  EXPECT_TRUE(SetLanguage("DE"));
  EXPECT_EQ(core::i18n::DefaultLanguage(), "en");
  EXPECT_FALSE(fs::exists(dir_ / "config.yaml"));
  EXPECT_TRUE(SetLanguage("nl"));
  EXPECT_EQ(core::i18n::DefaultLanguage(), "nl");
  EXPECT_NE(ReadFile().find("language: \"nl\""), std::string::npos);
}

// The context takes device and language from the file and the session just set. Printf prints the
// message translated into the context's language.
TEST_F(ConfigTest, ClientContextCarriesDeviceSessionAndLanguage) {
  WriteFile("language: de\ndevice:\n  id: ab12\n  name: box\n");
  InitConfigIn(dir_);
  EXPECT_TRUE(SetSessionId("sess"));
  const ClientContext ctx = GetClientContext();
  EXPECT_EQ(ctx.Language, "de");
  EXPECT_EQ(ctx.DeviceID, "ab12");
  EXPECT_EQ(ctx.DeviceName, "box");
  EXPECT_EQ(ctx.SessionID, "sess");
  EXPECT_EQ(ctx.GetLanguageContext().Language, "de");
  testing::internal::CaptureStdout();
  ctx.Printf("default_language_set_to", "de");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), core::i18n::Tl("de", "default_language_set_to", "de"));
}

TEST_F(ConfigTest, ResetRemovesTheFolderAndEndsWithStatusZero) {
  InitConfigIn(dir_);
  EXPECT_TRUE(SetServerUrl("http://localhost:8080"));
  std::ofstream(dir_ / "ahpk.partner.cache") << "cache";
  int status = -1;
  // Reset ends through the exit handler. Replacing it with one that records the status and throws
  // returns control to the test instead of ending the process; the previous handler is restored
  // afterwards.
  auto previous = core::SetExitHandler([&](int s) {
    status = s;
    throw std::runtime_error("exit");
  });
  testing::internal::CaptureStderr();
  EXPECT_THROW(Reset(), std::runtime_error);
  const std::string err = testing::internal::GetCapturedStderr();
  core::SetExitHandler(previous);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(err, "Configuration reset, '" + dir_.string() + "' deleted\n");
  EXPECT_FALSE(fs::exists(dir_));
}

}  // namespace
}  // namespace dz::client
