// Fuzz entry point: sets every member of a record from the input as a cell text, as a stored
// workbook number and as a date shown through the input as format code; reads it as a point in time.

#include <cstdint>
#include <string_view>

#include "core/types/parse_time.h"
#include "fuzz_record.h"
#include "recordio/cell.h"
#include "recordio/xlsx_dates.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dz;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz::FuzzRecord record;
  const recordio::TypeInfo& type = recordio::TypeInfoOf<fuzz::FuzzRecord>();
  const core::Time when = core::Time::Unix(1711852215, 0);
  for (const recordio::Member& member : type.members) {
    const recordio::MutView field{&member.type(), member.Of(&record)};
    if (member.embedded) continue;
    (void)recordio::Parse(field, input);
    (void)recordio::ParseNumber(field, input);
    (void)recordio::ParseDate(field, when, input, input);
  }
  (void)core::ParseTime(input);
  (void)recordio::IsDateFormatCode(input);
  (void)recordio::FormatDateCell(when, 45382.1, input);
  return 0;
}
