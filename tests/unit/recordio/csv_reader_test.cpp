/*
 * Tests reading CSV text into lists of Customer. FromCSV works on a whole text: it detects the
 * encoding and separator, repairs loose rows and reports encoding warnings on standard error.
 * FromCSVReader reads a stream and passes its reader's errors on unchanged. ReadCSVInto takes
 * TableOptions that can refuse uneven rows or report the row each record came from. readFirstLine
 * reads up to the first line end.
 */
#include "recordio/csv_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../fixture_file.h"
#include "capture_stdout.h"
#include "reader_records.h"
#include "utf16_text.h"

namespace dz::recordio {
namespace {

using readertest::Customer;

TEST(ReadFirstLineTest, StopsAtTheFirstLineEnd) {
  struct Case {
    const char* input;
    const char* want;
  };
  // A lone carriage return also ends the line, and empty input gives an empty line, not an error.
  for (const Case& c : {Case{"a;b\nc", "a;b"}, Case{"a;b\r\nc", "a;b"}, Case{"a;b\rc", "a;b"}, Case{"a;b", "a;b"},
                        Case{"", ""}, Case{"\nrest", ""}}) {
    std::istringstream in(c.input);
    const auto line = readFirstLine(in);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(*line, c.want) << c.input;
  }
}

TEST(CsvReaderTest, DetectsTheSeparatorFromTheHeaderLine) {
  struct Case {
    const char* name;
    const char* input;
    const char* city;
  };
  // The separator is whichever of comma and semicolon occurs more often in the header line:
  // "name;city" picks the semicolon, so the comma in "Bonn, Rhein" stays in the cell.
  for (const Case& c : {Case{"semicolons", "name;city\nAda;Bonn, Rhein\n", "Bonn, Rhein"},
                        Case{"commas", "name,city\nAda,\"Bonn; Rhein\"\n", "Bonn; Rhein"},
                        // As many commas as semicolons: the comma wins.
                        Case{"tie", "name,city,x;y;z\nAda,Bonn;1,2;3\n", "Bonn;1"}}) {
    std::istringstream in(c.input);
    const auto list = FromCSVReader<std::vector<Customer>>(in);
    ASSERT_TRUE(list.has_value()) << c.name << ": " << list.error().Text();
    ASSERT_EQ(list->size(), 1u) << c.name;
    EXPECT_EQ((*list)[0].City, c.city) << c.name;
  }
}

TEST(CsvReaderTest, LinesOfSeparatorsOnlyGiveNoRecord) {
  // Lines holding only separators and blanks, such as ",", " ; " or ";", give no record, so both
  // inputs yield Ada and Bob.
  for (const char* input :
       {"name,city\nAda,Bonn\n,\nBob,Köln\n", "name;city\r\nAda;Bonn\r\n ; \r\nBob;Köln\r\n;\r\n"}) {
    const auto list = FromCSV<std::vector<Customer>>(input);
    ASSERT_TRUE(list.has_value()) << input << ": " << list.error().Text();
    ASSERT_EQ(list->size(), 2u) << input;
    EXPECT_EQ((*list)[1].City, "Köln");
  }
}

TEST(CsvReaderTest, WindowsCodePageIsReadWithOneWarning) {
  // A file as a spreadsheet program on a German system saves it (make_windows1252_csv.py).
  const std::string bytes = dz::testing::ReadFixtureFile("windows1252.csv");
  ASSERT_FALSE(bytes.empty());
  std::vector<Customer> list;
  const std::string warnings = testing::CaptureStderr([&] {
    auto read = FromCSV<std::vector<Customer>>(bytes);
    ASSERT_TRUE(read.has_value()) << read.error().Text();
    list = std::move(*read);
  });
  // One warning for the whole file, naming the line of the first byte that is not UTF-8.
  EXPECT_EQ(warnings, "input is not valid UTF-8 (line 2): read as Windows-1252\n");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Name, "Müller & Söhne");
  EXPECT_EQ(list[0].City, "Köln");
  EXPECT_EQ(list[0].REF, "€ 5");
  EXPECT_EQ(list[1].REF, "„x“");
  std::istringstream in(bytes);
  const std::string again = testing::CaptureStderr([&] {
    const auto read = FromCSVReader<std::vector<Customer>>(in);
    ASSERT_TRUE(read.has_value()) << read.error().Text();
    EXPECT_EQ((*read)[1].Name, "Straße");
  });
  // The stream reader decodes the same way and prints the same warning.
  EXPECT_EQ(again, warnings);
}

TEST(CsvReaderTest, UTF16IsDecodedNotReadAsWindowsCodePage) {
  const std::string plain = "name;city\r\nM\u00fcller;K\u00f6ln\r\n\"Stra\u00dfe; 1\";\u20ac\r\n";
  const auto want = FromCSV<std::vector<Customer>>(plain);
  ASSERT_TRUE(want.has_value()) << want.error().Text();
  ASSERT_EQ(want->size(), 2u);
  // Both byte orders must give the same records as the UTF-8 text, with no warning, through both
  // readers.
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
    const std::u16string text = u"name;city\r\nM\u00fcller;K\u00f6ln\r\n\"Stra\u00dfe; 1\";\u20ac\r\n";
    const std::string bytes = testing_utf16::UTF16(text, bigEndian);
    const std::string warnings = testing::CaptureStderr([&] {
      const auto read = FromCSV<std::vector<Customer>>(bytes);
      ASSERT_TRUE(read.has_value()) << read.error().Text();
      EXPECT_EQ(readertest::AsJSON(*read), readertest::AsJSON(*want));
      std::istringstream stream(bytes);
      const auto strict = FromCSVReader<std::vector<Customer>>(stream);
      ASSERT_TRUE(strict.has_value()) << strict.error().Text();
      EXPECT_EQ(readertest::AsJSON(*strict), readertest::AsJSON(*want));
    });
    EXPECT_EQ(warnings, "");
  }
  // One byte after UTF-16 text leaves an odd byte count; this is refused, not read as a code page.
  const auto broken = FromCSV<std::vector<Customer>>(testing_utf16::UTF16(u"name\r\nx", false) + "y");
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error().Text(), "input is not valid UTF-16 (line 2)");
}

TEST(CsvReaderTest, ByteOrderMarkReadsLikeNone) {
  // The byte order mark is dropped before the header is read, whether the header names are quoted
  // or not.
  for (const std::string plain : {"name;city\nAda;Bonn\n", "\"name\";\"city\"\n\"Ada\";\"Bonn\"\n"}) {
    const auto with = FromCSV<std::vector<Customer>>("\xEF\xBB\xBF" + plain);
    const auto without = FromCSV<std::vector<Customer>>(plain);
    ASSERT_TRUE(with.has_value()) << plain << ": " << with.error().Text();
    ASSERT_TRUE(without.has_value());
    EXPECT_EQ(readertest::AsJSON(*with), readertest::AsJSON(*without));
    std::istringstream stream("\xEF\xBB\xBF" + plain);
    const auto strict = FromCSVReader<std::vector<Customer>>(stream);
    ASSERT_TRUE(strict.has_value()) << plain << ": " << strict.error().Text();
    EXPECT_EQ(readertest::AsJSON(*strict), readertest::AsJSON(*without));
  }
}

TEST(CsvReaderTest, RepairsLooseInputFirst) {
  // The repair keeps a single-quoted cell with a separator in it whole, skips the blank line,
  // accepts mixed line ends and joins the surplus cell onto the last column with its separator.
  const auto list = FromCSV<std::vector<Customer>>("name;city;ref\r\n'Ada; Countess';Bonn;R-1\n\nBob;Köln;R-2;extra\n");
  ASSERT_TRUE(list.has_value()) << list.error().Text();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].Name, "Ada; Countess");
  EXPECT_EQ((*list)[0].REF, "R-1");
  EXPECT_EQ((*list)[1].REF, "R-2;extra");
}

TEST(CsvReaderTest, SurplusCellsCanBeRefusedInsteadOfJoined) {
  const std::string_view input = "name;city;ref\nAda;Bonn;R-1\n\nBob;Köln;R-2;extra\n";
  std::vector<Customer> list;
  const core::Status read = ReadCSVInto(MutableView(list), input, {}, TableOptions{.refuseUnevenRows = true});
  ASSERT_FALSE(read);
  // Rows are counted from the header as row 1, including the blank line, so Bob's line is row 4.
  EXPECT_EQ(read.error().Text(), "row 4 has 4 cells, more than the 3 of the header (row 1)");
  list.clear();
  ASSERT_TRUE(
      ReadCSVInto(MutableView(list), "name;city;ref;\nAda;Bonn;R-1;\n", {}, TableOptions{.refuseUnevenRows = true}))
      << "cells under a blank header cell that are empty are no surplus";
  EXPECT_EQ(list.at(0).REF, "R-1");
  // Empty cells past the header are what a cell split at a separator leaves where the row's last
  // cell was empty: refused too, and dropped where surplus cells are joined.
  list.clear();
  const core::Status split = ReadCSVInto(MutableView(list), "name;city;ref\nAda;Am Markt 2; Hinterhaus;\n", {},
                                         TableOptions{.refuseUnevenRows = true});
  ASSERT_FALSE(split);
  EXPECT_EQ(split.error().Text(), "row 2 has 4 cells, more than the 3 of the header (row 1)");
  list.clear();
  // Without refusal, trailing empty cells past the header are dropped.
  ASSERT_TRUE(ReadCSVInto(MutableView(list), "name;city;ref\nAda;Bonn;R-1;;\n", {}));
  EXPECT_EQ(list.at(0).REF, "R-1");
}

TEST(CsvReaderTest, ShortRowsCanBeRefusedInsteadOfFilled) {
  std::vector<Customer> list;
  const core::Status cut =
      ReadCSVInto(MutableView(list), "name;city;ref\nAda;Bonn;R-1\nBob;Kö", {}, TableOptions{.refuseUnevenRows = true});
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().Text(), "row 3 has 2 cells, fewer than the 3 of the header (row 1)");
  list.clear();
  const core::Status first =
      ReadCSVInto(MutableView(list), "name;city;ref\nAda;Bonn;R-1;x\nBob", {}, TableOptions{.refuseUnevenRows = true});
  ASSERT_FALSE(first);
  // Row 3 is short as well, but only the first uneven row is reported.
  EXPECT_EQ(first.error().Text(), "row 2 has 4 cells, more than the 3 of the header (row 1)")
      << "the first uneven row is named";
  list.clear();
  ASSERT_TRUE(ReadCSVInto(MutableView(list), "name;city;ref\nAda;Bonn;R-1\nBob;Kö", {}));
  EXPECT_EQ(list.at(1).REF, "") << "filled with empty cells where short rows are not refused";
}

TEST(CsvReaderTest, RowsTheRepairWouldJoinCanBeRefused) {
  struct Case {
    const char* name;
    std::string_view input;
    std::string_view want;
  };
  // The message names the rows the repair would have merged: in "three short rows", rows 3, 4
  // (blank) and 5 follow row 2.
  const Case cases[] = {
      {"two short rows", "name;city;ref\nAda;Bonn;R-1\nBob;Köln\nR-2;Jena\n",
       "row 3 has 2 cells, fewer than the 3 of the header (row 1), and would be joined with row 4"},
      {"three short rows", "name;city;ref\nAda\nBob\n\nR-2\n",
       "row 2 has 1 cells, fewer than the 3 of the header (row 1), and would be joined with rows 3 to 5"},
      {"a short row before a full one", "name;city;ref\nAda;Bonn\nBob;Köln;R-2\n",
       "row 2 has 2 cells, fewer than the 3 of the header (row 1), and would be joined with row 3"},
      {"after an earlier surplus", "name;city;ref\nAda;Bonn;R-1;x\nBob\nR-2;Jena\n",
       "row 2 has 4 cells, more than the 3 of the header (row 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Customer> list;
    const core::Status read = ReadCSVInto(MutableView(list), c.input, {}, TableOptions{.refuseUnevenRows = true});
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().Text(), c.want);
  }
  std::vector<Customer> list;
  // Without refusal, the two short rows merge: the last cell of "Ada;Bonn" joins the first cell of
  // "R-2;Jena" with a line break, giving three cells, so City is "Bonn\nR-2" and REF is "Jena".
  ASSERT_TRUE(ReadCSVInto(MutableView(list), "name;city;ref\nAda;Bonn\nR-2;Jena\n", {}));
  ASSERT_EQ(list.size(), 1u) << "the repair joins them where uneven rows are not refused";
  EXPECT_EQ(list[0].City, "Bonn\nR-2");
  EXPECT_EQ(list[0].REF, "Jena");
}

TEST(CsvReaderTest, TellsTheRowEachRecordWasReadFrom) {
  std::vector<Customer> list;
  std::vector<std::size_t> rows;
  ASSERT_TRUE(ReadCSVInto(MutableView(list), "name;city;ref\n\nAda;\"Bonn\nBeuel\";R-1\n;;\nBob;Köln;R-2\n", {},
                          TableOptions{.recordRows = &rows}));
  EXPECT_EQ(rows, (std::vector<std::size_t>{3, 6}));
}

TEST(CsvReaderTest, StrictReaderErrorsPassUnchanged) {
  // The strict reader does not repair, so the extra cell fails with its own message.
  std::istringstream in("name;city\nAda;Bonn;extra\n");
  const auto list = FromCSVReader<std::vector<Customer>>(in);
  ASSERT_FALSE(list.has_value());
  EXPECT_EQ(list.error().Text(), "record on line 2: wrong number of fields");
}

TEST(CsvReaderTest, BrokenStreamIsAnError) {
  // Reading from a stream opened on the root directory fails, which the reader reports as a read
  // error of the header line.
  std::ifstream folder("/", std::ios::binary);
  const auto list = FromCSVReader<std::vector<Customer>>(folder);
  ASSERT_FALSE(list.has_value());
  EXPECT_EQ(list.error().Text(), "csv: could not read header line: read error");
}

TEST(CsvReaderTest, OtherTagKeysChooseOtherColumns) {
  // With the yaml tag key, the columns are matched by yaml tags, so "qty" fills Qty.
  const auto list = FromCSV<std::vector<readertest::Item>>("name;qty\npen;3\n", {"yaml"});
  ASSERT_TRUE(list.has_value()) << list.error().Text();
  EXPECT_EQ((*list)[0].Qty, 3);
}

TEST(CsvReaderTest, EmptyInputHasNoData) {
  EXPECT_EQ(FromCSV<std::vector<Customer>>("").error().Text(), "no data");
  EXPECT_EQ(FromCSV<Customer>("").error().Text(), "no data");
  // A single record as the target is refused once there is data, since reading needs a list.
  EXPECT_EQ(FromCSV<Customer>("name\nAda\n").error().Text(), "type is not a slice");
}

}  // namespace
}  // namespace dz::recordio
