// Fuzz entry point: reads the input as a json list of records, as an import does, and checks that
// the decoder of list answers, fed the input in pieces, reads what the whole reading reads.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_record.h"
#include "recordio/json_reader.h"
#include "recordio/json_writer.h"

namespace {

using namespace dz;
using fuzz::FuzzRecord;

// The outcome of a reading: the records as JSON, or nothing for a failure.
std::string Outcome(const core::Status& st, const std::vector<FuzzRecord>& records) {
  if (!st) return "failed";
  auto json = recordio::ToJSON(recordio::View(records));
  return json ? *json : "unwritable";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)recordio::FromJSON<std::vector<FuzzRecord>>(input, recordio::JSONReadOptions{.boundByInput = true});

  std::vector<FuzzRecord> whole;
  const core::Status read = recordio::ReadJSONInto(recordio::MutableView(whole), input);
  std::vector<FuzzRecord> pieces;
  recordio::JSONListDecoder decoder(recordio::MutableView(pieces), {});
  decoder.ExpectBytes(size);
  // The pieces are as long as the first byte says, so that each input splits its own way.
  const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 64;
  core::Status decoded;
  for (std::size_t at = 0; at < size && decoded; at += piece) decoded = decoder.Take(input.substr(at, piece));
  if (decoded) decoded = decoder.Finish();
  if (Outcome(read, whole) != Outcome(decoded, pieces)) std::abort();
  return 0;
}
