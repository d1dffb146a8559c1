#pragma once

// A test fixture for `davezuz serve` over the test platform server: a sandbox registered and
// signed in there, and serve started on a free port on demand.

#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "platform_process.h"
#include "serve_process.h"

namespace dz::e2e {

// A signed-in sandbox with its own platform server; Start runs serve in it.
class ServedBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(s.Run({"--url", platform.Url(), "register", "demo-token"}).status, 0);
    ASSERT_EQ(s.Run({"login"}).status, 0);
    platform.ClearLog();
  }

  void TearDown() override {
    if (HasFailure() && serve) std::cout << "serve out:\n" << serve->out << "serve err:\n" << serve->err;
  }

  // Starts serve with `args` on a free port and waits until it accepts connections.
  void Start(std::vector<std::string> args = {}) {
    port = FreePort();
    args.insert(args.begin(), {"-p", std::to_string(port)});
    serve = std::make_unique<ServeProcess>(s, args);
    ASSERT_TRUE(serve->WaitUntilServing(port)) << serve->out << serve->err;
  }

  // The URL of a file of the served folder over plain HTTP (`name` as it goes on the wire).
  std::string Url(std::string_view name) const {
    return "http://127.0.0.1:" + std::to_string(port) + "/" + std::string(name);
  }

  // Seeds the platform with `count` generated partners, numbered from 1.
  void SeedPartners(int count) {
    platform.Seed({{"group", "api"}, {"resource", "partner"}, {"count", count}, {"first", 1}});
  }

  // Runs curl with `args`, printing the body and then the status code.
  RunResult CurlStatus(std::vector<std::string> args) {
    args.insert(args.begin(), {"-w", "%{http_code}"});
    return Curl(s, args);
  }

  PlatformProcess platform;
  ServeSandbox s;
  int port = 0;
  std::unique_ptr<ServeProcess> serve;
};

}  // namespace dz::e2e
