#include "recordio/xlsx_reader.h"

#include <gtest/gtest.h>

#include "../fixture_file.h"

#include <string>
#include <vector>

#include "capture_stdout.h"
#include "core/types/currency.h"
#include "reader_records.h"

namespace dz::recordio {
namespace {

using dz::testing::ReadFixtureFile;

// The columns of the workbook that another program wrote.
struct Booking {
  std::string ID;
  std::string Name;
  core::Currency Amount;
  bool Active = false;
  std::string Note;
};
void describe(RecordBuilder<Booking>& b) {
  b.name("Booking")
      .field<&Booking::ID>("ID", R"(xlsx:"ID" csv:"id")")
      .field<&Booking::Name>("Name", R"(csv:"Name")")
      .field<&Booking::Amount>("Amount", R"(xlsx:"Betrag")")
      .field<&Booking::Active>("Active", R"(xlsx:"Aktiv")")
      .field<&Booking::Note>("Note", R"(csv:"note" xlsx:"-")");
}

TEST(XlsxReaderTest, ReadsAWorkbookOfAnotherWriter) {
  std::vector<Booking> list;
  const std::string warnings = testing::CaptureStderr([&] {
    auto read = FromXLSX<std::vector<Booking>>(ReadFixtureFile("other_writer.xlsx"));
    ASSERT_TRUE(read.has_value()) << read.error().Text();
    list = std::move(*read);
  });
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].ID, "x1");
  EXPECT_EQ(list[0].Name, "Müller & Söhne");
  EXPECT_EQ(list[0].Amount.String(), "12.50");
  EXPECT_TRUE(list[0].Active);
  EXPECT_EQ(list[1].Name, "");
  EXPECT_FALSE(list[1].Active);
  EXPECT_EQ(warnings, "");
}

TEST(XlsxReaderTest, ReportsHeadersWithoutColumnIncludingEmptyOnes) {
  const std::string warnings = testing::CaptureStderr([&] {
    const auto list = FromXLSX<std::vector<Booking>>(ReadFixtureFile("handmade_rich.xlsx"));
    ASSERT_TRUE(list.has_value()) << list.error().Text();
    // The empty second row gives no record, the third row one.
    EXPECT_EQ(list->size(), 1u);
  });
  EXPECT_EQ(warnings, "unknown header(s): kopf, , inline & frei\n");
}

TEST(XlsxReaderTest, FailuresNameTheirStep) {
  const std::string good = ReadFixtureFile("other_writer.xlsx");
  EXPECT_EQ(FromXLSX<std::vector<Booking>>("not a workbook").error().Text(),
            "error opening xlsx reader: zip: not a valid zip file");
  EXPECT_EQ(FromXLSX<Booking>(good).error().Text(), "type is not a slice");
  // A workbook whose sheet is missing is no valid workbook, whatever step notices it.
  std::string damaged = good;
  for (std::size_t at = damaged.find("sheet1.xml"); at != std::string::npos; at = damaged.find("sheet1.xml", at)) {
    damaged.replace(at, 10, "sheetX.xml");
  }
  const auto list = FromXLSX<std::vector<Booking>>(damaged);
  ASSERT_FALSE(list.has_value());
  EXPECT_TRUE(list.error().Text().starts_with("error ")) << list.error().Text();
}

}  // namespace
}  // namespace dz::recordio
