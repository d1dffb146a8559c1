#include "recordio/toml_writer.h"

#include <gtest/gtest.h>

#include "fixture_records.h"

namespace dz::recordio {
namespace {

TEST(TomlWriterTest, RecordUsesMemberNames) {
  fixture::Person p = fixture::SamplePerson();
  p.Manager.reset();
  p.Extra = {{"x y", "tab\t\"q\""}, {"list", nlohmann::json::array({1, 2.0})}};
  const auto toml = ToTOML(p);
  ASSERT_TRUE(toml) << toml.error().Text();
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
  EXPECT_EQ(*ToTOML(std::vector<fixture::Key>{{"a"}, {"b"}}), "[[Key]]\nID = \"a\"\n\n[[Key]]\nID = \"b\"\n");
}

TEST(TomlWriterTest, ValuesThatAreNoDocumentFail) {
  auto r = ToTOML(std::string("x"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Text(), "toml: cannot write a string as a document; it needs a record, a map or a list of records");
}

}  // namespace
}  // namespace dz::recordio
