/*
 * Checks how raw input bytes become UTF-8 text. FirstInvalidUTF8Line reports the line where UTF-8
 * breaks. FromWindows1252 maps single bytes to text. AsUTF8OrWindows1252 decodes UTF-16 behind a
 * byte-order mark, or reports the line of the bad unit. The YAML, JSON and XML readers refuse
 * input that is not UTF-8.
 */
#include "recordio/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "reader_records.h"
#include "recordio/json_reader.h"
#include "recordio/xml_reader.h"
#include "recordio/yaml_reader.h"
#include "utf16_text.h"

namespace dz::recordio {
namespace {

using readertest::Customer;
using testing_utf16::UTF16;

TEST(TextEncodingTest, FindsTheLineOfTheFirstInvalidByte) {
  // A result of 0 means the whole input is valid; other results count lines from 1.
  EXPECT_EQ(FirstInvalidUTF8Line("plain\nKöln €\n"), 0u);
  EXPECT_EQ(FirstInvalidUTF8Line("a\nb\nK\xF6ln"), 3u);
  // Overlong forms, surrogates and cut sequences are no UTF-8.
  EXPECT_EQ(FirstInvalidUTF8Line("\xC0\xAF"), 1u);
  EXPECT_EQ(FirstInvalidUTF8Line("\xED\xA0\x80"), 1u);
  // A sequence cut off by the end of input also counts as invalid.
  EXPECT_EQ(FirstInvalidUTF8Line("ok\xE2\x82"), 1u);
}

TEST(TextEncodingTest, ReadsWindows1252) {
  // A byte that Windows-1252 leaves unassigned, like the last one here, comes through as the code
  // point of the same number.
  EXPECT_EQ(FromWindows1252("K\xF6ln \x80 \x84x\x93 \x9F \x81"), "Köln € „x“ Ÿ \u0081");
}

TEST(TextEncodingTest, DecodesUTF16AfterItsByteOrderMark) {
  const struct {
    std::string name;
    std::string bytes;
    // The text, or the error when it starts with "error: ".
    std::string want;
  } cases[] = {
      {"little endian", UTF16(u"id;name\nK\u00f6ln \u20ac\n", false), "id;name\nKöln €\n"},
      {"big endian", UTF16(u"id;name\nK\u00f6ln \u20ac\n", true), "id;name\nKöln €\n"},
      {"a surrogate pair", UTF16(u"\U0001F600!", false), "\U0001F600!"},
      {"the mark alone", UTF16(u"", true), ""},
      {"an odd number of bytes", UTF16(u"a\nb", false) + "c", "error: input is not valid UTF-16 (line 2)"},
      {"a high surrogate alone", UTF16(u"a\n\n", false) + std::string("\x3D\xD8x\0", 4),
       "error: input is not valid UTF-16 (line 3)"},
      {"a high surrogate at the end", UTF16(u"a", true) + "\xD8\x3D", "error: input is not valid UTF-16 (line 1)"},
      {"a low surrogate alone", UTF16(u"a", true) + "\xDE\x00", "error: input is not valid UTF-16 (line 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto text = AsUTF8OrWindows1252(c.bytes);
    if (c.want.starts_with("error: ")) {
      ASSERT_FALSE(text.has_value());
      // The error text has no "error: " prefix, so the test adds one before comparing with the
      // table.
      EXPECT_EQ("error: " + text.error().Text(), c.want);
    } else {
      ASSERT_TRUE(text.has_value()) << text.error().Text();
      EXPECT_EQ(*text, c.want);
    }
  }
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
