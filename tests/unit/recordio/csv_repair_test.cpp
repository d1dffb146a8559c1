/*
 * Checks PreProcessCSV, which turns loosely formed semicolon- or comma-separated text into
 * CRLF-joined rows as wide as the header line. A table of input and output pairs covers the repair
 * itself. Further tests pass an options struct whose pointer fields (surplus, shortRow, joined,
 * lines) receive reports; each of them first checks that asking for a report leaves the repaired
 * text unchanged. An apostrophes option switches between apostrophes quoting cells, the default,
 * and reading rows as they stand. The per-line splitter splitCSVLineFlexible is tested for open
 * quotes, and two large inputs keep the repair from growing worse than linear.
 */
#include "recordio/csv_repair.h"

#include <gtest/gtest.h>

#include <optional>

namespace dz::recordio {
namespace {

// name only labels a failing case in the message; input is the raw text and want the exact
// repaired text.
struct RepairCase {
  const char* name;
  std::string input;
  std::string want;
};

// The expected outputs fix the main rules. Rows are joined by CRLF with no line end after the last
// one, and lines that are empty or hold only blanks drop out. A cell holding the separator, a
// double quote or a leading or trailing blank is wrapped in double quotes, with inner quotes
// doubled. A row short of the header's width takes in the next line: under a;b;c, "1;2" then
// "3;4;5" become 1, "2\r\n3" and "4;5", because cells beyond three merge into the last one.
TEST(PreProcessCSV, RepairsLooseInput) {
  // Surplus cells that are all blank are dropped ("1;2;3; ;;" gives 1;2;3), but one with text
  // keeps them all in the last cell ("3;;4;"). A leading apostrophe quotes a cell only when that
  // keeps the row at the header's width: "'x';'y;z'" would give two cells against three, so it
  // stays as written. With "a,b;c;d,e" the two commas and two semicolons tie, and the semicolon
  // wins.
  const std::vector<RepairCase> cases = {
      {"empty", "", ""},
      {"header alone keeps no line end", "a;b;c\n", "a;b;c"},
      {"plain rows", "a;b;c\n1;2;3\n4;5;6\n", "a;b;c\r\n1;2;3\r\n4;5;6"},
      {"blank lines vanish", "a;b;c\n\n1;2;3\n  \n4;5;6", "a;b;c\r\n1;2;3\r\n4;5;6"},
      {"mixed line ends", "a;b;c\r\n1;2;3\r4;5;6", "a;b;c\r\n1;2;3\r\n4;5;6"},
      {"short row joins next line", "a;b;c\n1;2\n3;4;5", "a;b;c\r\n1;\"2\r\n3\";\"4;5\""},
      {"short last row padded", "a;b;c\n1;2", "a;b;c\r\n1;2;"},
      {"short last row with final LF", "a;b;c\n1;2\n", "a;b;c\r\n1;\"2\r\n\";"},
      {"surplus fields join last", "a;b;c\n1;2;3;4", "a;b;c\r\n1;2;\"3;4\""},
      {"blank surplus fields dropped", "a;b;c\n;Gotha AG;Gotha;\n1;2;3; ;;", "a;b;c\r\n;Gotha AG;Gotha\r\n1;2;3"},
      {"surplus with text joins last, blanks and all", "a;b;c\n1;2;3;;4;", "a;b;c\r\n1;2;\"3;;4;\""},
      {"unclosed quote at end", "a;b;c\n1;2;\"x", "a;b;c\r\n1;2;x"},
      {"line break inside quotes", "a;b;c\n1;\"x\ny\";3", "a;b;c\r\n1;\"x\r\ny\";3"},
      {"apostrophe quotes", "a;b;c\n1;'x;y';3", "a;b;c\r\n1;\"x;y\";3"},
      {"apostrophe quotes to the line's end", "a;b;c\n1;2;'x;y'", "a;b;c\r\n1;2;\"x;y\""},
      {"apostrophe quotes an empty cell", "a;b;c\n1;'';'x;y'", "a;b;c\r\n1;;\"x;y\""},
      {"doubled apostrophes inside apostrophe quotes", "a;b;c\n1;'it''s;x';3", "a;b;c\r\n1;\"it's;x\";3"},
      {"apostrophe inside a word", "a;b;c\nO'Neil;2;3", "a;b;c\r\nO'Neil;2;3"},
      {"apostrophe that never closes", "a;b;c\n;Noord BV;'s-Hertogenbosch\n;Zuid BV;Breda\n;Oost BV;Venlo",
       "a;b;c\r\n;Noord BV;'s-Hertogenbosch\r\n;Zuid BV;Breda\r\n;Oost BV;Venlo"},
      {"apostrophes opening two cells of a line", "a;b;c\n's-Gravenhage;'t Hooft;3",
       "a;b;c\r\n's-Gravenhage;'t Hooft;3"},
      {"apostrophe closed within a cell", "a;b;c\n'O'Neil;2;3", "a;b;c\r\n'O'Neil;2;3"},
      {"apostrophe closed on a later line", "a;b;c\n1;'x;y\nz';3", "a;b;c\r\n1;'x;y\r\nz';3;"},
      {"apostrophes quote also in a row as wide as the header as it stands", "a;b;c\n1;'';3\n'x';'y';'z'",
       "a;b;c\r\n1;;3\r\nx;y;z"},
      {"every cell in apostrophes", "companyName;city;zip\n'Apo Eins GmbH';'Leipzig';'04109'",
       "companyName;city;zip\r\nApo Eins GmbH;Leipzig;04109"},
      {"an apostrophe-quoted separator and an empty cell past the header", "companyName;city\n'Apo Vier; Sohn';Kassel;",
       "companyName;city\r\n\"Apo Vier; Sohn\";Kassel"},
      {"apostrophes that would leave the row short", "a;b;c\n'x';'y;z'", "a;b;c\r\n'x';'y;z'"},
      {"apostrophe section that would leave the row short",
       "companyName;street;city;zip\n't Hooft;Jens';Utrecht;3511\nNext BV;Weg 1;Gouda;2801",
       "companyName;street;city;zip\r\n't Hooft;Jens';Utrecht;3511\r\nNext BV;Weg 1;Gouda;2801"},
      {"apostrophe section in a row wider than the header either way", "a;b\n'x;y';1;2", "a;b\r\n\"x;y\";\"1;2\""},
      {"apostrophe section in a row short either way, at the end", "a;b;c;d\n'x;y';1", "a;b;c;d\r\n\"x;y\";1;;"},
      {"header read as it stands", "'a;b';c\n1;2;3", "'a;b';c\r\n1;2;3"},
      {"apostrophe inside double quotes", "a;b;c\n1;\"'s-Hertogenbosch\";3", "a;b;c\r\n1;'s-Hertogenbosch;3"},
      {"doubled quote inside quotes", "a;b;c\n1;\"say \"\"hi\"\"\";3", "a;b;c\r\n1;\"say \"\"hi\"\"\";3"},
      {"bare quote in field", "a;b;c\n1;x\"y;3", "a;b;c\r\n1;\"x\"\"y\";3"},
      {"edge blanks quoted", "a;b;c\n1; x;y\t", "a;b;c\r\n1;\" x\";\"y\t\""},
      {"tie picks semicolon", "a,b;c;d,e\n1;2;3", "a,b;c;d,e\r\n1;2;3"},
      {"comma separator", "a,b\n1,2", "a,b\r\n1,2"},
  };
  // EXPECT_EQ does not stop the loop, so every case runs, and the streamed name tells which row of
  // the table failed.
  for (const auto& c : cases) EXPECT_EQ(PreProcessCSV(c.input), c.want) << c.name;
}

// Only a row that has the header's width both ways is read as it stands when asked to; the
// others are read as by default.
TEST(PreProcessCSV, ReadsRowsOfTheHeadersWidthEitherWayAsTheyStandWhenAsked) {
  const std::vector<RepairCase> cases = {
      {"a cell wrapped in apostrophes", "id;notes\n1;'Zur Linde'", "id;notes\r\n1;'Zur Linde'"},
      {"a cell of two apostrophes", "id;notes\n1;''", "id;notes\r\n1;''"},
      {"apostrophes around a separator, wider as it stands", "a;b;c\n1;'x;y';3", "a;b;c\r\n1;\"x;y\";3"},
      {"apostrophes that would leave the row short", "a;b;c\n'x';'y;z'", "a;b;c\r\n'x';'y;z'"},
      {"double quotes as ever", "a;b\n\"'t Hooft\";'Zur Linde'", "a;b\r\n't Hooft;'Zur Linde'"},
  };
  for (const auto& c : cases) {
    // As it stands, "1;'Zur Linde'" keeps its apostrophes because it has two cells whether they
    // quote or not. "1;'x;y';3" has four cells as it stands against three columns, so it falls
    // back to the default reading and its middle cell is double-quoted.
    EXPECT_EQ(PreProcessCSV(c.input, {.apostrophes = ApostropheReading::AsItStands}), c.want) << c.name;
  }
  // The same input without options strips the apostrophes, which shows that AsItStands is what
  // keeps them above.
  EXPECT_EQ(PreProcessCSV("id;notes\n1;'Zur Linde'"), "id;notes\r\n1;Zur Linde") << "apostrophes quote by default";
}

TEST(PreProcessCSV, TellsTheFirstRecordWithMoreCellsThanTheHeader) {
  struct Case {
    const char* name;
    std::string input;
    std::optional<CSVSurplus> want;
  };
  const std::vector<Case> cases = {
      {"rows as wide as the header", "a;b;c\n1;2;3\n4;5;6\n", std::nullopt},
      {"empty cells past the header", "a;b;c\n1;2;3\n4;5;6;\n7;8;9; ;\n", CSVSurplus{3, 4, 3}},
      {"a cell split where the last is empty", "a;b;c\n1;2;\nx;Markt 2; Hinterhaus;\n", CSVSurplus{3, 4, 3}},
      {"text past empty cells", "a;b;c\n1;2;3\n4;5;6;;x\n", CSVSurplus{3, 5, 3}},
      {"a header ending in a separator", "a;b;c;\n1;2;3;\n4;5;6; \n", std::nullopt},
      {"separator inside quotes", "a;b;c\n1;\"2;x\";3\n", std::nullopt},
      {"one cell too many", "a;b;c\n1;2;3\n4;5;6;7\n8;9;10;11;12", CSVSurplus{3, 4, 3}},
      {"counted from the line a multi-line record starts on", "a;b;c\n1;\"x\ny\";3\n\n4;\"p\nq\";6;7",
       CSVSurplus{5, 4, 3}},
      {"a short row joined with the next", "a;b;c\n1;2\n3;4;5\n", CSVSurplus{2, 4, 3}},
      {"a header padded with blank cells", "a,b,c,,\n1,2,3,,\n4,5,6,7,\n", CSVSurplus{3, 4, 3}},
      {"a padded header and clean rows", "a;b;;\n1;2;;\n", std::nullopt},
      {"apostrophe quotes as wide as the header", "a;b;c\n'1';'2;x';'3'\n", std::nullopt},
      {"an empty cell past apostrophe quotes", "companyName;city\n'Apo Vier; Sohn';Kassel;\n", CSVSurplus{2, 3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<CSVSurplus> surplus;
    // The designated initializer sets only surplus, so the other options keep their defaults and
    // match the plain call on the next line.
    const std::string repaired = PreProcessCSV(c.input, {.surplus = &surplus});
    EXPECT_EQ(repaired, PreProcessCSV(c.input)) << "the repair itself is the same";
    // ASSERT stops this case before surplus is dereferenced when no report was expected or none
    // came.
    ASSERT_EQ(surplus.has_value(), c.want.has_value());
    if (!c.want) continue;
    EXPECT_EQ(surplus->line, c.want->line);
    EXPECT_EQ(surplus->cells, c.want->cells);
    EXPECT_EQ(surplus->columns, c.want->columns);
  }
}

TEST(PreProcessCSV, TellsTheFirstRecordWithFewerCellsThanTheHeader) {
  struct Case {
    const char* name;
    std::string input;
    std::optional<CSVShortRow> want;
  };
  const std::vector<Case> cases = {
      {"rows as wide as the header", "a;b;c\n1;2;3\n4;;\n", std::nullopt},
      {"a file ending inside its last row", "a;b;c\n1;2;3\n4;5", CSVShortRow{3, 2, 3}},
      {"a file ending inside a quoted cell", "a;b;c\n1;2;3\n4;\"Am Mar", CSVShortRow{3, 2, 3}},
      {"a file ending inside its last cell is full", "a;b;c\n1;2;3\n4;5;6", std::nullopt},
      {"a short row gathers the rows after it", "a;b;c\n1\n2\n", CSVShortRow{2, 1, 3}},
      {"a header padded with blank cells counts its filled ones", "a,b,,\n1,2,,\n3,4", std::nullopt},
      {"under a padded header", "a,b,c,,\n1,2,3,,\n4,5", CSVShortRow{3, 2, 3}},
      {"a header alone", "a;b;c\n", std::nullopt},
      {"one column", "a\n1\n\n2", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<CSVShortRow> shortRow;
    const std::string repaired = PreProcessCSV(c.input, {.shortRow = &shortRow});
    EXPECT_EQ(repaired, PreProcessCSV(c.input)) << "the repair itself is the same";
    ASSERT_EQ(shortRow.has_value(), c.want.has_value());
    if (!c.want) continue;
    EXPECT_EQ(shortRow->line, c.want->line);
    EXPECT_EQ(shortRow->cells, c.want->cells);
    EXPECT_EQ(shortRow->columns, c.want->columns);
  }
}

TEST(PreProcessCSV, TellsTheFirstRecordJoinedFromLinesOutsideQuotes) {
  struct Case {
    const char* name;
    std::string input;
    std::optional<CSVJoinedRows> want;
  };
  const std::vector<Case> cases = {
      {"rows as wide as the header", "a;b;c;d\n1;2;3;4\n", std::nullopt},
      {"a line end inside a quoted cell", "a;b;c;d\n1;\"x\ny\";3;4\n", std::nullopt},
      {"two short rows", "a;b;c;d\n1;2;3;4\n5;6\n7;8;9\n", CSVJoinedRows{3, 4, 2, 4}},
      {"blank lines between them", "a;b;c;d\n5;6\n\n\n7;8;9\n", CSVJoinedRows{2, 5, 2, 4}},
      {"three lines", "a;b;c;d\n5\n6\n7;8\n", CSVJoinedRows{2, 4, 1, 4}},
      {"a short row joined with a long one", "a;b;c\n1;2\n3;4;5\n", CSVJoinedRows{2, 3, 2, 3}},
      {"after a quoted line end", "a;b;c;d\n1;\"x\ny\"\n3;4\n", CSVJoinedRows{2, 4, 2, 4}},
      {"under a header padded with blank cells", "a,b,c,,\n1,2,3\n4,5,6,,\n", CSVJoinedRows{2, 3, 3, 5}},
      {"a short last row with its line end", "a;b;c\n1;2;3\n4;5\n", std::nullopt},
      {"a short last row followed by blank lines", "a;b;c\n1;2;3\n4;5\n\n \n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<CSVJoinedRows> joined;
    const std::string repaired = PreProcessCSV(c.input, {.joined = &joined});
    EXPECT_EQ(repaired, PreProcessCSV(c.input)) << "the repair itself is the same";
    ASSERT_EQ(joined.has_value(), c.want.has_value());
    if (!c.want) continue;
    EXPECT_EQ(joined->line, c.want->line);
    EXPECT_EQ(joined->lastLine, c.want->lastLine);
    EXPECT_EQ(joined->cells, c.want->cells);
    EXPECT_EQ(joined->columns, c.want->columns);
  }
}

TEST(PreProcessCSV, TellsTheLineEachRecordStartsOn) {
  CSVRecordLines lines;
  PreProcessCSV("a;b\n\n1;2\n\"x\ny\";3\n ; \n4;\"5\"\n", {.lines = &lines});
  EXPECT_EQ(lines, (CSVRecordLines{3, 4, 6, 7}));
}

// The quote set is passed as a UTF-32 string, and only double quotes are in it here. An unclosed
// quote yields balanced false with the quote removed from "abc".
TEST(SplitCSVLineFlexible, ReportsOpenQuotes) {
  const auto open = splitCSVLineFlexible("1;\"abc", U';', U"\"");
  EXPECT_FALSE(open.balanced);
  EXPECT_EQ(open.fields, (std::vector<std::string>{"1", "abc"}));

  // Text after a closing quote joins the same field ("a;b" then c gives "  a;bc"), and the
  // apostrophes stay because they are not in the quote set.
  const auto closed = splitCSVLineFlexible("  \"a;b\"c;'d'", U';', U"\"");
  EXPECT_TRUE(closed.balanced);
  EXPECT_EQ(closed.fields, (std::vector<std::string>{"  a;bc", "'d'"}));  // blanks before a quote stay

  // Even an empty line gives one empty field, never an empty vector.
  EXPECT_EQ(splitCSVLineFlexible("", U';', U"\"").fields, (std::vector<std::string>{""}));
}

TEST(PreProcessCSV, ManyCellsBeginningWithAnApostropheStayLinear) {
  // Each cell's look for a closing apostrophe stops at the next cell's.
  std::string line;
  // The header "a" has one column, so the whole line, trailing separator included, must come out
  // as one double-quoted cell.
  for (int i = 0; i < 200000; ++i) line += "'s;";
  const std::string out = PreProcessCSV("a\n" + line);
  EXPECT_EQ(out, "a\r\n\"" + line + "\"");
}

TEST(PreProcessCSV, LongOpenRecordStaysLinear) {
  // A quote opened early and never closed gathers every later line into one record.
  std::string input = "a;b\n1;\"";
  for (int i = 0; i < 20000; ++i) input += "line\n";
  const std::string out = PreProcessCSV(input);
  // rfind at position 0 only tests that the output starts with this prefix; the 20000 gathered
  // lines are not compared one by one.
  EXPECT_EQ(out.rfind("a;b\r\n1;\"line\r\n", 0), 0U);
}

}  // namespace
}  // namespace dz::recordio
