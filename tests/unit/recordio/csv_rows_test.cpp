/*
 * Checks ReadCSVRows, which parses strict CSV with a given separator into rows of strings, or
 * returns an error whose Text() names where parsing failed.
 */
#include "recordio/csv_rows.h"

#include <gtest/gtest.h>

namespace dz::recordio {
namespace {

// Both LF and CRLF end rows, blank lines are skipped, blanks before a field are dropped, a
// trailing separator gives an empty last field, and empty input gives no rows.
TEST(ReadCSVRows, ReadsStrictCSV) {
  const struct {
    std::string input;
    char sep;
    std::vector<CSVRow> want;
  } cases[] = {
      {"a;b\r\n1;2\r\n", ';', {{"a", "b"}, {"1", "2"}}},
      {"a,b\n\n  x, \"y,z\"\n", ',', {{"a", "b"}, {"x", "y,z"}}},
      {"a;b\n\"multi\nline\";\"q\"\"q\"", ';', {{"a", "b"}, {"multi\nline", "q\"q"}}},
      {"a;b\n1;", ';', {{"a", "b"}, {"1", ""}}},
      {"", ';', {}},
  };
  for (const auto& c : cases) {
    auto rows = ReadCSVRows(c.input, c.sep);
    ASSERT_TRUE(rows.has_value()) << c.input << ": " << rows.error().Text();
    EXPECT_EQ(*rows, c.want) << c.input;
  }
}

// Lines and columns count from 1; in "1;x\"y" the bare quote is column 4. A quoted field running
// across lines also names its record's first line, and a row with more fields than the header
// fails as a whole record.
TEST(ReadCSVRows, ReportsErrorsWithPositions) {
  const struct {
    std::string input;
    std::string want;
  } cases[] = {
      {"a;b\n1;x\"y", "parse error on line 2, column 4: bare \" in non-quoted-field"},
      {"a;b\n1;\"x\"y", "parse error on line 2, column 5: extraneous or missing \" in quoted-field"},
      {"a;b\n1;\"open\nmore",
       "record on line 2; parse error on line 3, column 5: extraneous or missing \" in quoted-field"},
      {"a;b\n1;2;3", "record on line 2: wrong number of fields"},
  };
  for (const auto& c : cases) {
    auto rows = ReadCSVRows(c.input, ';');
    ASSERT_FALSE(rows.has_value()) << c.input;
    EXPECT_EQ(rows.error().Text(), c.want) << c.input;
  }
}

}  // namespace
}  // namespace dz::recordio
