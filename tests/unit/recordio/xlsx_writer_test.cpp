#include "recordio/xlsx_writer.h"

#include <gtest/gtest.h>

#include <zip.h>

#include "fixture_records.h"
#include "recordio/xlsx_rows.h"
#include "sheet_texts.h"

namespace dz::recordio {
namespace {

// A record whose XLSX header differs from its CSV header.
struct Ledger {
  std::string ID;
  std::string Hidden;
  double Amount = 0;
};
void describe(RecordBuilder<Ledger>& b) {
  b.name("Ledger")
      .field<&Ledger::ID>("ID", R"(csv:"id" xlsx:"Identifier")")
      .field<&Ledger::Hidden>("Hidden", R"(csv:"hidden" xlsx:"-")")
      .field<&Ledger::Amount>("Amount", R"(csv:"amount")");
}

// The text of one part of a workbook.
std::string Part(const std::string& workbook, const char* name) {
  zip_error_t error;
  zip_source_t* source = zip_source_buffer_create(workbook.data(), workbook.size(), 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) return {};
  std::string text;
  if (zip_file_t* file = zip_fopen(archive, name, 0)) {
    char buf[4096];
    for (zip_int64_t n; (n = zip_fread(file, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    zip_fclose(file);
  }
  zip_close(archive);
  return text;
}

TEST(XlsxWriterTest, HeaderAndRowsAsTextCells) {
  const std::vector<Ledger> rows{{"00123", "x", 1.5}, {"2024-01-02", "y", 0}};
  const auto workbook = ToXLSX(rows);
  ASSERT_TRUE(workbook) << workbook.error().Text();
  const auto sheet = ReadXLSXSheet(*workbook);
  ASSERT_TRUE(sheet) << sheet.error().Text();
  const auto read = testing::SheetTexts(*sheet);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0], (CSVRow{"Identifier", "amount"}));
  EXPECT_EQ(read[1], (CSVRow{"00123", "1.500000"}));
  EXPECT_EQ(read[2], (CSVRow{"2024-01-02", "0.000000"}));
  const std::string part = Part(*workbook, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(part.find("t=\"n\""), std::string::npos);
  EXPECT_NE(Part(*workbook, "xl/workbook.xml").find("name=\"Sheet1\""), std::string::npos);
  // The one sheet is the active one.
  EXPECT_NE(part.find("tabSelected=\"1\""), std::string::npos);
}

TEST(XlsxWriterTest, SameChecksAsCsv) {
  auto empty = ToXLSX(std::vector<Ledger>{});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().Text(), "data is empty");
  auto single = ToXLSX(Ledger{});
  ASSERT_FALSE(single);
  EXPECT_EQ(single.error().Text(), "data must be a slice");
}

}  // namespace
}  // namespace dz::recordio
