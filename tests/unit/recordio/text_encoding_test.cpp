#include "recordio/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "reader_records.h"
#include "recordio/json_reader.h"
#include "recordio/xml_reader.h"
#include "recordio/yaml_reader.h"

namespace dz::recordio {
namespace {

using readertest::Customer;

TEST(TextEncodingTest, FindsTheLineOfTheFirstInvalidByte) {
  EXPECT_EQ(FirstInvalidUTF8Line("plain\nKöln €\n"), 0u);
  EXPECT_EQ(FirstInvalidUTF8Line("a\nb\nK\xF6ln"), 3u);
  // Overlong forms, surrogates and cut sequences are no UTF-8.
  EXPECT_EQ(FirstInvalidUTF8Line("\xC0\xAF"), 1u);
  EXPECT_EQ(FirstInvalidUTF8Line("\xED\xA0\x80"), 1u);
  EXPECT_EQ(FirstInvalidUTF8Line("ok\xE2\x82"), 1u);
}

TEST(TextEncodingTest, ReadsWindows1252) {
  EXPECT_EQ(FromWindows1252("K\xF6ln \x80 \x84x\x93 \x9F \x81"), "Köln € „x“ Ÿ \u0081");
}

TEST(TextEncodingTest, OtherFormatsRefuseInvalidUTF8) {
  const auto yaml = FromYAML<Customer>("name: ok\ncity: K\xF6ln\n");
  ASSERT_FALSE(yaml.has_value());
  EXPECT_EQ(yaml.error().Text(), "yaml: invalid UTF-8 on line 2");
  EXPECT_FALSE(FromJSON<Customer>("{\"name\":\"K\xF6ln\"}").has_value());
  EXPECT_FALSE(FromXML<Customer>("<Customer><Name>K\xF6ln</Name></Customer>").has_value());
}

}  // namespace
}  // namespace dz::recordio
