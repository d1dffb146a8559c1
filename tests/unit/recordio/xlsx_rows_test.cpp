#include "recordio/xlsx_rows.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace dz::recordio {
namespace {

std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(DZ_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

TEST(ReadXLSXRows, ReadsWorkbookOfAnotherWriter) {
  auto rows = ReadXLSXRows(ReadFixture("other_writer.xlsx"));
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
  auto rows = ReadXLSXRows(ReadFixture("handmade_rich.xlsx"));
  ASSERT_TRUE(rows.has_value()) << rows.error().Text();
  const std::vector<CSVRow> want = {
      {"Kopf", "", "inline & frei"},
      {},
      {"", "fett und normal", "TRUE", "3.25"},
  };
  EXPECT_EQ(*rows, want);
}

TEST(ReadXLSXRows, RejectsBrokenInput) {
  const std::string good = ReadFixture("other_writer.xlsx");
  for (const std::string& bad : {std::string(), std::string("not a zip"), good.substr(0, good.size() / 2)}) {
    auto rows = ReadXLSXRows(bad);
    EXPECT_FALSE(rows.has_value());
  }
}

}  // namespace
}  // namespace dz::recordio
