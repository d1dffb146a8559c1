#include <cstdio>
#include <string>
#include <vector>

#include "core/buildinfo.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  dz::core::InitBuildInfo();
  if (args.size() > 1 && args[1] == "version") {
    std::printf("Client: %s\n", dz::core::Build().FullVersion.c_str());
  }
  return 0;
}
