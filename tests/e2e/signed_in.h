#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "platform_process.h"

namespace dz::e2e {

// A sandbox registered and signed in at a fresh platform server, with an empty request log.
class SignedIn : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(s.Run({"--url", platform.Url(), "register", "demo-token"}).status, 0);
    ASSERT_EQ(s.Run({"login"}).status, 0);
    platform.ClearLog();
  }
  // Runs davezuz and expects status 0.
  RunResult Ok(const std::vector<std::string>& args, const std::string& input = "") {
    RunResult r = s.Run(args, input);
    EXPECT_EQ(r.status, 0) << testing::PrintToString(args) << "\nout: " << r.out << "\nerr: " << r.err;
    return r;
  }
  // The method and target of each logged request, oldest first; the log is cleared.
  std::vector<std::string> Targets() {
    std::vector<std::string> out;
    for (const auto& r : platform.Log())
      out.push_back(r["method"].get<std::string>() + " " + r["target"].get<std::string>());
    platform.ClearLog();
    return out;
  }

  PlatformProcess platform;
  Sandbox s;
};

}  // namespace dz::e2e
