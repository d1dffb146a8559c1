#include "recordio/xlsx_rows.h"

#include <gtest/gtest.h>

#include "../fixture_file.h"
#include "sheet_texts.h"

namespace dz::recordio {
namespace {

using dz::testing::ReadFixtureFile;

TEST(ReadXLSXRows, ReadsWorkbookOfAnotherWriter) {
  auto sheet = ReadXLSXSheet(ReadFixtureFile("other_writer.xlsx"));
  ASSERT_TRUE(sheet.has_value()) << sheet.error().Text();
  const std::vector<CSVRow> want = {
      {"ID", "Name", "Betrag", "Aktiv"},
      {"x1", "Müller & Söhne", "12.5", "TRUE"},
      {"x2", "", "7", "FALSE"},
  };
  EXPECT_EQ(testing::SheetTexts(*sheet), want);
}

TEST(ReadXLSXRows, FollowsRelationsSharedStringsRichTextAndGaps) {
  // First sheet in workbook order is not sheet1.xml; strings live in a renamed part;
  // one string is rich text with a phonetic run that must not show.
  // The empty second row is not kept, and neither is the cell right of the header's last one.
  auto sheet = ReadXLSXSheet(ReadFixtureFile("handmade_rich.xlsx"));
  ASSERT_TRUE(sheet.has_value()) << sheet.error().Text();
  const std::vector<CSVRow> want = {
      {"Kopf", "", "inline & frei"},
      {"", "fett und normal", "TRUE"},
  };
  EXPECT_EQ(testing::SheetTexts(*sheet), want);
  EXPECT_EQ(sheet->Position(1), 2u);
}

TEST(ReadXLSXRows, RejectsBrokenInput) {
  const std::string good = ReadFixtureFile("other_writer.xlsx");
  for (const std::string& bad : {std::string(), std::string("not a zip"), good.substr(0, good.size() / 2)}) {
    auto sheet = ReadXLSXSheet(bad);
    EXPECT_FALSE(sheet.has_value());
  }
}

}  // namespace
}  // namespace dz::recordio
