/*
 * Tests how texts are split into rows of cells the way an office program's default import does,
 * and whether saved bytes read back as the same cells. The first table maps a text to the rows
 * OfficeImportRows returns, or to nothing when the quoting is broken. The second checks
 * OfficeReadsCellsAlike for a format and a byte string.
 */
#include "webdav/office_import.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dz::webdav {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Commas, semicolons and tabs all separate cells, and CR, LF and CRLF all end rows. A quote counts
// only at a cell's start, and a final line end adds no empty row.
TEST(OfficeImportTest, ReadsCellsAsAnOfficeProgramsDefaultImportDoes) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<Rows> rows;
  };
  const Case cases[] = {
      {"split at commas, semicolons and tabs", "a,b;c\td\n", Rows{{"a", "b", "c", "d"}}},
      {"double quotes keep separators", "\"a,b\";c\n", Rows{{"a,b", "c"}}},
      {"a doubled quote, and every line end", "\"p\"\"q\",r\r\ns\rt", Rows{{"p\"q", "r"}, {"s"}, {"t"}}},
      {"a line break inside quotes", "\"m\r\nn\",2", Rows{{"m\nn", "2"}}},
      {"a quote after a cell's start is a character", " \"x\",a\"b", Rows{{" \"x\"", "a\"b"}}},
      {"apostrophes are characters", "'x,y',1", Rows{{"'x", "y'", "1"}}},
      {"an empty last cell", "a,\n", Rows{{"a", ""}}},
      {"nothing", "", Rows{}},
      {"a quote never closed", "\"open,1\n2,3", std::nullopt},
      {"text after a closing quote", "\"y\"z,w", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(OfficeImportRows(c.text), c.rows) << c.name;
}

// Bytes are alike only when both readings give the same cells. They differ when a separator is
// split by one reading only, when cells are quoted with apostrophes, or when a quote is read in
// doubt. They also differ for bytes this program cannot read and for an exponent that a scientific
// format shows rounded. Formats other than csv pass.
TEST(OfficeImportTest, SavedBytesAreAlikeWhenAnOfficeImportReadsTheCellsThisProgramReads) {
  struct Case {
    const char* name;
    const char* format;
    std::string bytes;
    bool alike;
  };
  const Case cases[] = {
      {"this program's own writing", "csv", "a;b\n1;\"x, y\"\n", true},
      {"a comma file with the comma cell quoted", "csv", "a,b\n1,\"x, y\"\n", true},
      {"a semicolon left unquoted in a comma file", "csv", "a,b\n1,x; y\n", false},
      {"a comma left unquoted in a semicolon file", "csv", "a;b\n1;x, y\n", false},
      {"a cell quoted with apostrophes", "csv", "a;b\n1;'x;y'\n", false},
      {"empty cells at a row's end and blank lines", "csv", "a;b;c\n1;2;\n\n", true},
      {"a byte-order mark", "csv",
       "\xEF\xBB\xBF"
       "a;b\n1;2\n",
       true},
      {"a quote the office program reads in doubt", "csv", "a;b\n\"1\"x;2\n", false},
      {"bytes this program cannot read", "csv",
       "\xFF\xFE"
       "a",
       false},
      {"a number in exponent form a scientific format shows rounded", "csv", "a,b\nx,9.87654321098766E+018\n", false},
      {"numbers in exponent form a scientific format shows as they are", "csv", "a;b;c\nx;1.20E+04;12E3\n", true},
      {"other formats", "json", "[\"a,b;c\"]", true},
  };
  for (const Case& c : cases) EXPECT_EQ(OfficeReadsCellsAlike(c.format, c.bytes), c.alike) << c.name;
}

}  // namespace
}  // namespace dz::webdav
