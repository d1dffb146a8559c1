#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/fmt.h"
#include "webdav/access_filter.h"
#include "webdav/handler.h"
#include "webdav/mem_fs.h"

extern char** environ;

namespace dz::webdav {
namespace {

constexpr const char* kLitmus = "/usr/bin/litmus";

// One run of the conformance tester: its suite, and whether the server asks for credentials.
struct LitmusRun {
  const char* suite;
  bool authenticated;
};

// Runs one suite of the WebDAV conformance tester against the handler over an in-memory file
// system served on a loopback port, also behind the access filter with a user (whose refusals
// close connections that carry a body); the suite must pass completely.
class LitmusSuite : public testing::TestWithParam<LitmusRun> {};

TEST_P(LitmusSuite, Passes) {
  if (::access(kLitmus, X_OK) != 0) GTEST_SKIP() << "litmus is not installed (scripts/install-deps installs it)";
  const LitmusRun run = GetParam();
  auto handler = std::make_shared<Handler>(std::make_shared<MemFS>(), std::make_shared<LockManager>());
  HttpServerOptions options;
  if (run.authenticated) options.CheckHeader = MakeAccessFilter(AccessRules{"alice", "s3cret"});
  auto server = HttpServer::Start(options, [handler](const Request& r) { return handler->Serve(r); });
  ASSERT_TRUE(server) << server.error().Text();

  // litmus writes its debug log into the working folder, so it runs in a folder of its own.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    core::Sprintf("dz-litmus-%d-%s-%v", ::getpid(), run.suite, run.authenticated);
  std::filesystem::create_directories(dir);
  const std::string output = (dir / "output.txt").string();
  const std::string url = core::Sprintf("http://127.0.0.1:%d/", (*server)->Port());

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<std::string> env{std::string("TESTS=") + run.suite};
  for (char** e = environ; *e; ++e) {
    if (!std::string_view(*e).starts_with("TESTS=")) env.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = kLitmus;
  std::string user = "alice", password = "s3cret";
  std::vector<char*> argv{program.data(), const_cast<char*>(url.c_str())};
  if (run.authenticated) argv.insert(argv.end(), {user.data(), password.data()});
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, kLitmus, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(spawned, 0) << "cannot start litmus";
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  (*server)->Stop(std::chrono::seconds(2));

  std::ifstream in(output);
  std::stringstream text;
  text << in.rdbuf();
  const bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::cout << text.str();
  EXPECT_TRUE(passed) << "litmus failed; its debug log is in " << dir;
  if (passed) std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Suites, LitmusSuite,
                         testing::Values(LitmusRun{"basic", false}, LitmusRun{"copymove", false},
                                         LitmusRun{"props", false}, LitmusRun{"locks", false}, LitmusRun{"http", false},
                                         LitmusRun{"basic", true}, LitmusRun{"copymove", true},
                                         LitmusRun{"props", true}, LitmusRun{"locks", true}, LitmusRun{"http", true}),
                         [](const testing::TestParamInfo<LitmusRun>& info) {
                           return std::string(info.param.suite) + (info.param.authenticated ? "Authenticated" : "");
                         });

}  // namespace
}  // namespace dz::webdav
