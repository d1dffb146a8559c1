/*
 * Tests how a ResultsMap is read from text, where it must be an object, null or a JSON string that
 * holds one of these. The tests then place the map in an AssignmentService record and check its
 * JSON, YAML, XML and TOML forms, including which forms leave out an empty map. They also check
 * the database forms that Value and Scan give. Each test builds a map or record, passes it through
 * recordio or the map's own methods, and compares the compact JSON text that results.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/assignment.h"
#include "model/results_map.h"
#include "recordio/field_paths.h"
#include "recordio/json_reader.h"
#include "recordio/json_writer.h"
#include "recordio/toml_writer.h"
#include "recordio/xml_reader.h"
#include "recordio/xml_writer.h"
#include "recordio/yaml_reader.h"
#include "recordio/yaml_writer.h"

namespace dz::model {
namespace {

// One row of the FromText table: a label for failure messages, the text to read and the expected
// outcome.
struct TextCase {
  const char* what;
  const char* input;
  const char* want;  // the text form of the map read, or the error text when `fails`
  // Defaults to false, so rows that should succeed need only three fields.
  bool fails = false;
};

// Every row starts from a map that already holds "old":"entry". A successful read must therefore
// replace the map rather than merge into it, and a failed read must leave it as it was. Keys come
// back sorted: {"b":"x","a":1} reads as {"a":1,"b":"x"}. A quoted string is unwrapped and read
// again, once per layer, so the twice-wrapped row ends as {"a":2}. A string holding "word" fails
// because the unwrapped text is not JSON.
TEST(ResultsMapTest, TextReading) {
  const TextCase cases[] = {
      {"empty text", "", "{}"},
      {"blanks", "  \n", "{}"},
      {"null", "null", "{}"},
      {"null with blanks", " null ", "{}"},
      {"empty object", "{}", "{}"},
      {"object", R"({"b":"x","a":1})", R"({"a":1,"b":"x"})"},
      {"nested values", R"({"a":[1,{"c":2}],"b":true,"n":null})", R"({"a":[1,{"c":2}],"b":true,"n":null})"},
      {"string holding an object", R"("{\"a\":\"x\"}")", R"({"a":"x"})"},
      {"string holding an empty object", R"("{}")", "{}"},
      {"twice wrapped", R"("\"{\\\"a\\\":2}\"")", R"({"a":2})"},
      {"string holding null", R"("null")", "{}"},
      {"array", "[1]", "a list where a result set was expected", true},
      {"number", "5", "the number 5 where a result set was expected", true},
      {"string holding a word", R"("word")", "", true},
      {"broken", R"({"a":)", "", true},
  };
  for (const TextCase& c : cases) {
    ResultsMap m;
    m.Set("old", "entry");
    const auto st = m.FromText(c.input);
    if (c.fails) {
      ASSERT_FALSE(st) << c.what;
      // An empty want on a failing row means only the failure is checked, not its message.
      if (*c.want) {
        EXPECT_EQ(st.error().Text(), c.want) << c.what;
      }
      EXPECT_EQ(m.String(), R"({"old":"entry"})") << c.what << ": a failed reading keeps the map";
    } else {
      // The streamed error() is evaluated only when the assertion fails, which is the only time st
      // holds an error.
      ASSERT_TRUE(st) << c.what << ": " << st.error().Text();
      EXPECT_EQ(m.String(), c.want) << c.what;
    }
  }
}

// The integer text 1 is stored as a floating-point number, and so are numbers nested inside
// arrays. Find gives a pointer to the value, or nullptr for a key the map lacks.
TEST(ResultsMapTest, NumbersAreFloats) {
  ResultsMap m;
  ASSERT_TRUE(m.FromText(R"({"a":1,"b":[2]})"));
  EXPECT_TRUE(m.Find("a")->is_number_float());
  EXPECT_TRUE((*m.Find("b"))[0].is_number_float());
  EXPECT_EQ(m.Find("missing"), nullptr);
}

TEST(ResultsMapTest, JSONInARecord) {
  const auto read = recordio::FromJSON<AssignmentService>(R"({"results":"{\"a\":\"x\"}"})");
  ASSERT_TRUE(read) << read.error().Text();
  EXPECT_EQ(read->Results.String(), R"({"a":"x"})");
  const auto object = recordio::FromJSON<AssignmentService>(R"({"results":{"z":1,"y":"<b>"}})");
  ASSERT_TRUE(object);
  EXPECT_EQ(recordio::ToJSON(object->Results).value(), R"({"y":"\u003cb\u003e","z":1})");
  const auto null = recordio::FromJSON<AssignmentService>(R"({"results":null})");
  ASSERT_TRUE(null);
  EXPECT_TRUE(null->Results.IsEmpty());
  const auto wrong = recordio::FromJSON<AssignmentService>(R"({"results":true})");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().Text(),
            "true or false where the result set member results of an assignment service was expected");
  EXPECT_EQ(recordio::ToJSON(ResultsMap()).value(), "{}");
}

// With an empty map, all three writers leave the results member out. The unset AssignmentID is
// written as the all-zero UUID, and Service and selected are written as null.
TEST(ResultsMapTest, EmptyResultsAreLeftOutOfABookedService) {
  AssignmentService s;
  s.ServiceID = "svc";
  EXPECT_EQ(
      recordio::ToJSON(s).value(),
      R"({"ServiceID":"svc","AssignmentID":"00000000-0000-0000-0000-000000000000","Service":null,"selected":null})");
  EXPECT_EQ(recordio::ToYAML(s).value().find("results"), std::string::npos);
  EXPECT_EQ(recordio::ToXML(s).value().find("Results"), std::string::npos);
}

// XML writes each entry as a Field with Name and Value, sorted by name and escaped. Reading it
// back makes every value a string, so 2.5 returns as "2.5". A Field with an empty or missing Name
// is dropped, other elements are skipped, and a missing Value reads as "". An empty map gives an
// empty tree.
TEST(ResultsMapTest, XMLFieldsAndBack) {
  AssignmentService s;
  s.Results.Set("b", 2.5);
  s.Results.Set("a", "x<y");
  const std::string xml = recordio::ToXML(s).value();
  EXPECT_NE(xml.find("  <Results>\n"
                     "    <Field>\n"
                     "      <Name>a</Name>\n"
                     "      <Value>x&lt;y</Value>\n"
                     "    </Field>\n"
                     "    <Field>\n"
                     "      <Name>b</Name>\n"
                     "      <Value>2.5</Value>\n"
                     "    </Field>\n"
                     "  </Results>"),
            std::string::npos)
      << xml;
  const auto back = recordio::FromXML<AssignmentService>(xml);
  ASSERT_TRUE(back) << back.error().Text();
  EXPECT_EQ(back->Results.String(), R"({"a":"x\u003cy","b":"2.5"})");

  const auto odd = recordio::FromXML<AssignmentService>(
      "<AssignmentService><Results>"
      "<Field><Name>k</Name><Value>v</Value></Field>"
      "<Field><Name></Name><Value>dropped</Value></Field>"
      "<Field><Value>no name</Value></Field>"
      "<Other><Name>skipped</Name></Other>"
      "<Field><Name>empty</Name></Field>"
      "</Results></AssignmentService>");
  ASSERT_TRUE(odd) << odd.error().Text();
  EXPECT_EQ(odd->Results.String(), R"({"empty":"","k":"v"})");

  const auto bare = recordio::FromXML<AssignmentService>("<AssignmentService><Results/></AssignmentService>");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->Results.IsEmpty());
  EXPECT_EQ(ResultsMap().XMLTree(), nlohmann::json::object());
}

// Non-scalar values become a flat text in the XML tree. The list [1.0, "a"] gives "[1 a]", so the
// float 1.0 loses its fraction. An object gives "map[k:true]" and null gives "<nil>".
TEST(ResultsMapTest, XMLValueIsTheDefaultText) {
  ResultsMap m;
  m.Set("list", nlohmann::json::array({1.0, "a"}));
  m.Set("map", nlohmann::json{{"k", true}});
  m.Set("none", nullptr);
  const nlohmann::json tree = m.XMLTree();
  ASSERT_EQ(tree["Field"].size(), 3u);
  EXPECT_EQ(tree["Field"][0]["Value"], "[1 a]");
  EXPECT_EQ(tree["Field"][1]["Value"], "map[k:true]");
  EXPECT_EQ(tree["Field"][2]["Value"], "<nil>");
}

// The YAML writer quotes the key n but not a. On reading, a YAML sequence gives an empty map,
// whereas FromText rejects the JSON array [1]. A plain string that is not JSON fails.
TEST(ResultsMapTest, YAML) {
  AssignmentService s;
  s.Results.Set("a", "x");
  s.Results.Set("n", 1.5);
  const std::string yaml = recordio::ToYAML(s).value();
  EXPECT_NE(yaml.find("results:\n    a: x\n    \"n\": 1.5\n"), std::string::npos) << yaml;

  struct YamlCase {
    const char* what;
    const char* input;
    const char* want;
  };
  const YamlCase cases[] = {
      {"mapping", "results:\n    a: x\n", R"({"a":"x"})"},
      {"JSON text in a string", "results: '{\"a\": \"x\"}'\n", R"({"a":"x"})"},
      {"null", "results: null\n", "{}"},
      {"sequence", "results:\n    - 1\n", "{}"},
      {"empty mapping", "results: {}\n", "{}"},
  };
  for (const YamlCase& c : cases) {
    const auto read = recordio::FromYAML<AssignmentService>(c.input);
    ASSERT_TRUE(read) << c.what << ": " << read.error().Text();
    EXPECT_EQ(read->Results.String(), c.want) << c.what;
  }
  EXPECT_FALSE(recordio::FromYAML<AssignmentService>("results: not json\n"));
}

// On the console and in TOML, the map appears as its compact JSON text, and in TOML that text is a
// quoted, escaped string.
TEST(ResultsMapTest, TextFormsOnTheConsoleAndInTOML) {
  ResultsMap m;
  EXPECT_EQ(m.String(), "{}");
  m.Set("a", "x");
  EXPECT_EQ(recordio::printableValue(recordio::View(m)), R"({"a":"x"})");
  AssignmentService s;
  s.Results = m;
  const std::string toml = recordio::ToTOML(s).value();
  EXPECT_NE(toml.find(R"(Results = "{\"a\":\"x\"}")"), std::string::npos) << toml;
}

// Value gives compact JSON, and "{}" for an empty map. Scan reads a string or a byte vector as
// JSON, and monostate empties the map. Any other type fails with an error naming that type.
TEST(ResultsMapTest, DatabaseForms) {
  ResultsMap m;
  EXPECT_EQ(m.Value(), "{}");
  ASSERT_TRUE(m.Scan(std::string(R"({"a":"x"})")));
  EXPECT_EQ(m.Value(), R"({"a":"x"})");
  const std::string text = R"({"b":1})";
  ASSERT_TRUE(m.Scan(std::vector<std::uint8_t>(text.begin(), text.end())));
  EXPECT_EQ(m.Value(), R"({"b":1})");
  ASSERT_TRUE(m.Scan(std::monostate()));
  EXPECT_TRUE(m.IsEmpty());
  const auto wrong = m.Scan(true);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().Text(), "cannot scan type bool into ResultsMap");
}

}  // namespace
}  // namespace dz::model
