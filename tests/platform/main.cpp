// dz_platform: the test platform server as a program. Prints its base URL on standard output,
// then serves until it receives SIGINT or SIGTERM. "--seed api/partner=100000" fills a resource
// with generated records before serving.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/platform_server.h"

namespace {

int Usage() {
  std::cerr << "usage: dz_platform [--port N] [--token TOKEN ACCOUNT FULLNAME]... [--seed GROUP/RESOURCE=COUNT]...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long port = 0;
  std::vector<std::pair<std::string, dz::platform::TokenGrant>> tokens;
  struct SeedRequest {
    std::string group, resource;
    unsigned long count;
  };
  std::vector<SeedRequest> seeds;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      char* end = nullptr;
      port = std::strtoul(argv[++i], &end, 10);
      if (*end != '\0' || port > 65535) return Usage();
    } else if (arg == "--seed" && i + 1 < argc) {
      const std::string_view request = argv[++i];
      const auto slash = request.find('/'), eq = request.find('=');
      if (slash == std::string_view::npos || eq == std::string_view::npos || eq < slash) return Usage();
      char* end = nullptr;
      const std::string count(request.substr(eq + 1));
      const unsigned long n = std::strtoul(count.c_str(), &end, 10);
      if (count.empty() || *end != '\0') return Usage();
      seeds.push_back(
          {std::string(request.substr(0, slash)), std::string(request.substr(slash + 1, eq - slash - 1)), n});
    } else if (arg == "--token" && i + 3 < argc) {
      tokens.emplace_back(argv[i + 1], dz::platform::TokenGrant{argv[i + 2], argv[i + 3]});
      i += 3;
    } else {
      return Usage();
    }
  }

  // Block the stop signals before any thread starts, so only sigwait below receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  auto server = dz::platform::PlatformServer::Start(static_cast<std::uint16_t>(port));
  if (!server) {
    std::cerr << "dz_platform: " << server.error().Text() << "\n";
    return 1;
  }
  for (auto& [token, grant] : tokens) (*server)->Auth().AddToken(token, grant);
  for (const auto& seed : seeds) (*server)->Records().Seed(seed.group, seed.resource, seed.count);
  std::cout << (*server)->Url() << std::endl;

  int received = 0;
  sigwait(&stopSignals, &received);
  (*server)->Stop();
  return 0;
}
