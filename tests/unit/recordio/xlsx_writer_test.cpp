#include "recordio/xlsx_writer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include "capture_stdout.h"
#include "fixture_records.h"
#include "recordio/xlsx_rows.h"
#include "sheet_texts.h"
#include "workbook_part.h"

namespace dz::recordio {
namespace {

// A record whose XLSX header differs from its CSV header.
struct Ledger {
  std::string ID;
  std::string Hidden;
  double Amount = 0;
};
void describe(RecordBuilder<Ledger>& b) {
  b.field<&Ledger::ID>(R"(csv:"id" xlsx:"Identifier")")
      .field<&Ledger::Hidden>(R"(csv:"hidden" xlsx:"-")")
      .field<&Ledger::Amount>(R"(csv:"amount")");
}

using testing::WorkbookPart;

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
  const std::string part = WorkbookPart(*workbook, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(part.find("t=\"n\""), std::string::npos);
  EXPECT_NE(WorkbookPart(*workbook, "xl/workbook.xml").find("name=\"Sheet1\""), std::string::npos);
  // The one sheet is the active one.
  EXPECT_NE(part.find("tabSelected=\"1\""), std::string::npos);
}

// Text members carry the Text number format in their columns and cells, so that a spreadsheet
// keeps what is typed there as text; numbers, amounts, booleans and lists keep General.
TEST(XlsxWriterTest, TextMembersCarryTheTextNumberFormat) {
  const fixture::Person person = fixture::SamplePerson();
  const auto workbook = ToXLSX(std::vector<fixture::Person>{person});
  ASSERT_TRUE(workbook) << workbook.error().Text();
  const std::string sheet = WorkbookPart(*workbook, "xl/worksheets/sheet1.xml");
  // id, notes, street, city and name are texts (A to E); age, balance, active and tags (F to I)
  // are not.
  EXPECT_NE(sheet.find("<cols><col min=\"1\" max=\"5\" width=\"9.140625\" style=\"1\"/></cols><sheetData>"),
            std::string::npos)
      << sheet;
  for (const char* cell : {"A1", "E1", "A2", "D2", "E2"}) {
    EXPECT_NE(sheet.find("r=\"" + std::string(cell) + "\" s=\"1\" t=\"inlineStr\""), std::string::npos) << cell;
  }
  for (const char* cell : {"F1", "F2", "G2", "H2", "I2"}) {
    EXPECT_NE(sheet.find("r=\"" + std::string(cell) + "\" t=\"inlineStr\""), std::string::npos) << cell;
  }
  const std::string styles = WorkbookPart(*workbook, "xl/styles.xml");
  EXPECT_NE(styles.find("<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
                        "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                        "applyNumberFormat=\"1\"/></cellXfs>"),
            std::string::npos)
      << styles;
  // The styles change nothing of what the cells read as.
  const auto read = testing::SheetTexts(*ReadXLSXSheet(*workbook));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1][4], person.Name);
}

TEST(XlsxWriterTest, EmptyTextLeavesTheCellOut) {
  const auto workbook = ToXLSX(std::vector<Ledger>{{"", "x", 2}});
  ASSERT_TRUE(workbook) << workbook.error().Text();
  const std::string part = WorkbookPart(*workbook, "xl/worksheets/sheet1.xml");
  // Other programs read an empty text cell as a text, not as an empty cell.
  EXPECT_EQ(part.find("r=\"A2\""), std::string::npos);
  EXPECT_NE(part.find("r=\"B2\""), std::string::npos);
}

// A record of one text column.
struct Note {
  std::string Text;
};
void describe(RecordBuilder<Note>& b) { b.field<&Note::Text>(R"(csv:"text")"); }

// The texts of the cells of column A as another program reads them, "_xHHHH_" escapes decoded as
// the spreadsheet programs decode them; one JSON string per line. Empty when python3 with
// openpyxl is missing.
std::string ReadWithOpenpyxl(const std::string& workbook) {
  char path[] = "/tmp/dz-xlsx-test-XXXXXX.xlsx";
  const int fd = mkstemps(path, 5);
  if (fd < 0) return {};
  const bool written = write(fd, workbook.data(), workbook.size()) == static_cast<ssize_t>(workbook.size());
  close(fd);
  std::string out;
  if (written) {
    const std::string command = std::string(DZ_PYTHON3) +
                                " -c 'import json, sys, openpyxl\n"
                                "from openpyxl.utils.escape import unescape\n"
                                "for row in openpyxl.load_workbook(sys.argv[1]).active.iter_rows(values_only=True):\n"
                                "    print(json.dumps(unescape(row[0])))' " +
                                path + " 2>&1";
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buf[4096];
      for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
      if (pclose(pipe) != 0) out = "failed: " + out;
    }
  }
  unlink(path);
  return out;
}

TEST(XlsxWriterTest, EveryTextOpensAndReadsBackAsWritten) {
  const std::vector<Note> notes{{std::string("nul\0inside", 10)},
                                {"bell\a tab\t line\nvt\v esc\x1b del\x7f"},
                                {"_x0041_ looks like an escape"},
                                {"carriage\r return, pair\r\n and <b>&amp;</b>"},
                                {"  blanks around\t"},
                                {std::string(32'767, 'x')},
                                {"\xF0\x9F\x98\x80 emoji and Köln"}};
  std::string warnings;
  core::Result<std::string> workbook;
  warnings = testing::CaptureStderr([&] { workbook = ToXLSX(notes); });
  ASSERT_TRUE(workbook) << workbook.error().Text();
  EXPECT_EQ(warnings, "");
  const auto sheet = ReadXLSXSheet(*workbook);
  ASSERT_TRUE(sheet) << sheet.error().Text();
  const auto read = testing::SheetTexts(*sheet);
  ASSERT_EQ(read.size(), notes.size() + 1);
  for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(read[i + 1][0], notes[i].Text) << i;

  const std::string other = ReadWithOpenpyxl(*workbook);
  if (other.empty()) GTEST_SKIP() << "python3 with openpyxl is not installed";
  std::string want = "\"text\"\n";
  for (const Note& n : notes) want += nlohmann::json(n.Text).dump(-1, ' ', true) + "\n";
  EXPECT_TRUE(other == want) << other.substr(0, 600);
}

TEST(XlsxWriterTest, InvalidUTF8BecomesTheReplacementCharacter) {
  const std::vector<Note> notes{{"fine"}, {"K\xF6ln"}, {"\xFF\xFE"}};
  core::Result<std::string> workbook;
  const std::string warnings = testing::CaptureStderr([&] { workbook = ToXLSX(notes); });
  ASSERT_TRUE(workbook) << workbook.error().Text();
  EXPECT_EQ(warnings, "xlsx: invalid UTF-8 in record 2, column text replaced by U+FFFD\n");
  const auto read = testing::SheetTexts(*ReadXLSXSheet(*workbook));
  EXPECT_EQ(read[2][0], "K\uFFFDln");
  EXPECT_EQ(read[3][0], "\uFFFD\uFFFD");
  const std::string other = ReadWithOpenpyxl(*workbook);
  if (other.empty()) GTEST_SKIP() << "python3 with openpyxl is not installed";
  EXPECT_EQ(other, "\"text\"\n\"fine\"\n\"K\\ufffdln\"\n\"\\ufffd\\ufffd\"\n");
}

TEST(XlsxWriterTest, TextLongerThanACellFailsTheExport) {
  const std::vector<Note> notes{{"short"}, {std::string(32'768, 'x')}};
  const auto workbook = ToXLSX(notes);
  ASSERT_FALSE(workbook);
  EXPECT_EQ(workbook.error().Text(),
            "xlsx: record 2, column text: text of 32768 characters is longer than a cell holds (32767)");
  // Characters beyond U+FFFF count twice, as the spreadsheet programs count them.
  std::string emoji;
  for (int i = 0; i < 16'384; ++i) emoji += "\xF0\x9F\x98\x80";
  EXPECT_FALSE(ToXLSX(std::vector<Note>{{emoji}}));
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
