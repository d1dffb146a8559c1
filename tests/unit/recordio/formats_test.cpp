#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "capture_stdout.h"
#include "core/unicode.h"
#include "recordio/console.h"
#include "recordio/csv_writer.h"
#include "recordio/formats.h"
#include "recordio/json_writer.h"
#include "recordio/output.h"
#include "recordio/read_input.h"
#include "recordio/toml_writer.h"
#include "recordio/xml_writer.h"
#include "recordio/yaml_writer.h"

namespace dz::recordio {
namespace {

// A record whose every console form and encoding gives different bytes.
struct Entry {
  std::string A;
  std::string B;
};
void describe(RecordBuilder<Entry>& b) {
  b.field<&Entry::A>(R"(json:"a" yaml:"a" csv:"a" human:"Alpha" list:"Listed" quiet:"true")")
      .field<&Entry::B>(R"(json:"b" yaml:"b" csv:"b" wide:"Beta")");
}

const std::vector<Entry> kEntries{{"x<1", "y"}};

// The bytes of every rendering a format name can select, by a short name of the rendering.
const std::map<std::string, std::string>& Renderings() {
  static const std::map<std::string, std::string> renderings = [] {
    const ConstView v = View(kEntries);
    return std::map<std::string, std::string>{
        {"human", ToTagged(v, {"human"}, true).value()},
        {"wide", ToTagged(v, {"wide", "human"}, true).value()},
        {"list", ToTagged(v, {"list"}, true).value()},
        {"quiet", ToTagged(v, {"quiet"}, false).value()},
        {"json", ToJSON(v).value()},
        {"jsonp", ToIndentedJSON(v).value()},
        {"yaml", ToYAML(v).value()},
        {"toml", ToTOML(v).value()},
        {"xml", ToXML(v).value()},
        {"csv", ToCSV(v).value()},
    };
  }();
  return renderings;
}

// The rendering that `bytes` are ("xlsx" for a workbook), or "?" for none of them.
std::string RenderingOf(const std::string& bytes) {
  if (bytes.starts_with("PK")) return "xlsx";
  for (const auto& [name, rendering] : Renderings()) {
    if (rendering == bytes) return name;
  }
  return "?";
}

// What Print does with a format name: the rendering it writes, or "unknown".
std::string PrintOutcome(const std::string& format) {
  core::Status status;
  std::string out;
  // The labels' catalogue misses are logged once, on standard error.
  testing::CaptureStderr([&] { out = testing::CaptureStdout([&] { status = Print(kEntries, format); }); });
  if (status) return RenderingOf(out);
  EXPECT_EQ(status.error().Text(), "unknown output format: " + core::ToLower(format)) << format;
  EXPECT_EQ(out, "") << format;
  return "unknown";
}

// What WriteOutput does with a format name and no file: the rendering it writes, "unknown", or
// "binary" for a format refused on standard output.
std::string WriteOutcome(const std::string& format) {
  core::Status status;
  const std::string out = testing::CaptureStdout([&] { status = WriteOutput(kEntries, format); });
  if (status) return RenderingOf(out);
  EXPECT_EQ(out, "") << format;
  if (status.error().Text() == "unknown format: " + format) return "unknown";
  EXPECT_EQ(status.error().Text(), "error writing to stdout: binary format cannot be written to stdout") << format;
  return "binary";
}

// What ReadInput does with a format name: the reader that refuses an input none of them accepts
// ("json" for "invalid JSON: ..."), "guess" for the chain that tries them all, or "unknown".
std::string ReadOutcome(const std::string& format) {
  std::istringstream in("<");
  core::Result<Entry> read = core::Fail(core::NewError("not run"));
  testing::CaptureStderr([&] { read = ReadInput<Entry>(format, {}, in); });
  EXPECT_FALSE(read.has_value()) << format;
  if (read.has_value()) return "accepted";
  const std::string text = read.error().Text();
  if (text == "unknown format: " + format) return "unknown";
  if (text == "input is neither valid JSON nor YAML nor CSV nor XML") return "guess";
  if (!text.starts_with("invalid ")) return text;
  return core::ToLower(text.substr(8, text.find(':') - 8));
}

// Every spelling a user can give with --format and what each entry point makes of it: the console
// lower-cases the name and has its own forms; export and import compare exactly, export writes the
// console forms human and wide as YAML and knows no TOML, import guesses for human and the empty
// name and does not take prettyjson.
TEST(FormatNamesTest, WhatEachEntryPointAccepts) {
  struct Case {
    std::string name;
    std::string print;
    std::string write;
    std::string read;
  };
  const Case cases[] = {
      {"human", "human", "yaml", "guess"},
      {"wide", "wide", "yaml", "unknown"},
      {"list", "list", "unknown", "unknown"},
      {"quiet", "quiet", "unknown", "unknown"},
      {"json", "json", "json", "json"},
      {"jsonp", "jsonp", "jsonp", "json"},
      {"pjson", "jsonp", "jsonp", "json"},
      {"jsonpretty", "jsonp", "jsonp", "json"},
      {"prettyjson", "jsonp", "jsonp", "unknown"},
      {"yaml", "yaml", "yaml", "yaml"},
      {"yml", "yaml", "yaml", "yaml"},
      {"toml", "toml", "unknown", "unknown"},
      {"xml", "xml", "xml", "xml"},
      {"csv", "csv", "csv", "csv"},
      {"xlsx", "xlsx", "binary", "xlsx"},
      {"", "unknown", "unknown", "guess"},
      {"table", "unknown", "unknown", "unknown"},
      {"Human", "human", "unknown", "unknown"},
      {"WIDE", "wide", "unknown", "unknown"},
      {"JSON", "json", "unknown", "unknown"},
      {"PrettyJSON", "jsonp", "unknown", "unknown"},
      {"YML", "yaml", "unknown", "unknown"},
      {"TOML", "toml", "unknown", "unknown"},
      {"Xml", "xml", "unknown", "unknown"},
      {"CSV", "csv", "unknown", "unknown"},
      {"XLSX", "xlsx", "unknown", "unknown"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintOutcome(c.name), c.print) << "Print \"" << c.name << '"';
    EXPECT_EQ(WriteOutcome(c.name), c.write) << "WriteOutput \"" << c.name << '"';
    EXPECT_EQ(ReadOutcome(c.name), c.read) << "ReadInput \"" << c.name << '"';
  }
}

// The file name extensions that name a format, and the vague format names they refine.
TEST(FormatNamesTest, ExtensionsThatNameAFormat) {
  struct Case {
    std::string extension;
    std::string format;
  };
  const Case cases[] = {
      {"csv", "csv"},   {"CSV", "csv"},     {"xml", "xml"},     {"json", "json"},   {"xlsx", "xlsx"},
      {"yaml", "yaml"}, {"yml", "yaml"},    {"YML", "yaml"},    {"jsonp", "human"}, {"toml", "human"},
      {"txt", "human"}, {"pjson", "human"}, {"human", "human"}, {"", "human"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GuessFormatByExtension("human", "out." + c.extension), c.format) << c.extension;
    const std::string vague = c.format == "human" ? "" : c.format;
    EXPECT_EQ(GuessFormatByExtension("", "out." + c.extension), vague) << c.extension;
  }
  for (const std::string format : {"json", "csv", "list", "quiet", "toml", "Human", "WIDE"}) {
    EXPECT_EQ(GuessFormatByExtension(format, "out.csv"), format) << "a concrete name stays";
  }
}

// A spelling names one format per entry point, and whatever an entry point reads has a reader.
TEST(FormatNamesTest, TheTableIsConsistent) {
  std::map<std::pair<std::string_view, unsigned>, std::string_view> named;
  for (const RecordFormat& format : RecordFormats()) {
    EXPECT_NE(format.write, nullptr) << format.name;
    EXPECT_EQ(format.read != nullptr, !format.readerName.empty()) << format.name;
    for (const FormatSpelling& s : format.spellings) {
      EXPECT_NE(s.uses, 0u) << s.text;
      if ((s.uses & (FormatUse::Import | FormatUse::Serve)) != 0) {
        EXPECT_NE(format.read, nullptr) << s.text;
      }
      for (unsigned use = 1; use <= FormatUse::Extension; use <<= 1) {
        if ((s.uses & use) == 0) continue;
        const auto [at, inserted] = named.emplace(std::pair{s.text, use}, format.name);
        EXPECT_TRUE(inserted) << s.text << " names " << at->second << " and " << format.name;
      }
    }
  }
  EXPECT_TRUE(IsBinaryFormat("xlsx"));
  for (const std::string_view name : {"XLSX", "csv", "json", "human", ""}) EXPECT_FALSE(IsBinaryFormat(name)) << name;
}

}  // namespace
}  // namespace dz::recordio
