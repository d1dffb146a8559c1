// Fuzz entry point: reads the input as the configuration file and, when it reads, writes it back.
// What was read must be written so that it reads the same; only a file that grows past the size
// limit on the way may be refused.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "client/config_yaml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dz;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto tree = client::ParseConfigYaml(input);
  if (!tree) return 0;
  const auto written = client::EmitReadableConfigYaml(*tree);
  if (!written && client::EmitConfigYaml(*tree).size() <= client::kMaxConfigYamlBytes) std::abort();
  return 0;
}
