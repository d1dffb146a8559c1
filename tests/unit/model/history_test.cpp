/*
 * Tests HistoryType, the numbered kind of a history entry: its name for each number, how records
 * write it and how it is read back. Record formats store the number, while the console shows the
 * name. Reading JSON accepts only a number, but reading cell text accepts either a name or a
 * number.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/history.h"
#include "recordio/console.h"
#include "recordio/field_paths.h"
#include "recordio/json_reader.h"
#include "recordio/json_writer.h"
#include "recordio/toml_writer.h"
#include "recordio/xml_writer.h"
#include "recordio/yaml_writer.h"

namespace dz::model {
namespace {

// Numbers 0 to 11 have their own names. Any other number, such as 12 or -1, gives "unknown", the
// same name as 0.
TEST(HistoryTypeTest, Names) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "unknown"},  {1, "create"},         {2, "update"},   {3, "archive"},   {4, "unarchive"},
      {5, "remove"},   {6, "restore"},        {7, "delete"},   {8, "set_owner"}, {9, "service_complete"},
      {10, "message"}, {11, "status_change"}, {12, "unknown"}, {-1, "unknown"},
  };
  for (const auto& [value, name] : cases) EXPECT_EQ(HistoryType(value).String(), name) << value;
}

// StatusChange is number 11: the console prints "status_change", while JSON, YAML, XML and TOML
// all write 11. Reading JSON takes the number back, but a name in its place fails with a type
// error.
TEST(HistoryTypeTest, NumberInRecordFormatsNameOnTheConsole) {
  HistoryEntry entry;
  entry.Type = HistoryType(HistoryType::StatusChange);
  EXPECT_EQ(recordio::printableValue(recordio::View(entry.Type)), "status_change");
  const std::string json = recordio::ToJSON(entry).value();
  EXPECT_NE(json.find(R"("type":11)"), std::string::npos) << json;
  EXPECT_NE(recordio::ToYAML(entry).value().find("type: 11\n"), std::string::npos);
  EXPECT_NE(recordio::ToXML(entry).value().find("<Type>11</Type>"), std::string::npos);
  EXPECT_NE(recordio::ToTOML(entry).value().find("Type = 11\n"), std::string::npos) << recordio::ToTOML(entry).value();

  const auto back = recordio::FromJSON<HistoryEntry>(R"({"type":5})");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Type, HistoryType(HistoryType::Remove));
  const auto text = recordio::FromJSON<HistoryEntry>(R"({"type":"remove"})");
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().Text(), "a text where the history entry kind member type of a history entry was expected");
}

// ReadText accepts a name or a number with blanks around it. Text that is neither fails.
TEST(HistoryTypeTest, CellsReadNumbersAndNames) {
  HistoryType t;
  ASSERT_TRUE(core::ValueTraits<HistoryType>::ReadText(t, "status_change"));
  EXPECT_EQ(t.Number(), 11);
  ASSERT_TRUE(core::ValueTraits<HistoryType>::ReadText(t, " 3 "));
  EXPECT_EQ(t.Number(), 3);
  EXPECT_FALSE(core::ValueTraits<HistoryType>::ReadText(t, "later"));
}

TEST(HistoryEntryTest, TableName) { EXPECT_EQ(HistoryEntry::TableName(), "history"); }

}  // namespace
}  // namespace dz::model
