/*
 * Checks ToTOML output. A record is written as plain keys in member order, then arrays of tables
 * for its lists of records, then a table for its map. A bare list of records becomes an array of
 * tables named after the record type, and a lone value is refused. A ValueTraits specialization
 * shows how a value type can supply a TOML value that is not text.
 */
#include "recordio/toml_writer.h"

#include <gtest/gtest.h>

#include "fixture_records.h"

namespace dz::recordio {
namespace {

TEST(TomlWriterTest, RecordUsesMemberNames) {
  fixture::Person p = fixture::SamplePerson();
  // With Manager reset, no Manager key appears in the output.
  p.Manager.reset();
  // The map's keys come out sorted, so "list" comes before "x y". A key with a space is written
  // quoted, and the tab and quotes in the value are escaped.
  p.Extra = {{"x y", "tab\t\"q\""}, {"list", nlohmann::json::array({1, 2.0})}};
  const auto toml = ToTOML(p);
  ASSERT_TRUE(toml) << toml.error().Text();
  // Plain keys come before the [[Services]] tables, and [Extra] comes last. A blank line opens
  // each table block, and the second service has no Price line.
  EXPECT_EQ(*toml,
            "ID = \"a1b2c3d4-0000\"\n"
            "Notes = \"likes <tea> & \\\"cake\\\"\"\n"
            "City = \"Köln\"\n"
            "Name = \"Ada\"\n"
            "Age = 36\n"
            "Balance = \"12.50\"\n"
            "Active = true\n"
            "Score = 2.5\n"
            "Tags = [\"x\", \"y\"]\n"
            "Secret = \"hidden\"\n"
            "\n"
            "[[Services]]\n"
            "ID = \"s1\"\n"
            "Price = \"1.00\"\n"
            "Results = \"{\\\"a\\\":\\\"1\\\",\\\"b\\\":\\\"2\\\"}\"\n"
            "\n"
            "[[Services]]\n"
            "ID = \"s2\"\n"
            "Results = \"{}\"\n"
            "\n"
            "[Extra]\n"
            "list = [1, 2.0]\n"
            "\"x y\" = \"tab\\t\\\"q\\\"\"\n");
}

TEST(TomlWriterTest, ListIsAnArrayOfTablesNamedAfterTheRecord) {
  // Each list element gets its own [[Key]] header, with a blank line between elements.
  EXPECT_EQ(*ToTOML(std::vector<fixture::Key>{{"a"}, {"b"}}), "[[Key]]\nID = \"a\"\n\n[[Key]]\nID = \"b\"\n");
}

TEST(TomlWriterTest, ValuesThatAreNoDocumentFail) {
  auto r = ToTOML(std::string("x"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Text(),
            "toml: cannot write a string as a document; it needs a record, a map or a list of records");
}

// A value type whose TOML value is a number.
struct Counted {
  std::int64_t n = 0;
};

}  // namespace
}  // namespace dz::recordio

template <>
struct dz::core::ValueTraits<dz::recordio::Counted> {
  using T = dz::recordio::Counted;
  static constexpr std::string_view Name = "test.Counted";
  static constexpr ValueNoun Noun{"count", "counts"};
  static std::string Text(const T& v) { return "count " + std::to_string(v.n); }
  static void AppendJSON(std::string& out, const T& v) { out += std::to_string(v.n); }
  static nlohmann::json YAML(const T& v) { return v.n; }
  // TOML returns the integer itself, so the writer puts it bare rather than quoted.
  static nlohmann::json TOML(const T& v) { return v.n; }
  static std::string XML(const T& v) { return Text(v); }
  // The Read hooks return an empty Status without touching the value, because this type is only
  // written in these tests.
  static Status ReadJSON(T&, const JsonToken&) { return {}; }
  static Status ReadYAML(T&, const YamlToken&) { return {}; }
  static Status ReadXML(T&, std::string_view) { return {}; }
  static Status ReadText(T&, std::string_view) { return {}; }
  static bool IsEmpty(const T& v) { return v.n == 0; }
};

namespace dz::recordio {
namespace {

struct CountHolder {
  Counted Count;
  std::optional<Counted> Maybe;
};
void describe(RecordBuilder<CountHolder>& b) { b.field<&CountHolder::Count>("").field<&CountHolder::Maybe>(""); }

TEST(TomlWriterTest, AValueTypeMayGiveATomlValueThatIsNoText) {
  CountHolder h;
  h.Count.n = 11;
  h.Maybe = Counted{-2};
  // The optional member that holds a value goes through the same traits, so -2 also comes out
  // bare.
  EXPECT_EQ(ToTOML(h).value(), "Count = 11\nMaybe = -2\n");
}

}  // namespace
}  // namespace dz::recordio
