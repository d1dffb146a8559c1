/*
 * Tests the console output of records. ToTagged, wrapped by Tagged, lays a value out as a table
 * for a list or as label lines for one record, taking its columns from the tag key in use (human,
 * list or quiet). Print picks a writer by format name and writes to standard output, which the
 * tests capture. Further cases cover escaping of control characters in console forms, printing in
 * pieces through TextSpill, errors and PrettyPrint. Item and Labelled carry the tag strings that
 * pick labels, shortening and the quiet column.
 */
#include "recordio/console.h"

#include <gtest/gtest.h>

#include "capture_stdout.h"
#include "core/i18n.h"
#include "fixture_records.h"
#include "recordio/csv_writer.h"
#include "recordio/formats.h"

namespace dz::recordio {
namespace {

using fixture::Key;
using fixture::Person;

// A record for column layout: a shortened identifier and a labelled name.
struct Item {
  std::string ID;
  std::string Name;
  List<std::string> Tags;
};
void describe(RecordBuilder<Item>& b) {
  // Labels are shown in title case ("ID" as "Id", "Tax ID" as "Tax Id"). The shorten option cuts
  // IDs in the human table to their shortest unique prefix, and quiet:"true" marks the only column
  // of the quiet form.
  b.field<&Item::ID>(R"(human:"ID,shorten" list:"id" quiet:"true")")
      .field<&Item::Name>(R"(human:"Tax ID" list:"name")")
      .field<&Item::Tags>(R"(human:"Tags")");
}

// A record whose label has a catalogue text.
struct Labelled {
  std::string V;
};
// The label "Display Label" is looked up in the catalogue under the key "display_label", as the
// catalogue test below relies on.
void describe(RecordBuilder<Labelled>& b) { b.field<&Labelled::V>(R"(human:"Display Label")"); }

// Turns an error into "error: " plus its text, so success and failure compare as plain strings.
std::string Tagged(ConstView v, const TagKeys& keys, bool header = true) {
  auto r = ToTagged(v, keys, header);
  return r ? *r : "error: " + r.error().Text();
}

TEST(ConsoleTest, MinUniquePrefixLength) {
  struct Case {
    std::vector<std::string_view> texts;
    std::size_t want;
  };
  // A single text needs two characters unless it is shorter ("a" gives 1), equal texts need their
  // whole length, and a text that is a prefix of another forces one character more ("ab", "abc"
  // give 3).
  const Case cases[] = {
      {{}, 0},
      {{"abcdef"}, 2},
      {{"a"}, 1},
      {{"abcd1xyz", "abcd2xyz"}, 5},
      {{"same-id", "same-id"}, 7},
      {{"ab", "abc"}, 3},
      {{"x1", "y22", "x2"}, 2},
      {{"a", "b"}, 1},
      {{"3f2a", "3f2b", "9000", "3e00"}, 4},
  };
  for (const auto& c : cases) EXPECT_EQ(minUniquePrefixLength(c.texts), c.want) << ::testing::PrintToString(c.texts);
}

TEST(ConsoleTest, ListOfOneShortensToTwoCharacters) {
  const std::vector<Item> items{{"abcdef-123", "n", {}}};
  // Each column is as wide as its longest label or cell plus two blanks: "Id" and "ab" give a
  // four-wide column, and the empty Tags column stays six wide; the split literal is one row.
  EXPECT_EQ(Tagged(View(items), {"human"}),
            "Id  Tax Id  Tags  \n"
            "ab  n       "
            "      \n");
}

TEST(ConsoleTest, ShortenedColumnsAndWidths) {
  // "Düsseldorf" has 11 bytes but 10 characters: the column is 11 wide and the cell gets one blank more.
  const std::vector<Item> items{{"abcd1xyz", "Düsseldorf", List<std::string>{"a", "b"}}, {"abcd2xyz", "", {}}};
  EXPECT_EQ(Tagged(View(items), {"human"}),
            "Id     Tax Id       Tags  \n"
            "abcd1  Düsseldorf   a;b   \n"
            "abcd2                     \n");
  // Equal IDs have no shorter unique prefix, so they are shown whole.
  const std::vector<Item> same{{"same", "a", {}}, {"same", "b", {}}};
  EXPECT_EQ(Tagged(View(same), {"human"}), "Id    Tax Id  Tags  \nsame  a             \nsame  b             \n");
}

TEST(ConsoleTest, ListFormDoesNotShorten) {
  const std::vector<Ref<Item>> items{Ref<Item>(Item{"abcdef-123", "n", {}})};
  // The list key carries no shorten option, so the full ID is shown; a vector of Ref is laid out
  // like a vector of records.
  EXPECT_EQ(Tagged(View(items), {"list"}), "Id          Name  \nabcdef-123  n     \n");
}

TEST(ConsoleTest, QuietForms) {
  const std::vector<Item> items{{"id-1", "a", {}}, {"id-2", "b", {}}};
  // Without a header, a list still pads each cell to its column, but a single record gives the
  // bare value.
  EXPECT_EQ(Tagged(View(items), {"quiet"}, false), "id-1  \nid-2  \n");
  EXPECT_EQ(Tagged(View(items[0]), {"quiet"}, false), "id-1\n");
}

TEST(ConsoleTest, RecordForm) {
  const Item item{"abcdef-123", "n", List<std::string>{"a", "b"}};
  // Lists show as "[a b]" in the record form and as "a;b" in tables; a Ref is followed to its
  // record.
  EXPECT_EQ(Tagged(View(item), {"human"}), "Id: abcdef-123\nTax Id: n\nTags: [a b]\n");
  EXPECT_EQ(Tagged(View(item), {"list"}, false), "abcdef-123 n\n");
  EXPECT_EQ(Tagged(View(Ref<Item>(item)), {"human"}), "Id: abcdef-123\nTax Id: n\nTags: [a b]\n");
}

TEST(ConsoleTest, LabelsComeFromTheCatalogue) {
  // Registers the English text for the key derived from the label, which then replaces the label.
  core::i18n::AddTranslations({{"display_label", {{"en", "Shown As"}}}});
  const Labelled value{"v"};
  EXPECT_EQ(Tagged(View(value), {"human"}), "Shown As: v\n");
}

TEST(ConsoleTest, Errors) {
  struct Case {
    ConstView value;
    std::string_view error;
  };
  const std::vector<Item> none;
  const std::vector<std::string> texts{"a"};
  const Ref<Item> absent;
  const Ref<std::string> text(std::string("x"));
  const std::map<std::string, int> map{{"a", 1}};
  const std::string s = "x";
  const int i = 1;
  const nlohmann::json object = nlohmann::json::object();
  // Empty lists and values without matching tags each have their own message; an empty Ref and a
  // Ref to a plain string are both unsupported, and a JSON object is named "map".
  const Case cases[] = {
      {ConstView{}, "unsupported type invalid for tagged output"},
      {View(none), "empty slice"},
      {View(texts), "no matching tags found"},
      {View(fixture::Dto{}), "no matching tags found"},
      {View(absent), "unsupported type for tagged output"},
      {View(text), "unsupported type for tagged output"},
      {View(map), "unsupported type map for tagged output"},
      {View(s), "unsupported type string for tagged output"},
      {View(i), "unsupported type int for tagged output"},
      {View(object), "unsupported type map for tagged output"},
  };
  for (const auto& c : cases) EXPECT_EQ(Tagged(c.value, {"human"}), "error: " + std::string(c.error));
}

TEST(ConsoleTest, PrintDispatchesByFormat) {
  const std::vector<Key> keys{{"a<b"}};
  const auto print = [&](std::string_view format) {
    // The ASSERT inside the lambda only leaves the lambda; the captured text is still returned and
    // compared.
    return testing::CaptureStdout([&] { ASSERT_TRUE(Print(keys, format)); });
  };
  EXPECT_EQ(print("JSON"), R"([{"id":"a\u003cb"}])");
  EXPECT_EQ(print("prettyjson"), "[\n  {\n    \"id\": \"a\\u003cb\"\n  }\n]");
  EXPECT_EQ(print("jsonp"), print("pjson"));
  EXPECT_EQ(print("yml"), "-   id: a<b\n");
  EXPECT_EQ(print("xml"), "<Key>\n  <ID>a&lt;b</ID>\n</Key>");
  EXPECT_EQ(print("toml"), "[[Key]]\nID = \"a<b\"\n");
  EXPECT_EQ(print("csv"), "id\na<b\n");
  // The column is as wide as its label ("True") even when no header is printed.
  EXPECT_EQ(print("quiet"), "a<b   \n");
  EXPECT_EQ(print("Wide"), "Id   \na<b  \n");
  EXPECT_EQ(print("xlsx").substr(0, 2), "PK");
}

TEST(ConsoleTest, TerminalFormsEscapeHostileTextOthersStayExact) {
  const struct {
    std::string name;
    std::string hostile;
    // How the console forms show it.
    std::string shown;
  } cases[] = {
      // A record text from a server that would clear the screen and set the window title.
      {"terminal controls",
       "a\x1b[2J\x1b]0;x\x07"
       "b",
       "a\\x1b[2J\\x1b]0;x\\x07b"},
      // A name that a right-to-left override would show reversed, as "Bob gpj.exe" would be read.
      {"bidirectional controls", "Bob \u202eexe.jpg\u202c \u2067x\u2069", "Bob \\u202eexe.jpg\\u202c \\u2067x\\u2069"},
      // Line breaks that would start a line of their own, as another field or row.
      {"line breaks", "Zeile1\nINJECTED-LINE", "Zeile1\\nINJECTED-LINE"},
      {"carriage returns", "a\r\nb\rc", "a\\r\\nb\\rc"},
      // Tabs that would shift the columns after them.
      {"tabs", "a\tb\t", "a\\tb\\t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Item> items{{"id-1", c.hostile, {}}};
    // The text fills the "Tax Id" column, whose label is 6 characters wide, and the "Name" column (4).
    const auto pad = [&](std::size_t label) {
      return std::string(std::max(label, c.shown.size()) - c.shown.size(), ' ');
    };
    // The single ID is shortened to "id", and the Tax Id column takes the larger of its label and
    // the escaped text, plus two blanks.
    EXPECT_EQ(Tagged(View(items), {"human"}), "Id  Tax Id" + std::string(c.shown.size() + pad(6).size() - 6, ' ') +
                                                  "  Tags  \n" + "id  " + c.shown + pad(6) + "        \n");
    EXPECT_EQ(Tagged(View(items), {"list"}), "Id    Name" + std::string(c.shown.size() + pad(4).size() - 4, ' ') +
                                                 "  \n" + "id-1  " + c.shown + pad(4) + "  \n");
    EXPECT_TRUE(Tagged(View(items[0]), {"human"}).starts_with("Id: id-1\nTax Id: " + c.shown + "\nTags: "));
    const std::vector<Key> keys{{c.hostile}};
    EXPECT_EQ(testing::CaptureStdout([&] { ASSERT_TRUE(Print(keys, "wide")); }),
              "Id" + std::string(c.shown.size() - 2, ' ') + "  \n" + c.shown + "  \n");
    // These forms print exactly what their writer gives, so any escaping there is the writer's
    // own.
    for (const char* format : {"yaml", "xml", "toml"}) {
      EXPECT_EQ(testing::CaptureStdout([&] { ASSERT_TRUE(Print(keys, format)); }),
                FindFormat(format, FormatUse::Console)->write(View(keys)).value())
          << format << " is the writer's own";
    }
  }
  // The data formats keep the text as it is.
  const std::vector<Key> keys{{"a\x1b[2J\r\n\tb\u202e"}};
  // CSV quotes the field and keeps the raw bytes, while JSON escapes the control characters in its
  // own way.
  EXPECT_EQ(testing::CaptureStdout([&] { ASSERT_TRUE(Print(keys, "csv")); }), "id\n\"a\x1b[2J\r\n\tb\u202e\"\n");
  EXPECT_EQ(testing::CaptureStdout([&] { ASSERT_TRUE(Print(keys, "json")); }), R"([{"id":"a\u001b[2J\r\n\tb)"
                                                                               "\u202e"
                                                                               R"("}])");
}

TEST(ConsoleTest, ARenderingInPiecesIsTheWholeRendering) {
  std::vector<Key> items;
  // Every key carries a separator, quotes, a line break and an escape byte, so each format must
  // quote or escape across piece boundaries.
  for (int i = 0; i < 300; ++i) items.push_back({"key " + std::to_string(i) + ", \"quoted\";\nescaped \x1b"});
  for (const RecordFormat& format : RecordFormats()) {
    // Formats without a print function can only be written whole, so they are skipped.
    if (format.print == nullptr) continue;
    SCOPED_TRACE(format.name);
    const auto whole = format.write(View(items));
    ASSERT_TRUE(whole.has_value()) << whole.error().Text();
    std::vector<std::string> pieces;
    // Collects every piece the spill hands out; the test expects more than three of them for this
    // input.
    TextSpill spill(
        [&](std::string_view text) {
          pieces.emplace_back(text);
          return core::Status{};
        },
        1000);
    std::string out;
    ASSERT_TRUE(format.print(View(items), out, spill));
    ASSERT_TRUE(spill.Finish(out));
    EXPECT_GT(pieces.size(), 3u);
    std::string joined;
    for (const std::string& piece : pieces) joined += piece;
    EXPECT_EQ(joined, *whole);
  }
  // Print writes the pieces out as they come.
  EXPECT_EQ(testing::CaptureStdout([&] { ASSERT_TRUE(Print(items, "csv")); }), ToCSV(View(items)).value());
}

TEST(ConsoleTest, PrintFailuresWriteNothing) {
  const std::vector<Key> keys{{"a"}};
  const std::vector<Key> none;
  std::optional<core::Error> error;
  // Both failures are found before anything is written, so standard output stays empty; the error
  // is kept outside the lambda to be checked afterwards.
  EXPECT_EQ(testing::CaptureStdout([&] { error = Print(keys, "table").error(); }), "");
  EXPECT_EQ(error->Text(), "unknown output format: table");
  EXPECT_EQ(testing::CaptureStdout([&] { error = Print(none, "human").error(); }), "");
  EXPECT_EQ(error->Text(), "empty slice");
}

TEST(ConsoleTest, PrettyPrintAddsAnEmptyLine) {
  const auto object = nlohmann::json::parse(R"({"b":{"c":"on"},"a":1})");
  // Keys come out sorted, nested objects are indented by four blanks, strings are quoted, and one
  // empty line follows.
  EXPECT_EQ(testing::CaptureStdout([&] { PrettyPrint(object); }), "a: 1\nb:\n    c: \"on\"\n\n");
}

TEST(ConsoleTest, PlatformValueTypes) {
  const std::vector<fixture::Account> accounts{fixture::SampleAccount(), fixture::Account{}};
  // UUIDs shorten to two characters ("5f", "00"), the limit shows two decimals, and booleans show
  // as 1 and 0; the default account leaves time and limit blank.
  EXPECT_EQ(Tagged(View(accounts), {"human"}),
            "Id  Last Login            Limit    Enabled  \n"
            "5f  2023-11-14T22:13:20Z  1234.50  1        \n"
            "00                                 0        \n");
  EXPECT_EQ(Tagged(View(accounts[0]), {"human"}),
            "Id: 5f0c2a9e-1b7d-4c3a-9e2f-0a1b2c3d4e5f\nLast Login: 2023-11-14T22:13:20Z\nLimit: 1234.50\nEnabled: 1\n");
}

}  // namespace
}  // namespace dz::recordio
