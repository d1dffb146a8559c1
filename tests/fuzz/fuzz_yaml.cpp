// Fuzz entry point: reads the input as a yaml list of records.

#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_record.h"
#include "recordio/yaml_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dz;
  using fuzz::FuzzRecord;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)recordio::FromYAML<std::vector<FuzzRecord>>(input);
  return 0;
}
