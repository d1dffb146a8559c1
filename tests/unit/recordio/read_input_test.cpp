/*
 * Tests how ReadInput and ReadInputInto pick a reader. A named format goes straight to one reader.
 * "human" and the empty format try JSON, YAML, XML and CSV in turn, and a file's extension changes
 * the format only where the tests below show it. The fixture makes a fresh temporary directory for
 * each test's input files and deletes it afterwards, and FromStdin hands a string in as standard
 * input while catching stderr warnings. Further tests pin the error text of each reader, failures
 * when reading files and streams, the table check hook and the cap on input size.
 */
#include "recordio/read_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "capture_stdout.h"
#include "reader_records.h"
#include "recordio/xlsx_writer.h"

namespace dz::recordio {
namespace {

using readertest::Customer;
using Customers = std::vector<Customer>;

class ReadInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the XXXXXX in place, so the pattern has to be a writable array and not a
    // string literal; each test gets its own directory.
    char pattern[] = "/tmp/dz-read-input-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  // Removes every file the test wrote, so tests can reuse file names such as "in.xlsx".
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    // Binary mode writes the bytes unchanged, and the temporary stream closes at the end of this
    // statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  template <class T>
  core::Result<T> FromStdin(std::string_view format, const std::string& input) {
    std::istringstream in(input);
    // Starts as a failure, so if the lambda never assigned it, a failed assertion prints "not
    // run".
    core::Result<T> result = core::Fail(core::NewError("not run"));
    // An empty file name makes ReadInput read the given stream in place of a file; warnings
    // written to stderr are caught and dropped.
    testing::CaptureStderr([&] { result = ReadInput<T>(format, {}, in); });
    return result;
  }

  std::string dir_;
};

TEST_F(ReadInputTest, ChoosesTheReaderByFormat) {
  struct Case {
    const char* format;
    const char* input;
  };
  // Each alias must reach the same reader: jsonp, pjson and jsonpretty read JSON, and yml reads
  // YAML.
  for (const Case& c :
       {Case{"json", R"([{"name":"Ada"}])"}, Case{"jsonp", R"([{"name":"Ada"}])"}, Case{"pjson", R"([{"name":"Ada"}])"},
        Case{"jsonpretty", R"([{"name":"Ada"}])"}, Case{"yaml", "- name: Ada\n"}, Case{"yml", "- name: Ada\n"},
        Case{"xml", "<Customer><Name>Ada</Name></Customer>"}, Case{"csv", "name\nAda\n"}}) {
    const auto list = FromStdin<Customers>(c.format, c.input);
    ASSERT_TRUE(list.has_value()) << c.format << ": " << list.error().Text();
    ASSERT_EQ(list->size(), 1u) << c.format;
    EXPECT_EQ((*list)[0].Name, "Ada") << c.format;
  }
}

TEST_F(ReadInputTest, HumanTriesJsonYamlXmlThenCsv) {
  // The empty format must guess exactly as "human" does.
  for (const char* format : {"human", ""}) {
    // The last input uses ';' and names known columns, so only the CSV attempt can read it.
    for (const char* input :
         {R"([{"name":"Ada"}])", "- name: Ada\n", "<Customer><Name>Ada</Name></Customer>", "name;city\nAda;Bonn\n"}) {
      const auto list = FromStdin<Customers>(format, input);
      ASSERT_TRUE(list.has_value()) << input;
      ASSERT_EQ(list->size(), 1u) << input;
      EXPECT_EQ((*list)[0].Name, "Ada") << input;
    }
  }
}

TEST_F(ReadInputTest, HumanRefusesCsvWhoseHeadersNameNoColumn) {
  // Neither foo nor bar names a Customer column, so the CSV guess is refused, and the combined
  // error names all four formats.
  const auto list = FromStdin<Customers>("human", "foo;bar\n1;2\n");
  ASSERT_FALSE(list.has_value());
  EXPECT_EQ(list.error().Text(), "input is neither valid JSON nor YAML nor CSV nor XML");
  // A single record can't come from a table (CSV gives "type is not a slice" below), so guessing
  // fails even though the headers are known.
  const auto one = FromStdin<Customer>("human", "name;city\nAda;Bonn\n");
  ASSERT_FALSE(one.has_value());
  EXPECT_EQ(one.error().Text(), "input is neither valid JSON nor YAML nor CSV nor XML");
}

TEST_F(ReadInputTest, HumanReadsOneRecordFromJsonYamlOrXml) {
  for (const char* input : {R"({"name":"Ada"})", "name: Ada\n", "<Customer><Name>Ada</Name></Customer>"}) {
    const auto one = FromStdin<Customer>("human", input);
    ASSERT_TRUE(one.has_value()) << input;
    EXPECT_EQ(one->Name, "Ada");
  }
}

TEST_F(ReadInputTest, WrapsEachReadersError) {
  struct Case {
    const char* format;
    const char* input;
    const char* error;
  };
  // Each reader's message gets an "invalid <FORMAT>: " prefix. Format names are case sensitive, so
  // "JSON" is unknown, and "prettyjson" is no alias even though "pjson" is.
  for (const Case& c :
       {Case{"json", R"({"nick":"x"})", R"(invalid JSON: a customer has no member "nick")"},
        Case{"yaml", "nick: x\n", "invalid YAML: yaml: unmarshal errors:\n  line 1: a customer has no member \"nick\""},
        Case{"xml", "", "invalid XML: EOF"}, Case{"csv", "", "invalid CSV: no data"},
        Case{"csv", "name\nAda\n", "invalid CSV: type is not a slice"},
        Case{"xlsx", "name\nAda\n", "invalid XLSX: error opening xlsx reader: zip: not a valid zip file"},
        Case{"JSON", "{}", "unknown format: JSON"}, Case{"wide", "{}", "unknown format: wide"},
        Case{"prettyjson", "{}", "unknown format: prettyjson"}, Case{"toml", "{}", "unknown format: toml"}}) {
    const auto one = FromStdin<Customer>(c.format, c.input);
    ASSERT_FALSE(one.has_value()) << c.format;
    EXPECT_EQ(one.error().Text(), c.error) << c.format;
  }
}

// The TableCheck hook runs only when the input is read as a table, CSV or workbook. It receives
// the chosen format and the raw bytes, and its error takes the place of the reading's result. JSON
// and YAML, named or guessed, never call it.
TEST_F(ReadInputTest, ATableCheckSeesTablesOnlyAndItsRefusalIsTheReadings) {
  const std::string workbook = File("in.xlsx", ToXLSX(Customers{readertest::TableCustomer(1)}).value());
  struct Case {
    std::string name;
    std::string format;
    std::string file;
    std::string input;
    // The format the check is asked about; empty when it is not asked.
    std::string checked;
  };
  const std::vector<Case> cases = {
      {"CSV", "csv", "", "name\nAda\n", "csv"},
      {"a workbook by its name", "human", workbook, "", "xlsx"},
      {"CSV guessed", "human", "", "name;city\nAda;Bonn\n", "csv"},
      {"JSON", "json", "", R"([{"name":"Ada"}])", ""},
      {"JSON guessed", "human", "", R"([{"name":"Ada"}])", ""},
      {"YAML guessed", "", "", "- name: Ada\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string asked;
    std::size_t bytes = 0;
    // The check records what it was asked and always refuses, so any call shows up in `asked` and
    // in the result.
    const TableCheck refuse = [&](std::string_view format, std::string_view input) {
      asked = format;
      bytes = input.size();
      return core::Status(core::Fail(core::NewError("not this table")));
    };
    Customers list;
    std::istringstream in(c.input);
    const core::Status read = ReadInputInto(MutableView(list), c.format, c.file, in, refuse);
    EXPECT_EQ(asked, c.checked);
    if (c.checked.empty()) {
      EXPECT_TRUE(read) << read.error().Text();
      EXPECT_EQ(list.size(), 1u);
      continue;
    }
    // The byte count must equal the whole stdin string or the whole file on disk, so the check
    // sees the complete input.
    EXPECT_EQ(bytes, c.file.empty() ? c.input.size() : std::filesystem::file_size(c.file));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().Text(), "not this table");
    EXPECT_TRUE(list.empty());
  }
}

TEST_F(ReadInputTest, FileExtensionRefinesOnlyVagueFormats) {
  std::vector<Customer> list{readertest::TableCustomer(1)};
  const std::string workbook = File("in.XLSX", ToXLSX(list).value());
  // The upper-case ".XLSX" extension still leads "human" to read a workbook.
  auto read = ReadInput<Customers>("human", workbook);
  ASSERT_TRUE(read.has_value()) << read.error().Text();
  EXPECT_EQ(readertest::AsJSON(*read), readertest::AsJSON(list));

  const std::string json = File("really-json.csv", R"([{"name":"Ada"}])");
  // An explicit "json" wins over a ".csv" extension.
  read = ReadInput<Customers>("json", json);
  ASSERT_TRUE(read.has_value()) << read.error().Text();
  EXPECT_EQ((*read)[0].Name, "Ada");
  // "wide" with a file takes the extension's format too.
  read = ReadInput<Customers>("wide", File("in.yml", "- name: Bob\n"));
  ASSERT_TRUE(read.has_value()) << read.error().Text();
  EXPECT_EQ((*read)[0].Name, "Bob");
}

TEST_F(ReadInputTest, ReadFailures) {
  const std::string missing = dir_ + "/missing.json";
  // A missing file's error wraps "open <path>: No such file or directory" inside "error reading
  // file <path>".
  const auto one = ReadInput<Customer>("json", missing);
  ASSERT_FALSE(one.has_value());
  EXPECT_EQ(one.error().Text(), "error reading file " + missing + ": open " + missing + ": No such file or directory");

  // A directory opens like a file; reading it is an error, not a crash.
  const auto folder = ReadInput<Customers>("csv", dir_);
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error().Text(), "error reading file " + dir_ + ": read " + dir_ + ": is a directory");

  std::istringstream broken("{}");
  // badbit makes the first read fail, which ReadInput reports as a stdin read error.
  broken.setstate(std::ios::badbit);
  const auto fromStdin = ReadInput<Customer>("json", {}, broken);
  ASSERT_FALSE(fromStdin.has_value());
  EXPECT_EQ(fromStdin.error().Text(), "error reading stdin: read error");
}

// Gives endless zero bytes, like /dev/zero, and counts what was taken.
class EndlessZeros : public std::streambuf {
 public:
  // Bytes handed out so far: 4096 for each refill of the buffer.
  std::size_t given = 0;

 protected:
  // Each refill points the get area at the same zero buffer again; returning 0 gives back a zero
  // byte, so the stream never reaches end of file.
  int_type underflow() override {
    setg(zeros_, zeros_, zeros_ + sizeof zeros_);
    given += sizeof zeros_;
    return 0;
  }

 private:
  char zeros_[4096] = {};
};

TEST_F(ReadInputTest, InputIsCappedInSize) {
  EXPECT_EQ(InputTooLargeError().Text(), "input too large: more than 512 MiB");
  // An endless standard input stops at the cap instead of filling the memory.
  EndlessZeros zeros;
  std::istream endless(&zeros);
  std::string bytes;
  // The cap is 3u << 20 = 3,145,728 bytes, which the error prints as "3 MiB".
  const auto stopped = AppendStream(endless, bytes, 3u << 20);
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error().Text(), "input too large: more than 3 MiB");
  // The buffer's capacity never grew past the cap while reading.
  EXPECT_LE(bytes.capacity(), 3u << 20);
  // At most 65,536 bytes were pulled from the stream past the cap, so reading stops soon after
  // crossing it.
  EXPECT_LE(zeros.given, (3u << 20) + (1u << 16));
  std::istringstream exact(std::string(100, 'x'));
  bytes.clear();
  // Exactly 100 bytes under a cap of 100 passes, because only more than the cap is refused.
  EXPECT_TRUE(AppendStream(exact, bytes, 100));
  EXPECT_EQ(bytes.size(), 100u);
  // A regular file over the cap is refused before it is read (a sparse file takes no disk).
  const std::string huge = File("huge.json", "");
  // One byte over kMaxInputBytes (512 MiB); resizing makes a sparse file, so the refusal must come
  // from the file's size and not from reading it.
  std::filesystem::resize_file(huge, kMaxInputBytes + 1);
  const auto refused = ReadInput<Customers>("json", huge);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().Text(),
            "error reading file " + huge + ": read " + huge + ": input too large: more than 512 MiB");
}

}  // namespace
}  // namespace dz::recordio
