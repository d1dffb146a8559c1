/*
 * Checks that FromXLSX fills a list of records from a workbook's sheet by matching header cells to
 * the xlsx names given in each describe function, and that it reports headers matching no member
 * on stderr. Each test reads workbook bytes from a fixture file, runs the reader under a stderr
 * capture and compares record members and warning text. The failure test builds broken inputs out
 * of a good workbook and checks that each error names the step that noticed it.
 */
#include "recordio/xlsx_reader.h"

#include <gtest/gtest.h>

#include "../fixture_file.h"

#include <optional>
#include <string>
#include <vector>

#include "capture_stdout.h"
#include "core/types/currency.h"
#include "core/types/date_de.h"
#include "core/types/time.h"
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
// ID and Amount are found under their xlsx names "ID" and "Betrag", Active under "Aktiv". Name has
// only a csv tag, yet the test expects it filled from the "Name" column. Note is tagged xlsx:"-",
// and no Note column is checked.
void describe(RecordBuilder<Booking>& b) {
  b.field<&Booking::ID>(R"(xlsx:"ID" csv:"id")")
      .field<&Booking::Name>(R"(csv:"Name")")
      .field<&Booking::Amount>(R"(xlsx:"Betrag")")
      .field<&Booking::Active>(R"(xlsx:"Aktiv")")
      .field<&Booking::Note>(R"(csv:"note" xlsx:"-")");
}

// The sheet holds "12.5" as the first amount, so the expected "12.50" is the Currency's own text
// form. The second row's empty Name cell leaves Name as the empty string.
TEST(XlsxReaderTest, ReadsAWorkbookOfAnotherWriter) {
  std::vector<Booking> list;
  // An ASSERT inside the lambda returns only from the lambda, so on failure list stays empty and
  // the size check below fails as well.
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
  // An empty capture means every header of this fixture found a member.
  EXPECT_EQ(warnings, "");
}

// The fixture's headers are "Kopf", an empty one and "inline & frei", and none names a member of
// Booking. All three appear in the warning: the first as "kopf", the empty one as nothing between
// two commas.
TEST(XlsxReaderTest, ReportsHeadersWithoutColumnIncludingEmptyOnes) {
  const std::string warnings = testing::CaptureStderr([&] {
    const auto list = FromXLSX<std::vector<Booking>>(ReadFixtureFile("handmade_rich.xlsx"));
    ASSERT_TRUE(list.has_value()) << list.error().Text();
    // The empty second row gives no record, the third row one.
    EXPECT_EQ(list->size(), 1u);
  });
  EXPECT_EQ(warnings, "unknown header(s): kopf, , inline & frei\n");
}

// The columns of the workbooks with typed cells (tests/fixtures/make_typed_cells.py).
struct Typed {
  std::string Name;
  std::int64_t Count = 0;
  double Score = 0;
  std::optional<core::Time> When;
  core::DateDE Due;
  std::string Note;
  std::string Shown;
};
void describe(RecordBuilder<Typed>& b) {
  b.field<&Typed::Name>(R"(csv:"name")")
      .field<&Typed::Count>(R"(csv:"count")")
      .field<&Typed::Score>(R"(csv:"score")")
      .field<&Typed::When>(R"(csv:"when")")
      .field<&Typed::Due>(R"(csv:"due")")
      .field<&Typed::Note>(R"(csv:"note")")
      .field<&Typed::Shown>(R"(csv:"shown")");
}

// Both files must give identical results, so the reader has to turn each workbook's date serials
// into the same times and dates despite their different epochs.
TEST(XlsxReaderTest, NumbersAreTheirValueAndDateStylesGiveDates) {
  // The same cells in a workbook counting from 1900 and one counting from 1904.
  for (const char* fixture : {"typed_cells.xlsx", "typed_cells_1904.xlsx"}) {
    const auto list = FromXLSX<std::vector<Typed>>(ReadFixtureFile(fixture));
    ASSERT_TRUE(list.has_value()) << fixture << ": " << list.error().Text();
    // The empty third row gives no record.
    ASSERT_EQ(list->size(), 2u) << fixture;
    const Typed& a = (*list)[0];
    EXPECT_EQ(a.Count, 1234) << fixture;
    EXPECT_DOUBLE_EQ(a.Score, 1.234) << fixture;
    ASSERT_TRUE(a.When.has_value());
    EXPECT_EQ(a.When->RFC3339(), "2024-03-31T02:30:15Z") << fixture;
    EXPECT_EQ(a.Due.String(), "31.03.2024") << fixture;
    // Text members take the text the cell's format shows.
    EXPECT_EQ(a.Note, "31.03.2024 02:05 PM") << fixture;
    EXPECT_EQ(a.Shown, "2024-03-31") << fixture;
    const Typed& b = (*list)[1];
    EXPECT_EQ(b.Name, "b");
    EXPECT_EQ(b.Count, 7);
    EXPECT_DOUBLE_EQ(b.Score, 0.5);
    // In the workbook counting from 1904 this time lies half a day after its epoch, so even a
    // serial near zero must read as a date.
    EXPECT_EQ(b.When->RFC3339(), "1904-01-01T12:00:00Z") << fixture;
    EXPECT_EQ(b.Due.String(), "02.01.1904") << fixture;
  }
}

// Three failures at three steps: bytes that are no zip fail when the reader opens, a non-list
// target fails before any row is matched, and a workbook whose sheet cannot be found fails at a
// step the test leaves open.
TEST(XlsxReaderTest, FailuresNameTheirStep) {
  const std::string good = ReadFixtureFile("other_writer.xlsx");
  EXPECT_EQ(FromXLSX<std::vector<Booking>>("not a workbook").error().Text(),
            "error opening xlsx reader: zip: not a valid zip file");
  EXPECT_EQ(FromXLSX<Booking>(good).error().Text(), "type is not a slice");
  // A workbook whose sheet is missing is no valid workbook, whatever step notices it.
  std::string damaged = good;
  // The new name has the same ten characters, so the archive's length and offsets stay as they
  // were; matches are found only where the name is stored as plain bytes. Searching on from at
  // cannot find the same spot twice, because "sheetX.xml" no longer matches.
  for (std::size_t at = damaged.find("sheet1.xml"); at != std::string::npos; at = damaged.find("sheet1.xml", at)) {
    damaged.replace(at, 10, "sheetX.xml");
  }
  const auto list = FromXLSX<std::vector<Booking>>(damaged);
  ASSERT_FALSE(list.has_value());
  EXPECT_TRUE(list.error().Text().starts_with("error ")) << list.error().Text();
}

}  // namespace
}  // namespace dz::recordio
