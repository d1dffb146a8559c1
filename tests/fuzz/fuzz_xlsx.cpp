// Fuzz entry point: reads the input as a xlsx list of records, and a custom property of it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_record.h"
#include "recordio/xlsx_properties.h"
#include "recordio/xlsx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dz;
  using fuzz::FuzzRecord;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)recordio::FromXLSX<std::vector<FuzzRecord>>(input);
  (void)recordio::ReadXLSXCustomProperty(input, "token");
  return 0;
}
