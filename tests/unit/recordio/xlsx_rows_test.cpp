#include "recordio/xlsx_rows.h"

#include <gtest/gtest.h>

#include "../fixture_file.h"


namespace dz::recordio {
namespace {

using dz::testing::ReadFixtureFile;

TEST(ReadXLSXRows, ReadsWorkbookOfAnotherWriter) {
  auto rows = ReadXLSXRows(ReadFixtureFile("other_writer.xlsx"));
  ASSERT_TRUE(rows.has_value()) << rows.error().Text();
  const std::vector<CSVRow> want = {
      {"ID", "Name", "Betrag", "Aktiv"},
      {"x1", "Müller & Söhne", "12.5", "TRUE"},
      {"x2", "", "7", "FALSE"},
  };
  EXPECT_EQ(*rows, want);
}

TEST(ReadXLSXRows, FollowsRelationsSharedStringsRichTextAndGaps) {
  // First sheet in workbook order is not sheet1.xml; strings live in a renamed part;
  // one string is rich text with a phonetic run that must not show.
  auto rows = ReadXLSXRows(ReadFixtureFile("handmade_rich.xlsx"));
  ASSERT_TRUE(rows.has_value()) << rows.error().Text();
  const std::vector<CSVRow> want = {
      {"Kopf", "", "inline & frei"},
      {},
      {"", "fett und normal", "TRUE", "3.25"},
  };
  EXPECT_EQ(*rows, want);
}

TEST(ReadXLSXRows, RejectsBrokenInput) {
  const std::string good = ReadFixtureFile("other_writer.xlsx");
  for (const std::string& bad : {std::string(), std::string("not a zip"), good.substr(0, good.size() / 2)}) {
    auto rows = ReadXLSXRows(bad);
    EXPECT_FALSE(rows.has_value());
  }
}

}  // namespace
}  // namespace dz::recordio
