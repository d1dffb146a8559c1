/*
 * Checks the CSV writer. AppendCSVField quotes one cell under two policies, and ToCSV writes a
 * header of csv tag names followed by one LF-ended line per record. The record list can be a
 * vector of records, a vector of Ref to them or a View, and the Failures test fixes the error
 * texts for data that is not a non-empty list of tagged records.
 */
#include "recordio/csv_writer.h"

#include <gtest/gtest.h>

#include "fixture_records.h"

namespace dz::recordio {
namespace {

// A record with the two columns id and name.
struct Row {
  std::string ID;
  std::string Name;
};
// The csv tags give the header names, and the header lists them in the order they are described
// here.
void describe(RecordBuilder<Row>& b) { b.field<&Row::ID>(R"(csv:"id")").field<&Row::Name>(R"(csv:"name")"); }

// A cell is quoted when it holds the separator, a double quote, CR or LF, or when it starts with a
// blank, a tab or an apostrophe; the exact text "\\." is quoted too, while "\\.x" is not. A
// trailing blank alone never causes quoting. AnySeparator also quotes cells holding a comma or a
// tab; an apostrophe inside a word never does.
TEST(CsvWriterTest, FieldQuoting) {
  struct Case {
    std::string_view in;
    std::string_view separatorOnly;  // CSVQuoting::Separator
    std::string_view anySeparator;   // CSVQuoting::AnySeparator
  };
  const Case cases[] = {
      {"plain", "plain", "plain"},
      {"", "", ""},
      {"a;b", "\"a;b\"", "\"a;b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\""},
      {" lead", "\" lead\"", "\" lead\""},
      {"\tlead", "\"\tlead\"", "\"\tlead\""},
      {"trail ", "trail ", "trail "},
      {"l1\nl2", "\"l1\nl2\"", "\"l1\nl2\""},
      {"cr\r", "\"cr\r\"", "\"cr\r\""},
      {"\\.", "\"\\.\"", "\"\\.\""},
      {"\\.x", "\\.x", "\\.x"},
      {"a,b", "a,b", "\"a,b\""},
      {"Schulz, Weber & Partner mbB", "Schulz, Weber & Partner mbB", "\"Schulz, Weber & Partner mbB\""},
      {"a\tb", "a\tb", "\"a\tb\""},
      {"trail,", "trail,", "\"trail,\""},
      // A leading apostrophe would open an apostrophe-quoted section for the repair of loose CSV.
      {"'s-Hertogenbosch", "\"'s-Hertogenbosch\"", "\"'s-Hertogenbosch\""},
      {"'t Hooft", "\"'t Hooft\"", "\"'t Hooft\""},
      {"'", "\"'\"", "\"'\""},
      {"'a'", "\"'a'\"", "\"'a'\""},
      {"O'Neil", "O'Neil", "O'Neil"},
      {"Rock 'n' Roll", "Rock 'n' Roll", "Rock 'n' Roll"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendCSVField(out, c.in, ';');
    EXPECT_EQ(out, c.separatorOnly) << c.in;
    out.clear();
    AppendCSVField(out, c.in, ';', CSVQuoting::AnySeparator);
    EXPECT_EQ(out, c.anySeparator) << c.in;
  }
}

TEST(CsvWriterTest, HeaderThenOneLinePerRecord) {
  const std::vector<Row> rows{{"1", "Ada; Lovelace"}, {"2", ""}};
  // Lines end in a bare LF, the final one included, and an empty name writes nothing after the
  // separator.
  EXPECT_EQ(*ToCSV(rows), "id;name\n1;\"Ada; Lovelace\"\n2;\n");
  const std::vector<Ref<Row>> refs{Ref<Row>(rows[0]), Ref<Row>(rows[1])};
  // Both calls must give the same text, so writing through Ref<Row> wraps changes nothing in the
  // output.
  EXPECT_EQ(*ToCSV(refs), *ToCSV(rows));
}

TEST(CsvWriterTest, AnySeparatorQuotesCellsWithACommaOrATab) {
  const std::vector<Row> rows{{"1", "Am Markt 2, Hinterhaus"}, {"2", "Tab\there"}, {"3", "plain"}};
  EXPECT_EQ(*ToCSV(rows), "id;name\n1;Am Markt 2, Hinterhaus\n2;Tab\there\n3;plain\n");
  // By default a comma or a tab is left bare because only the separator triggers quoting;
  // AnySeparator quotes the first two names and leaves "plain" alone.
  EXPECT_EQ(*ToCSV(View(rows), {"csv"}, EmptyTable::Refuse, CSVQuoting::AnySeparator),
            "id;name\n1;\"Am Markt 2, Hinterhaus\"\n2;\"Tab\there\"\n3;plain\n");
}

TEST(CsvWriterTest, FixtureRecordsWithPartsAndLists) {
  const std::vector<fixture::Person> people{fixture::SamplePerson(), fixture::Person{}};
  // The expected text shows every column the fixture's tags describe, in order, and its tags list
  // joined with ";" and therefore quoted. A default-built person leaves every cell empty except
  // active, which is false.
  EXPECT_EQ(*ToCSV(people),
            "id;notes;street;city;name;age;balance;active;tags\n"
            "a1b2c3d4-0000;\"likes <tea> & \"\"cake\"\"\";;Köln;Ada;36;12.50;true;\"x;y\"\n"
            ";;;;;;;false;\n");
}

TEST(CsvWriterTest, Failures) {
  struct Case {
    ConstView data;
    std::string_view error;
  };
  const std::vector<Row> none;
  const Row one{"1", "a"};
  const std::vector<std::string> texts{"a"};
  const nlohmann::json object = nlohmann::json::object();
  const nlohmann::json array = nlohmann::json::array({1});
  // Anything that is not a list fails as "data must be a slice", whether an empty view, a single
  // record or a JSON object. An empty list fails as "data is empty". A list whose elements carry
  // no csv tags, strings or JSON numbers, fails as "no fields with tag found".
  const Case cases[] = {
      {ConstView{}, "data must be a slice"},     {View(one), "data must be a slice"},
      {View(object), "data must be a slice"},    {View(none), "data is empty"},
      {View(texts), "no fields with tag found"}, {View(array), "no fields with tag found"},
  };
  for (const auto& c : cases) {
    auto r = ToCSV(c.data);
    // ASSERT stops the case before error() would be read on a success.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().Text(), c.error);
  }
}

TEST(CsvWriterTest, PlatformValueTypes) {
  // Fixes how each platform value type is written: a time as text ending in Z, the limit with two
  // decimals and the flag as 1 or 0. The default record writes empty cells for some members.
  EXPECT_EQ(*ToCSV(std::vector<fixture::Account>{fixture::SampleAccount(), fixture::Account{}}),
            "id;lastLogin;limit;enabled;clientId\n"
            "5f0c2a9e-1b7d-4c3a-9e2f-0a1b2c3d4e5f;2023-11-14T22:13:20Z;1234.50;1;00000000-0000-0000-0000-000000000000\n"
            "00000000-0000-0000-0000-000000000000;;;0;\n");
}

}  // namespace
}  // namespace dz::recordio
