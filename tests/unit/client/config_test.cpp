#include "client/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <sstream>

#include "client/config_yaml.h"
#include "core/i18n.h"
#include "core/process_exit.h"

namespace dz::client {
namespace {

namespace fs = std::filesystem;

// A fresh temporary configuration folder (not yet created) below a temporary base.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dz-config-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    dir_ = base_ / "orvu";
  }
  void TearDown() override {
    fs::remove_all(base_);
    core::i18n::SetDefaultLanguage("en");
  }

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
  static unsigned Mode(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
  }

  fs::path base_;
  fs::path dir_;
};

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
  EXPECT_EQ(Mode(dir_), 0700u);
  EXPECT_EQ(Mode(dir_ / "config.yaml"), 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "no temporary file left";
}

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

TEST_F(ConfigTest, AFailedWriteIsReportedAndTheValueHoldsForTheRun) {
  std::ofstream(base_ / "plain-file") << "in the way";
  ConfigStore store(base_ / "plain-file" / "orvu");
  store.Set("k", "v");
  EXPECT_FALSE(store.WriteConfigFile());
  EXPECT_EQ(store.Get("k"), "v");
}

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

TEST_F(ConfigTest, ServerContextsKeepTheirOwnSignInData) {
  InitConfigIn(dir_);
  SetServerUrl("http://localhost:8080");
  EXPECT_EQ(GetContext(), "ahpk");
  SetSessionId("s1");
  SetAccountName("admin");
  SetServerUrl("http://localhost:8080/");
  EXPECT_NE(GetContext(), "ahpk");
  EXPECT_EQ(GetSessionId(), "");
  SetServerUrl("http://localhost:8080");
  EXPECT_EQ(GetSessionId(), "s1");
  EXPECT_EQ(GetAccountName(), "admin");
  DeleteSessionId();
  EXPECT_EQ(GetSessionId(), "");

  auto file = ParseConfigYaml(ReadFile());
  ASSERT_TRUE(file);
  EXPECT_EQ((*file)["context"], "ahpk");
  EXPECT_EQ((*file)["contexts"]["ahpk"]["url"], "http://localhost:8080");
  EXPECT_EQ((*file)["contexts"]["ahpk"]["session"]["id"], "") << "the emptied key stays";
  EXPECT_EQ((*file)["contexts"][hash4(kDefaultServerUrl)]["url"], kDefaultServerUrl);
  EXPECT_EQ((*file)["device"]["id"], GetDeviceID());
  EXPECT_EQ((*file)["language"], "en");

  InitConfigIn(dir_);
  EXPECT_EQ(GetServerUrl(), "http://localhost:8080") << "a later run starts where this one stopped";
}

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
  SetServerUrl(first);
  SetRegistrationId("reg-1");
  SetServerUrl(second);
  EXPECT_EQ(GetServerUrl(), second);
  EXPECT_EQ(GetRegistrationId(), "reg-1");
}

TEST_F(ConfigTest, SignInSettersAndGettersUseTheCurrentContext) {
  InitConfigIn(dir_);
  SetServerUrl("http://localhost:8080");
  SetRegistrationId("r");
  SetAccountName("a");
  SetAccountFullName("f");
  SetPublicKey("pub");
  SetPrivateKey("priv");
  SetSessionId("s");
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

TEST_F(ConfigTest, ServerDomainIsTheHostWithoutPort) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://localhost:8080", "localhost"},
      {"localhost:8080/api", "localhost"},
      {"example.com", "example.com"},
      {"api.example.com:443/v1", "api.example.com"},
      {"127.0.0.1:9000", "127.0.0.1"},
      {"  https://x.org/a  ", "x.org"},
      {"http://[::1]:8080/", "::1"},
      {"https://user@host.de", "host.de"},
      {"", ""},
      {"   ", ""},
  };
  InitConfigIn(dir_);
  for (const auto& [url, domain] : cases) {
    Config().Set(GetKeyName("url"), url);
    EXPECT_EQ(GetServerDomain(), domain) << url;
  }
}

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

TEST_F(ConfigTest, SetLanguageStoresOnlySupportedCodes) {
  InitConfigIn(dir_);
  SetLanguage("xx");
  SetLanguage("DE");
  EXPECT_EQ(core::i18n::DefaultLanguage(), "en");
  EXPECT_FALSE(fs::exists(dir_ / "config.yaml"));
  SetLanguage("nl");
  EXPECT_EQ(core::i18n::DefaultLanguage(), "nl");
  EXPECT_NE(ReadFile().find("language: \"nl\""), std::string::npos);
}

TEST_F(ConfigTest, ClientContextCarriesDeviceSessionAndLanguage) {
  WriteFile("language: de\ndevice:\n  id: ab12\n  name: box\n");
  InitConfigIn(dir_);
  SetSessionId("sess");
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
  SetServerUrl("http://localhost:8080");
  std::ofstream(dir_ / "ahpk.partner.cache") << "cache";
  int status = -1;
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
