#include "webdav/saved_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recordio/type_info.h"
#include "webdav/record_codec.h"

namespace dz::webdav {
namespace {

// A small record with an identifier, a name and a city.
struct Row {
  std::string ID;
  std::string Name;
  std::string City;
};
void describe(recordio::RecordBuilder<Row>& b) {
  b.field<&Row::ID>(R"(csv:"id")").field<&Row::Name>(R"(csv:"name")").field<&Row::City>(R"(csv:"city")");
}

// A record of two of Row's columns, as a script saves them.
struct Place {
  std::string ID;
  std::string City;
};
void describe(recordio::RecordBuilder<Place>& b) {
  b.field<&Place::ID>(R"(csv:"id")").field<&Place::City>(R"(csv:"city")");
}

// What this program writes for `rows` in `format`.
template <class T>
std::string Written(const std::vector<T>& rows, const char* format) {
  return EncodeRecords(recordio::View(rows), format, "rows").value();
}

TEST(SavedLayoutTest, ACsvFileHasTheHeaderAndRowsWrittenWithEveryColumnAndNoBlankRow) {
  const std::string header = Written(std::vector<Row>(), "csv");
  struct Case {
    const char* name;
    std::string bytes;
    bool asWritten;
  };
  const Case cases[] = {
      {"as written", Written(std::vector<Row>{{"a1", "Anna", "Jena"}, {"b2", "Bert", ""}}, "csv"), true},
      {"another order, case, separator and line end", "City,ID,Name\na,b,c\n", true},
      {"a byte-order mark and a padded header", "\xEF\xBB\xBFid;name;city;\r\na1;Anna;Jena;\r\n", true},
      {"fewer columns", "id;city\r\na1;Jena\r\n", false},
      {"a renamed column", "id;name;town\r\na1;Anna;Jena\r\n", false},
      {"another column besides", "id;name;city;note\r\na1;Anna;Jena;x\r\n", false},
      {"a row of empty cells", "id;name;city\r\na1;Anna;Jena\r\n;;\r\n", false},
      {"an empty line between rows", "id;name;city\r\na1;Anna;Jena\r\n\r\nb2;Bert;\r\n", false},
      {"a row of blanks", "id;name;city\r\n ; ;\t\r\n", false},
      {"a line break inside quotes", "id;name;city\r\na1;\"Anna\r\n\r\nB.\";Jena\r\n", true},
      {"quotes that leave the reading in doubt", "id;name;city\r\na1;\"Anna\"x;Jena\r\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LaidOutAsWritten("csv", c.bytes, header), c.asWritten) << c.name;
}

TEST(SavedLayoutTest, AWorkbookHasTheHeaderWrittenWithEveryColumn) {
  const std::string header = Written(std::vector<Row>(), "xlsx");
  EXPECT_TRUE(LaidOutAsWritten("xlsx", Written(std::vector<Row>{{"a1", "Anna", "Jena"}}, "xlsx"), header));
  EXPECT_FALSE(LaidOutAsWritten("xlsx", Written(std::vector<Place>{{"a1", "Jena"}}, "xlsx"), header));
  EXPECT_FALSE(LaidOutAsWritten("xlsx", "no workbook", header));
}

TEST(SavedLayoutTest, OtherFormatsAreAlwaysAsWritten) {
  for (const char* format : {"json", "yaml"}) EXPECT_TRUE(LaidOutAsWritten(format, "[]", "")) << format;
}

}  // namespace
}  // namespace dz::webdav
