/*
 * Checks custom workbook properties. ToXLSX can take a callback that sees the archive built so far
 * and returns properties, which are added as a custom properties part. ReadXLSXCustomProperty
 * finds that part through the package relationships and returns one property's value. The helpers
 * build small archives by hand, so the reader is also tried on relative and absolute targets,
 * escaped text, damaged or oversized parts, and input that is not a zip archive.
 */
#include "recordio/xlsx_properties.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "recordio/xlsx_rows.h"
#include "recordio/xlsx_writer.h"
#include "recordio/zip_writer.h"
#include "workbook_part.h"

namespace dz::recordio {
namespace {

struct Row {
  std::string Name;
};
void describe(RecordBuilder<Row>& b) { b.field<&Row::Name>(R"(csv:"name")"); }

constexpr const char* kRels = "_rels/.rels";
constexpr const char* kPropertiesType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties";

// A zip archive of the parts (name, bytes), in order.
std::string Archive(const std::vector<std::pair<std::string, std::string>>& parts) {
  // The EXPECT checks here mark the test as failed, and the helper returns an empty string when
  // Finish fails.
  ZipWriter zip(1);
  for (const auto& [name, bytes] : parts) {
    EXPECT_TRUE(zip.Begin(name));
    EXPECT_TRUE(zip.Write(bytes));
  }
  auto bytes = zip.Finish();
  EXPECT_TRUE(bytes);
  return bytes ? *bytes : std::string();
}

// Package relationships that name `target` as the custom properties part.
std::string RelsNaming(const std::string& target) {
  // The relationship type marks the target as the custom properties part, which the reader follows
  // instead of a fixed path.
  return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId3\" Type=\"" +
         std::string(kPropertiesType) + "\" Target=\"" + target + "\"/></Relationships>";
}

// A custom properties part with the property `name` holding `value` (markup as it stands).
std::string PropertiesPart(const std::string& name, const std::string& value) {
  // A property named "other" comes first, so the reader must pick by name. The value is inserted
  // as it stands, which lets a test pass escaped markup.
  return "<?xml version=\"1.0\"?><Properties "
         "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
         "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
         "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"2\" name=\"other\"><vt:lpwstr>no</vt:lpwstr>"
         "</property><property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"3\" name=\"" +
         name + "\"><vt:lpwstr>" + value + "</vt:lpwstr></property></Properties>";
}

TEST(XlsxPropertiesTest, AWorkbookCarriesThePropertiesMadeFromItsOtherParts) {
  const std::vector<Row> rows{{"Anna"}};
  std::string before;
  const auto workbook = ToXLSX(View(rows), {"xlsx", "csv"}, EmptyTable::Refuse, [&](std::string_view archiveSoFar) {
    before = archiveSoFar;
    // The names and values contain <, & and quotes, and reading them back returns them unchanged.
    return std::vector<WorkbookProperty>{{"token", "run-1 <&\"x\">"}, {"a\"b", "second"}};
  });
  ASSERT_TRUE(workbook) << workbook.error().Text();
  // The properties part is added after the parts the callback saw, so those bytes stay as they
  // were.
  EXPECT_TRUE(workbook->starts_with(before));
  EXPECT_EQ(ReadXLSXCustomProperty(*workbook, "token"), "run-1 <&\"x\">");
  EXPECT_EQ(ReadXLSXCustomProperty(*workbook, "a\"b"), "second");
  EXPECT_EQ(ReadXLSXCustomProperty(*workbook, "missing"), std::nullopt);
  EXPECT_NE(testing::WorkbookPart(*workbook, "[Content_Types].xml").find("/docProps/custom.xml"), std::string::npos);
  // The sheet must still read after the extra part is added.
  ASSERT_TRUE(ReadXLSXSheet(*workbook));

  // The same records make the same workbook; without properties it has no such part.
  EXPECT_EQ(*workbook, *ToXLSX(View(rows), {"xlsx", "csv"}, EmptyTable::Refuse, [&](std::string_view) {
    return std::vector<WorkbookProperty>{{"token", "run-1 <&\"x\">"}, {"a\"b", "second"}};
  }));
  // The comparison above shows that equal records and properties give identical bytes. Without a
  // callback, no custom part, content type or relationship is written.
  const auto plain = ToXLSX(rows);
  ASSERT_TRUE(plain);
  EXPECT_EQ(testing::WorkbookPart(*plain, "docProps/custom.xml"), "");
  EXPECT_EQ(testing::WorkbookPart(*plain, "[Content_Types].xml").find("custom"), std::string::npos);
  EXPECT_EQ(testing::WorkbookPart(*plain, kRels).find("custom"), std::string::npos);
  EXPECT_EQ(ReadXLSXCustomProperty(*plain, "token"), std::nullopt);
}

TEST(XlsxPropertiesTest, APropertyIsReadWithinBounds) {
  const std::string part = PropertiesPart("token", "v1");
  struct Case {
    const char* name;
    std::string workbook;
    std::optional<std::string> want;
  };
  // A target starting with "/" is resolved from the package root, so "/props/c.xml" reads
  // "props/c.xml". Without relationships nothing is found, even though docProps/custom.xml exists.
  // The oversized case pads a valid part with kMaxCustomPropertiesBytes spaces, which pushes it
  // past that limit.
  const std::vector<Case> cases = {
      {"the part the relationships name",
       Archive({{kRels, RelsNaming("docProps/custom.xml")}, {"docProps/custom.xml", part}}), "v1"},
      {"a target from the package's root", Archive({{kRels, RelsNaming("/props/c.xml")}, {"props/c.xml", part}}), "v1"},
      {"escaped text", Archive({{kRels, RelsNaming("c.xml")}, {"c.xml", PropertiesPart("token", "a&amp;b")}}), "a&b"},
      {"an empty value", Archive({{kRels, RelsNaming("c.xml")}, {"c.xml", PropertiesPart("token", "")}}), ""},
      {"no relationships", Archive({{"docProps/custom.xml", part}}), std::nullopt},
      {"a part that is missing", Archive({{kRels, RelsNaming("docProps/custom.xml")}}), std::nullopt},
      {"a damaged part", Archive({{kRels, RelsNaming("c.xml")}, {"c.xml", "<Properties><property name=\"token\">"}}),
       std::nullopt},
      {"a value longer than allowed",
       Archive({{kRels, RelsNaming("c.xml")},
                {"c.xml", PropertiesPart("token", std::string(kMaxCustomPropertyBytes + 1, 'x'))}}),
       std::nullopt},
      {"a part larger than allowed",
       Archive({{kRels, RelsNaming("c.xml")},
                {"c.xml", PropertiesPart("token", "v1") + std::string(kMaxCustomPropertiesBytes, ' ')}}),
       std::nullopt},
      {"no zip archive", "token v1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadXLSXCustomProperty(c.workbook, "token"), c.want);
  }
}

}  // namespace
}  // namespace dz::recordio
