/*
 * Drives the command-line client through device registration, login, health, version and logout
 * against a platform test server, and checks its output, exit status, stored configuration and the
 * requests the server logged. Each test gets a sandbox whose configuration already names the
 * server, because SetUp runs health with --url and then clears the request log, so logged requests
 * counted later come only from the test's own commands. Context and Setting read values of the
 * current context back from the YAML configuration, and Header finds a logged request's header
 * without regard to case.
 */
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <fstream>
#include <optional>
#include <string>

#include "harness.h"
#include "platform_process.h"

namespace dz::e2e {
namespace {

// A sandbox whose current server is a freshly started platform server.
class SignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    // Later runs reach this server without --url; the health request made here is dropped from the
    // log right after.
    const RunResult r = s.Run({"--url", platform.Url(), "health"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    platform.ClearLog();
  }

  // The current context's part of the configuration file.
  YAML::Node Context() const {
    const YAML::Node config = YAML::Load(s.ReadConfigFile().value_or(""));
    return config["contexts"][config["context"].as<std::string>()];
  }
  std::string Setting(const std::string& group, const std::string& key) const {
    const YAML::Node node = Context()[group][key];
    // An absent group or key reads as an empty string, which the logout step uses to see that the
    // session id was removed.
    return node ? node.as<std::string>() : "";
  }
  std::string DeviceId() const { return YAML::Load(s.ReadConfigFile().value_or(""))["device"]["id"].as<std::string>(); }

  // A header of a logged request, its name compared without regard to case.
  static std::optional<std::string> Header(const nlohmann::json& request, std::string name) {
    // The first header whose name matches wins; names of another length are skipped before any
    // character is compared.
    for (const auto& [n, v] : request["headers"].items()) {
      if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(),
                                                [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
        return v.get<std::string>();
    }
    return std::nullopt;
  }

  PlatformProcess platform;
  Sandbox s;
};

TEST_F(SignIn, RegisterLoginHealthVersionLogout) {
  RunResult r = s.Run({"register", "demo-token"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string device = DeviceId();
  EXPECT_EQ(r.out, "Registration successful for account demo on device " + device + "\n");
  EXPECT_EQ(Setting("auth", "privatekey").size(), 164u);
  EXPECT_EQ(Setting("auth", "publickey").size(), 124u);
  EXPECT_EQ(Setting("auth", "registrationid").size(), 36u);
  EXPECT_EQ(Setting("auth", "accountname"), "demo");
  EXPECT_EQ(Setting("auth", "accountfullname"), "Demo Administrator");
  // The configuration holds the private key, so only its owner may read and write it.
  EXPECT_EQ(PermissionBits(s.ConfigFile()), 0600u);

  r = s.Run({"login"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "Login successful for account demo on device " + device + "\n");
  const std::string session = Setting("session", "id");
  // 64 characters match the server's session token: 32 random bytes, each written as two hex
  // digits.
  EXPECT_EQ(session.size(), 64u);

  r = s.Run({"health"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "Server at " + platform.Url() + " is online\n");

  r = s.Run({"version"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(r.out.starts_with("Server: 1.4.2 (platform test server)\nClient: ")) << r.out;

  r = s.Run({"logout"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "Logout successful for account demo on device " + device + "\n");
  // Logout removes the session id but keeps the registration id, so a later login needs no new
  // token.
  EXPECT_EQ(Setting("session", "id"), "");
  EXPECT_EQ(Setting("auth", "registrationid").size(), 36u);

  // What went over the wire.
  for (const std::string target : {"/auth/cli/register", "/auth/cli/register/complete", "/auth/cli/login",
                                   "/auth/cli/login/complete", "/health"}) {
    // The /health entry covers both the health and the version request of this test, since version
    // also asks /health; SetUp's own request was cleared.
    const auto sent = platform.Requests(target);
    ASSERT_FALSE(sent.empty()) << target;
    for (const auto& req : sent) {
      // None of these requests is authorized; the sign-in ones, unlike /health, also carry
      // Accept-Language and a JSON content type.
      EXPECT_FALSE(Header(req, "Authorization")) << target;
      EXPECT_EQ(Header(req, "Accept-Language").has_value(), target != "/health") << target;
      if (target != "/health") {
        EXPECT_EQ(Header(req, "Content-Type"), "application/json") << target;
      }
    }
  }
  const auto completion = platform.Requests("/auth/cli/login/complete");
  ASSERT_EQ(completion.size(), 1u);
  EXPECT_EQ(Header(completion[0], "Deviceid"), device);
  EXPECT_TRUE(Header(completion[0], "Devicedisplayname").has_value());
  // Header ignores case, so only the raw logged names show which spelling the client sent.
  for (const auto& name : completion[0]["headers"].items()) {
    EXPECT_NE(name.key(), "deviceId");  // names travel in canonical form
  }
  const auto logout = platform.Requests("/auth/logout");
  ASSERT_EQ(logout.size(), 1u);
  // Logout is the one authorized request here, using the session token from login, and it sends an
  // empty body.
  EXPECT_EQ(Header(logout[0], "Authorization"), "Bearer " + session);
  EXPECT_EQ(Header(logout[0], "Deviceid"), device);
  EXPECT_EQ(Header(logout[0], "Content-Length"), "0");
  EXPECT_EQ(logout[0]["body"], "");
}

TEST_F(SignIn, QuietLoginPrintsOnlyTheSession) {
  ASSERT_EQ(s.Run({"register", "demo-token"}).status, 0);
  const RunResult r = s.Run({"-q", "login"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Quiet mode prints the session id with no trailing newline, so the output equals the stored
  // value exactly.
  EXPECT_EQ(r.out, Setting("session", "id"));
  EXPECT_EQ(r.out.size(), 64u);
}

TEST_F(SignIn, AWrongTokenLeavesTheConfigurationAsItWas) {
  const auto before = s.ReadConfigFile();
  // SetUp's health run already wrote a configuration, so there is a state to compare against.
  ASSERT_TRUE(before.has_value());
  const RunResult r = s.Run({"register", "not-a-token"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "HTTP POST: http error 401: invalid registration token\n");
  EXPECT_EQ(s.ReadConfigFile(), before);
}

TEST_F(SignIn, ARejectedSignatureLeavesTheConfigurationAsItWas) {
  // Two devices registered with two tokens; the second one then signs with the first one's key.
  PlatformProcess server({"--token", "second-token", "ops", "Operations"});
  Sandbox first;
  Sandbox second;
  for (Sandbox* box : {&first, &second}) ASSERT_EQ(box->Run({"--url", server.Url(), "health"}).status, 0);
  ASSERT_EQ(first.Run({"register", "demo-token"}).status, 0);
  ASSERT_EQ(second.Run({"register", "second-token"}).status, 0);
  const YAML::Node firstConfig = YAML::Load(*first.ReadConfigFile());
  const YAML::Node secondConfig = YAML::Load(*second.ReadConfigFile());
  // Both sandboxes are expected to use the same context name, so the second's name is used to
  // reach the first's key as well.
  const std::string context = secondConfig["context"].as<std::string>();
  const std::string foreignKey = firstConfig["contexts"][context]["auth"]["privatekey"].as<std::string>();
  const std::string ownKey = secondConfig["contexts"][context]["auth"]["privatekey"].as<std::string>();
  std::string text = *second.ReadConfigFile();
  // The second device keeps its registration but now holds the first device's private key; the
  // server checks the login signature against the public key stored for the second registration,
  // so verification fails.
  text.replace(text.find(ownKey), ownKey.size(), foreignKey);
  std::ofstream(second.ConfigFile(), std::ios::trunc) << text;

  const RunResult r = second.Run({"login"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "HTTP POST: http error 401: signature verification failed\n");
  EXPECT_EQ(second.ReadConfigFile(), text);
}

TEST_F(SignIn, ADelayedAnswerFailsAtTheDeadline) {
  ASSERT_EQ(s.Run({"register", "demo-token"}).status, 0);
  const auto before = s.ReadConfigFile();
  // The login answer is held back 8000 ms; the client gives up first with a request error naming
  // the URL, and nothing is stored.
  platform.AddFault({{"path", "/auth/cli/login"}, {"delayMs", 8000}});
  const RunResult r = s.Run({"login"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.starts_with("HTTP POST: request error: POST \"" + platform.Url() + "/auth/cli/login\": ")) << r.out;
  EXPECT_EQ(s.ReadConfigFile(), before);
}

TEST_F(SignIn, DryRunsSendNothingAndStoreNothing) {
  const auto before = s.ReadConfigFile();
  RunResult r = s.Run({"--dry", "health"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "DRY RUN\nServer at " + platform.Url() + " is online\n");

  r = s.Run({"--dry", "register", "demo-token"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // Success is reported with an empty account name, because no answer was asked of the server.
  EXPECT_TRUE(r.out.starts_with("DRY RUN\nRegistration successful for account  on device ")) << r.out;
  EXPECT_EQ(r.err, "DRY RUN: the stored sign-in state was left unchanged\n");
  EXPECT_EQ(s.ReadConfigFile(), before);
  // Neither the dry health nor the dry register reached the server.
  EXPECT_TRUE(platform.Log().empty());

  // The token was not used up: the real registration still works.
  ASSERT_EQ(s.Run({"register", "demo-token"}).status, 0);
  ASSERT_EQ(s.Run({"login"}).status, 0);
  const auto signedIn = s.ReadConfigFile();
  platform.ClearLog();
  for (const std::string command : {"login", "logout"}) {
    // -d, like --dry, leaves both the signed-in state and the request log untouched.
    r = s.Run({"-d", command});
    EXPECT_EQ(r.status, 0) << command << r.out << r.err;
    EXPECT_EQ(s.ReadConfigFile(), signedIn) << command;
  }
  EXPECT_TRUE(platform.Log().empty());
}

TEST_F(SignIn, SignInCommandsWithoutAState) {
  RunResult r = s.Run({"login"});
  EXPECT_EQ(r.status, 1);
  // Without a registration the stored registration id is empty, and login fails while parsing it.
  EXPECT_EQ(r.out, "parsing registrationID: invalid UUID length: 0\n");

  r = s.Run({"logout"});
  EXPECT_EQ(r.status, 1);
  // The empty log below shows that logout failed in the client without sending anything.
  EXPECT_EQ(r.out, "logout failed: Unauthorized\n");
  EXPECT_TRUE(platform.Log().empty());

  r = s.Run({"register"});
  EXPECT_NE(r.status, 0);
  // Only a nonzero status is required, with the argument-count message on standard error.
  EXPECT_NE(r.err.find("accepts 1 arg(s), received 0"), std::string::npos) << r.err;
}

TEST_F(SignIn, AnUnreachableServer) {
  platform.Stop();
  RunResult r = s.Run({"health"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Server at " + platform.Url() + " is offline\n");

  r = s.Run({"-q", "health"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");

  r = s.Run({"version"});
  EXPECT_EQ(r.status, 0);
  // Without -q, version still succeeds, printing a line for the unreachable server before the
  // client part; with -q it fails with the request error instead.
  EXPECT_TRUE(r.out.starts_with("Server nicht erreichbar\nClient: ")) << r.out;

  r = s.Run({"-q", "version"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.starts_with("HTTP GET: request error: ")) << r.out;
}

TEST_F(SignIn, AnswersThatAreNotWhatTheProgramExpects) {
  // A 200 answer whose body is not JSON makes version -q fail while decoding, as version reads the
  // server version from /health.
  platform.AddFault({{"path", "/health"}, {"status", 200}, {"body", "{not json"}});
  RunResult r = s.Run({"-q", "version"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.starts_with("JSON Unmarshal: ")) << r.out;

  // times limits a fault to one request, so the next register passes the first step and meets the
  // one-time 204 on the completion step.
  platform.AddFault({{"path", "/auth/cli/register"}, {"drop", true}, {"times", 1}});
  r = s.Run({"register", "demo-token"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.starts_with("HTTP POST: request error: ")) << r.out;

  platform.AddFault({{"path", "/auth/cli/register/complete"}, {"status", 204}, {"body", ""}, {"times", 1}});
  r = s.Run({"register", "demo-token"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "register step 2 failed: 204 No Content\n");
}

TEST_F(SignIn, QuietHealthPrintsNothingAndSucceedsWhenTheServerAnswers) {
  const RunResult r = s.Run({"-q", "health"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  // Exactly one, because SetUp cleared the log after its own health request.
  EXPECT_EQ(platform.Requests("/health").size(), 1u);
}

TEST_F(SignIn, VersionQuietPrintsTheServerVersion) {
  const RunResult r = s.Run({"-q", "version"});
  EXPECT_EQ(r.status, 0);
  // Quiet version prints the bare version with no newline.
  EXPECT_EQ(r.out, "1.4.2");
}

}  // namespace
}  // namespace dz::e2e
