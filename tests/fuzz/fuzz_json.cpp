// Fuzz entry point: reads the input as a json list of records, as an import does.

#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_record.h"
#include "recordio/json_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dz;
  using fuzz::FuzzRecord;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)recordio::FromJSON<std::vector<FuzzRecord>>(input, recordio::JSONReadOptions{.boundByInput = true});
  return 0;
}
