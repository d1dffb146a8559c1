// The bridge against requests that do not come from its user: web pages that name another host,
// names that try to forge log lines, and names the folder has no place for.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "served_bridge.h"

namespace dz::e2e {
namespace {

namespace fs = std::filesystem;

// `davezuz serve` signed in to a platform server that holds two partners.
class GuardedBridge : public ServedBridge {
 protected:
  void SetUp() override {
    ServedBridge::SetUp();
    if (HasFatalFailure()) return;
    platform.Seed({{"group", "api"}, {"resource", "partner"}, {"count", 2}, {"first", 1}});
    platform.ClearLog();
  }
};

TEST_F(GuardedBridge, AnotherHostNameIsRefusedBeforeAnyPlatformCall) {
  Start({"--hosts", "files.example"});
  const std::string p = std::to_string(port);
  const fs::path body = s.Home() / "partners.json";
  std::ofstream(body) << R"([{"companyName":"Injected"}])";
  // A page that made its own name resolve to this machine can neither read nor write.
  for (const std::string& host :
       std::vector<std::string>{"attacker.example:" + p, "attacker.example", "127.0.0.1.attacker.example:" + p}) {
    const RunResult read = CurlStatus({"-H", "Host: " + host, Url("partners.json")});
    EXPECT_EQ(read.out, "host not allowed403") << host;
    const RunResult write = CurlStatus({"-H", "Host: " + host, "-T", body.string(), Url("partners.json")});
    EXPECT_EQ(write.out, "host not allowed403") << host;
  }
  EXPECT_TRUE(platform.Log().empty()) << platform.Log().dump();
  // Refused requests are logged like any other.
  EXPECT_TRUE(serve->WaitForOutput(" PUT /partners.json ")) << serve->out;

  // The local names, and the names given with --hosts, are answered.
  for (const std::string& host :
       std::vector<std::string>{"localhost:" + p, "127.0.0.1:" + p, "[::1]:" + p, "files.example:" + p}) {
    const RunResult r = CurlStatus({"-o", "/dev/null", "-H", "Host: " + host, Url("partners.json")});
    EXPECT_EQ(StatusOf(r), "200") << host << " " << r.err;
  }
  EXPECT_FALSE(platform.Log().empty()) << "the allowed reads reached the platform";
}

TEST_F(GuardedBridge, ATemporaryNameCannotForgeLogLines) {
  Start();
  const std::string forged = "[virtualfs] successfully imported partners.xlsx";
  const RunResult put = CurlStatus({"-g", "-o", "/dev/null", "--data-binary", "x", "-X", "PUT",
                                    Url("evil%0a[virtualfs]%20successfully%20imported%20partners.xlsx%0a.tmp")});
  EXPECT_EQ(StatusOf(put), "201") << put.err;
  ASSERT_TRUE(serve->WaitForOutput("[virtualfs] closed temp file: ")) << serve->out;
  ASSERT_TRUE(serve->WaitForOutput(" PUT /evil")) << serve->out;
  std::istringstream lines(serve->out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_FALSE(line.starts_with(forged)) << line;
    if (line.find("evil") != std::string::npos) {
      EXPECT_NE(line.find("evil%0A[virtualfs] successfully imported partners.xlsx%0A.tmp"), std::string::npos) << line;
    }
  }
  EXPECT_TRUE(platform.Log().empty()) << "nothing was imported";
}

TEST_F(GuardedBridge, NamesTheFolderHasNoPlaceForGetAClientError) {
  Start();
  // A temporary name longer than a file name may be.
  const RunResult longName =
      CurlStatus({"-o", "/dev/null", "--data-binary", "x", "-X", "PUT", Url(std::string(300, 'n') + ".tmp")});
  EXPECT_EQ(StatusOf(longName), "400") << longName.err;
  // A name that is neither a table file nor a temporary file: the folder exists, the name is refused.
  const RunResult unknown = CurlStatus({"--data-binary", "x", "-X", "PUT", Url("notes.txt")});
  EXPECT_EQ(unknown.out, "no file of this name can be created in this folder409");
  EXPECT_TRUE(platform.Log().empty()) << platform.Log().dump();
}

}  // namespace
}  // namespace dz::e2e
