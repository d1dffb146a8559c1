// Fuzz entry point: reads the input as a csv list of records, and its header as the check of a
// table's columns reads it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_record.h"
#include "recordio/csv_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dz;
  using fuzz::FuzzRecord;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)recordio::FromCSV<std::vector<FuzzRecord>>(input);
  (void)recordio::ReadCSVHeaderNames(input);
  return 0;
}
