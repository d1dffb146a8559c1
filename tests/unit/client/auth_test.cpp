#include "client/auth.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "client/config.h"
#include "client/config_yaml.h"
#include "core/crypto.h"
#include "core/types/uuid.h"
#include "http_platform_fixture.h"

namespace dz::client {
namespace {

using namespace std::chrono_literals;

class SignInTest : public PlatformTest {
 protected:
  void Fault(std::string path, int status, std::string body) {
    platform::Fault f;
    f.Path = std::move(path);
    f.Status = status;
    f.Body = std::move(body);
    platform_->Control().AddFault(std::move(f));
  }
  std::vector<platform::LoggedRequest> Requests(std::string_view target) {
    std::vector<platform::LoggedRequest> out;
    for (auto& r : Log())
      if (r.Target == target) out.push_back(std::move(r));
    return out;
  }
  static nlohmann::json BodyOf(const platform::LoggedRequest& r) { return nlohmann::json::parse(r.Body); }
};

TEST_F(SignInTest, RegisterStoresKeysRegistrationAndNames) {
  ASSERT_TRUE(Register(platform::kDemoToken));
  EXPECT_EQ(GetPrivateKey().size(), 164u);
  EXPECT_EQ(GetPublicKey().size(), 124u);
  EXPECT_TRUE(core::PrivateKeyFromBase64(GetPrivateKey()).has_value());
  EXPECT_EQ(GetRegistrationId().size(), 36u);
  EXPECT_FALSE(core::ParseUUID(GetRegistrationId())->IsEmpty());
  EXPECT_EQ(GetAccountName(), "demo");
  EXPECT_EQ(GetAccountFullName(), "Demo Administrator");
  EXPECT_EQ(GetSessionId(), "");

  const auto first = Requests("/auth/cli/register");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].Body,
            R"({"registrationId":"00000000-0000-0000-0000-000000000000","accountName":"","accountFullName":"",)"
            R"("token":"demo-token","publicKey":"","challenge":null,"signature":"","sessionId":"","deviceId":"",)"
            R"("deviceName":""})");
  EXPECT_EQ(HeaderOf(first[0], "Content-Type"), "application/json");
  EXPECT_EQ(HeaderOf(first[0], "Accept-Language"), "en");
  EXPECT_FALSE(HeaderOf(first[0], "Authorization"));

  const auto second = Requests("/auth/cli/register/complete");
  ASSERT_EQ(second.size(), 1u);
  const auto body = BodyOf(second[0]);
  EXPECT_EQ(body["registrationId"], GetRegistrationId());
  EXPECT_EQ(body["accountName"], "demo");
  EXPECT_EQ(body["token"], "demo-token");
  EXPECT_EQ(body["publicKey"], GetPublicKey());
  EXPECT_TRUE(body["challenge"].is_null());
  EXPECT_FALSE(body["signature"].get<std::string>().empty());
  EXPECT_FALSE(HeaderOf(second[0], "Authorization"));
}

// The key pair, the registration and the names land in one replacement of the file, so that a
// process killed in between cannot leave some without the others.
TEST_F(SignInTest, RegisterWritesTheConfigurationOnce) {
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, (dir_ / "orvu").c_str(), IN_MOVED_TO), 0);
  ASSERT_TRUE(Register(platform::kDemoToken));
  int replaced = 0;
  alignas(inotify_event) char buf[4096];
  for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;) {
    for (char* p = buf; p < buf + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      if (event->len > 0 && std::string_view(event->name) == "config.yaml") ++replaced;
      p += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  EXPECT_EQ(replaced, 1);
  EXPECT_NE(ConfigFileText().find("accountfullname: \"Demo Administrator\""), std::string::npos);
}

TEST_F(SignInTest, ARefusedRegistrationStoresNothing) {
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::string token;
    std::string error;
  };
  const Case cases[] = {
      {"wrong token", [] {}, "no-such-token", "HTTP POST: http error 401: invalid registration token"},
      {"rejected signature",
       [&] { Fault("/auth/cli/register/complete", 401, R"({"error":"signature verification failed"})"); },
       std::string(platform::kDemoToken), "HTTP POST: http error 401: signature verification failed"},
      {"unexpected status", [&] { Fault("/auth/cli/register", 202, "{}"); }, std::string(platform::kDemoToken),
       "register failed: 202 Accepted"},
      {"unexpected second status", [&] { Fault("/auth/cli/register/complete", 203, "{}"); },
       std::string(platform::kDemoToken), "register step 2 failed: 203 Non-Authoritative Information"},
      {"malformed reply", [&] { Fault("/auth/cli/register", 200, "{\"challenge\":"); },
       std::string(platform::kDemoToken), "JSON Unmarshal: "},
  };
  EXPECT_TRUE(SetServerUrl(platform_->Url()));  // the file now exists; a refused registration must leave it as it is
  const std::string before = ConfigFileText();
  ASSERT_FALSE(before.empty());
  for (const auto& tc : cases) {
    platform_->Control().ClearFaults();
    tc.arrange();
    auto st = Register(tc.token);
    ASSERT_FALSE(st) << tc.name;
    EXPECT_TRUE(st.error().Text().starts_with(tc.error)) << tc.name << ": " << st.error().Text();
    EXPECT_EQ(ConfigFileText(), before) << tc.name;
    EXPECT_EQ(GetPrivateKey(), "") << tc.name;
    EXPECT_EQ(GetRegistrationId(), "") << tc.name;
  }
}

// The token is spent by the exchange, so a configuration that could not take the keys is found
// before anything is sent.
TEST_F(SignInTest, AConfigurationThatCannotBeWrittenStopsRegisteringBeforeTheTokenIsSent) {
  const std::filesystem::path dir = dir_ / "orvu";
  const struct {
    std::string name;
    std::function<void()> arrange;
    std::function<void()> undo;
    std::string error;
  } cases[] = {
      {"read-only folder",
       [&] {
         std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
       },
       [&] { std::filesystem::permissions(dir, std::filesystem::perms::owner_all); },
       "storing the registration: configuration file " + (dir / "config.yaml").string() + " not written: the folder " +
           dir.string() + " is read-only (mode 0500); it is left as it is"},
      {"folder in the file's place",
       [&] {
         std::filesystem::rename(dir / "config.yaml", dir_ / "kept.yaml");
         std::filesystem::create_directory(dir / "config.yaml");
       },
       [&] {
         std::filesystem::remove(dir / "config.yaml");
         std::filesystem::rename(dir_ / "kept.yaml", dir / "config.yaml");
       },
       "storing the registration: configuration file " + (dir / "config.yaml").string() +
           " is not a regular file; it is left as it is"},
  };
  for (const auto& tc : cases) {
    platform_->Control().ClearLog();
    tc.arrange();
    auto st = Register(platform::kDemoToken);
    tc.undo();
    ASSERT_FALSE(st) << tc.name;
    EXPECT_EQ(st.error().Text(), tc.error) << tc.name;
    EXPECT_TRUE(Log().empty()) << tc.name << ": nothing is sent";
    EXPECT_EQ(GetPrivateKey(), "") << tc.name;
  }
  EXPECT_TRUE(Register(platform::kDemoToken)) << "the token was not spent";
}

TEST_F(SignInTest, RegisteringAgainReplacesTheKeysAndKeepsTheSession) {
  ASSERT_TRUE(Register(platform::kDemoToken));
  ASSERT_TRUE(Login());
  const std::string session = GetSessionId();
  const std::string key = GetPrivateKey();
  platform_->Auth().AddToken("second-token", platform::TokenGrant{"ops", "Operations"});
  ASSERT_TRUE(Register("second-token"));
  EXPECT_NE(GetPrivateKey(), key);
  EXPECT_EQ(GetAccountName(), "ops");
  EXPECT_EQ(GetSessionId(), session);
}

TEST_F(SignInTest, LoginStoresTheSessionAndSendsTheDeviceHeaders) {
  ASSERT_TRUE(Register(platform::kDemoToken));
  ASSERT_TRUE(Login());
  EXPECT_EQ(GetSessionId().size(), 64u);

  const auto first = Requests("/auth/cli/login");
  ASSERT_EQ(first.size(), 1u);
  const auto body = BodyOf(first[0]);
  EXPECT_EQ(body["registrationId"], GetRegistrationId());
  EXPECT_EQ(body["accountName"], "demo");
  EXPECT_EQ(body["publicKey"], GetPublicKey());
  EXPECT_EQ(body["deviceId"], GetDeviceID());
  EXPECT_EQ(body["deviceName"], GetDeviceName());
  EXPECT_TRUE(body["challenge"].is_null());
  EXPECT_FALSE(HeaderOf(first[0], "Deviceid"));

  const auto second = Requests("/auth/cli/login/complete");
  ASSERT_EQ(second.size(), 1u);
  const auto done = BodyOf(second[0]);
  EXPECT_EQ(done["registrationId"], GetRegistrationId());
  EXPECT_FALSE(done["signature"].get<std::string>().empty());
  EXPECT_EQ(done["deviceId"], "");
  EXPECT_EQ(done["publicKey"], "");
  EXPECT_EQ(HeaderOf(second[0], "Deviceid"), GetDeviceID());
  EXPECT_EQ(HeaderOf(second[0], "Devicedisplayname"), GetDeviceName());
  EXPECT_FALSE(HeaderOf(second[0], "Authorization"));
  EXPECT_EQ(HeaderOf(second[0], "Accept-Language"), "en");
}

TEST_F(SignInTest, LoginNeedsARegistration) {
  auto st = Login();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Text(), "parsing registrationID: invalid UUID length: 0");
  EXPECT_TRUE(SetRegistrationId("00000000-0000-0000-0000-000000000000"));
  EXPECT_EQ(Login().error().Text(), "registrationID not set");
  EXPECT_TRUE(Log().empty());
}

TEST_F(SignInTest, AnUnreadablePrivateKeyStopsBeforeTheSecondStep) {
  ASSERT_TRUE(Register(platform::kDemoToken));
  EXPECT_TRUE(SetPrivateKey("not base64!"));
  auto st = Login();
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().Text().starts_with("base64: ")) << st.error().Text();
  EXPECT_EQ(Requests("/auth/cli/login").size(), 1u);
  EXPECT_TRUE(Requests("/auth/cli/login/complete").empty());
  EXPECT_EQ(GetSessionId(), "");
}

TEST_F(SignInTest, ARefusedLoginStoresNothing) {
  ASSERT_TRUE(Register(platform::kDemoToken));
  struct Case {
    std::string path;
    int status;
    std::string body;
    std::string error;
  };
  const Case cases[] = {
      {"/auth/cli/login/complete", 401, R"({"error":"signature verification failed"})",
       "HTTP POST: http error 401: signature verification failed"},
      {"/auth/cli/login", 500, "", "HTTP POST: http error 500: "},
      {"/auth/cli/login", 202, R"({"error":"later"})", "login failed: 202 Accepted (later)"},
      {"/auth/cli/login/complete", 202, R"({"message":"wait"})", "login failed: 202 Accepted (wait)"},
      {"/auth/cli/login/complete", 200, "[", "JSON Unmarshal: "},
  };
  const std::string before = ConfigFileText();
  for (const auto& tc : cases) {
    platform_->Control().ClearFaults();
    Fault(tc.path, tc.status, tc.body);
    auto st = Login();
    ASSERT_FALSE(st) << tc.path << " " << tc.status;
    EXPECT_TRUE(st.error().Text().starts_with(tc.error)) << st.error().Text();
    EXPECT_EQ(ConfigFileText(), before);
  }
}

// A session the configuration file could not hold is a failed login, not a success that every
// later command forgets.
TEST_F(SignInTest, ASessionTheFileCannotHoldFailsTheLogin) {
  ASSERT_TRUE(Register(platform::kDemoToken));
  Config().Set("extra.padding", std::string(kMaxConfigYamlBytes - 5000, 'p'));
  ASSERT_TRUE(WriteConfigFile());
  const std::string before = ConfigFileText();
  Fault("/auth/cli/login/complete", 200, R"({"sessionId":")" + std::string(10000, 's') + R"("})");
  auto st = Login();
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().Text().starts_with("storing the session: configuration file ")) << st.error().Text();
  EXPECT_NE(st.error().Text().find(" not written: the settings would take "), std::string::npos) << st.error().Text();
  EXPECT_EQ(ConfigFileText(), before);
}

TEST_F(SignInTest, ACompletionWithoutSessionKeepsTheFirstReplysOne) {
  ASSERT_TRUE(Register(platform::kDemoToken));
  Fault("/auth/cli/login", 200, R"({"challenge":"AAEC","sessionId":"from-the-first-reply"})");
  Fault("/auth/cli/login/complete", 200, R"({"accountName":"x"})");
  ASSERT_TRUE(Login());
  EXPECT_EQ(GetSessionId(), "from-the-first-reply");
}

TEST_F(SignInTest, LogoutEndsTheSession) {
  ASSERT_TRUE(Register(platform::kDemoToken));
  ASSERT_TRUE(Login());
  const std::string session = GetSessionId();
  ASSERT_TRUE(Logout());
  EXPECT_EQ(GetSessionId(), "");
  const auto out = Requests("/auth/logout");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(HeaderOf(out[0], "Authorization"), "Bearer " + session);
  EXPECT_EQ(HeaderOf(out[0], "Deviceid"), GetDeviceID());
  EXPECT_EQ(HeaderOf(out[0], "Devicedisplayname"), GetDeviceName());
  EXPECT_EQ(HeaderOf(out[0], "Content-Length"), "0");
  EXPECT_EQ(HeaderOf(out[0], "Accept-Language"), "en");
  // The server forgot the session: a second logout with the same token is refused there.
  EXPECT_TRUE(SetSessionId(session));
  EXPECT_EQ(Logout().error().Text(), "HTTP POST: http error 401: unauthorized");
  EXPECT_EQ(GetSessionId(), session);
}

TEST_F(SignInTest, WithoutASessionNothingIsSent) {
  auto st = Logout();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Text(), "logout failed: Unauthorized");

  SetDryRun(true);
  auto res = FetchAuthorized("/admin/anything", "GET", std::nullopt, 5s);
  ASSERT_TRUE(res.has_value());
  EXPECT_EQ(res->Status, 401);
  EXPECT_EQ(res->StatusText, "Unauthorized");
  EXPECT_EQ(res->Message, "No session available");
  EXPECT_EQ(res->Body, R"({"error":"No session available"})");
  EXPECT_EQ(res->Headers.at("Content-Type"), std::vector<std::string>{"application/json"});
  EXPECT_FALSE(res->Retryable);
  EXPECT_TRUE(Log().empty());
}

TEST_F(SignInTest, TheNoSessionAnswerIsInTheConfiguredLanguage) {
  EXPECT_TRUE(SetLanguage("de"));
  auto res = FetchAuthorized("/x", "GET", std::nullopt, 5s);
  ASSERT_TRUE(res.has_value());
  EXPECT_EQ(res->Message, core::i18n::Tl("de", "session_not_available"));
  EXPECT_NE(res->Message, "No session available");
}

TEST_F(SignInTest, AuthorizedRequestsCarryBearerAndDeviceHeaders) {
  EXPECT_TRUE(SetSessionId("s3cr3t"));
  auto res =
      FetchAuthorized("/health", "GET", FetchOptions{HeaderMap{{"Accept", "application/json"}}, std::nullopt}, 5s);
  ASSERT_TRUE(res.has_value()) << res.error().Text();
  const auto log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(HeaderOf(log[0], "Authorization"), "Bearer s3cr3t");
  EXPECT_EQ(HeaderOf(log[0], "Deviceid"), GetDeviceID());
  EXPECT_EQ(HeaderOf(log[0], "Accept"), "application/json");
  EXPECT_EQ(HeaderOf(log[0], "Accept-Language"), "en");

  auto failed = FetchAuthorized("/nowhere", "GET", std::nullopt, 5s);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().Text(), "http error 404: not found");
}

TEST_F(SignInTest, DryRunChangesNoSignInState) {
  ASSERT_TRUE(Register(platform::kDemoToken));
  ASSERT_TRUE(Login());
  platform_->Control().ClearLog();
  const std::string before = ConfigFileText();
  SetDryRun(true);
  platform_->Auth().AddToken("another", platform::TokenGrant{"x", "X"});
  EXPECT_TRUE(Register("another"));
  EXPECT_TRUE(Login());
  EXPECT_TRUE(Logout());
  EXPECT_EQ(ConfigFileText(), before);
  EXPECT_TRUE(Log().empty());
}

}  // namespace
}  // namespace dz::client
