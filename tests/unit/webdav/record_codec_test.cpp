#include "webdav/record_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/unicode.h"
#include "recordio/csv_writer.h"
#include "recordio/json_writer.h"
#include "recordio/yaml_writer.h"

namespace dz::webdav {
namespace {

// A small record with an identifier and a name.
struct Row {
  std::string ID;
  std::string Name;
};
void describe(recordio::RecordBuilder<Row>& b) {
  b.field<&Row::ID>(R"(json:"id" yaml:"id" csv:"id")").field<&Row::Name>(R"(json:"name" yaml:"name" csv:"name")");
}

// The file formats of the bridge are exactly xlsx, csv, json and yaml: other spellings the command
// line knows, and other cases, are unknown here.
TEST(RecordCodecTest, OnlyTheFileFormatsAreKnown) {
  const std::vector<Row> rows{{"a1", "Anna"}, {"b2", "Bert"}};
  const auto view = recordio::View(rows);
  for (const std::string format : {"xlsx", "csv", "json", "yaml"}) {
    const auto bytes = EncodeRecords(view, format, "rows");
    ASSERT_TRUE(bytes) << format << ": " << bytes.error().Text();
    if (format == "csv") {
      EXPECT_EQ(*bytes, recordio::ToCSV(view).value()) << "no byte-order mark";
    }
    if (format == "json") {
      EXPECT_EQ(*bytes, recordio::ToJSON(view).value());
    }
    if (format == "yaml") {
      EXPECT_EQ(*bytes, recordio::ToYAML(view).value());
    }
    if (format == "xlsx") {
      EXPECT_TRUE(bytes->starts_with("PK"));
    }
    std::vector<Row> read;
    testing::internal::CaptureStderr();
    const core::Status decoded = DecodeRecords(recordio::MutableView(read), *bytes, format);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(decoded) << format << ": " << decoded.error().Text();
    ASSERT_EQ(read.size(), 2u) << format;
    EXPECT_EQ(read[1].Name, "Bert") << format;
  }
  for (const std::string format : {"yml", "xml", "jsonp", "prettyjson", "toml", "human", "JSON", "CSV", ""}) {
    const auto bytes = EncodeRecords(view, format, "rows");
    ASSERT_FALSE(bytes) << format;
    EXPECT_EQ(bytes.error().Text(),
              "failed to convert rows to " + core::ToUpper(format) + ": unknown format: " + format);
    std::vector<Row> read;
    const core::Status decoded = DecodeRecords(recordio::MutableView(read), "[]", format);
    ASSERT_FALSE(decoded) << format;
    EXPECT_EQ(decoded.error().Text(), "failed to parse " + format + ": unknown format: " + format);
  }
}

// A CSV file quotes a cell that holds a comma, which an office suite's text import would split by
// default, and reads back the same texts.
TEST(RecordCodecTest, CsvCellsWithACommaAreQuoted) {
  const std::vector<Row> rows{{"a1", "Schulz, Weber & Partner mbB"}, {"b2", "Bert"}};
  const auto bytes = EncodeRecords(recordio::View(rows), "csv", "rows");
  ASSERT_TRUE(bytes) << bytes.error().Text();
  EXPECT_EQ(*bytes, "id;name\na1;\"Schulz, Weber & Partner mbB\"\nb2;Bert\n");
  std::vector<Row> read;
  ASSERT_TRUE(DecodeRecords(recordio::MutableView(read), *bytes, "csv"));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].Name, rows[0].Name);
}

}  // namespace
}  // namespace dz::webdav
