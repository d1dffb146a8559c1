#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/config.h"
#include "client/settings.h"
#include "core/i18n.h"
#include "core/startup.h"
#include "platform/platform_server.h"

namespace dz::client {

// A temporary configuration folder whose current server is an in-process platform server.
class PlatformTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::vector<std::string> args{"test"};
    core::StartCatalogue(args);
    core::LoadClientCatalogue();
  }

  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "dz-http-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    InitConfigIn(dir_ / "orvu");
    auto server = platform::PlatformServer::Start(0);
    ASSERT_TRUE(server.has_value()) << server.error().Text();
    platform_ = std::move(*server);
    EXPECT_TRUE(SetServerUrl(platform_->Url()));
    SetDryRun(false);
  }

  void TearDown() override {
    SetDryRun(false);
    core::i18n::SetDefaultLanguage("en");
    platform_->Stop();
    std::filesystem::remove_all(dir_);
  }

  // The requests the platform server received, oldest first.
  std::vector<platform::LoggedRequest> Log() { return platform_->Control().Log(); }

  // The value of a header of a logged request (names compared without regard to case).
  static std::optional<std::string> HeaderOf(const platform::LoggedRequest& r, std::string_view name) {
    for (const auto& [n, v] : r.Headers) {
      if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(),
                                                [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
        return v;
    }
    return std::nullopt;
  }

  // The configuration file's content (empty when it does not exist).
  std::string ConfigFileText() const {
    std::ifstream in(dir_ / "orvu" / "config.yaml", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir_;
  std::unique_ptr<platform::PlatformServer> platform_;
};

}  // namespace dz::client
