/*
 * Tests WriteOutput and GuessFormatByExtension. A known file extension can replace the format
 * name, and each format is written to a file or to standard output. OutputTest gives each test a
 * fresh directory named after the process and the test, removes it afterwards, and holds keys_,
 * the two records most cases write. Captured standard output shows what goes there, and pointing
 * standard output at /dev/full shows that a failed write is reported.
 */
#include "recordio/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "capture_stdout.h"
#include "fixture_records.h"

namespace dz::recordio {
namespace {

using fixture::Key;

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent runs and different tests out of each
    // other's directory.
    dir_ = std::filesystem::temp_directory_path() / ("dz-output-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  const std::vector<Key> keys_{{"1"}, {"2"}};
};

TEST(GuessFormatTest, Table) {
  struct Case {
    std::string_view format, file, want;
  };
  const Case cases[] = {
      {"human", "Report.CSV", "csv"},
      {"wide", "data.yml", "yaml"},
      {"", "x.json", "json"},
      {"human", "data.txt", "human"},
      {"", "data.txt", ""},
      {"json", "out.csv", "json"},
      {"human", "", "human"},
      {"human", "dir.d/file", "human"},
      {"human", "dir.d\\file", "human"},
      {"human", "archive.tar.gz", "human"},
      {"wide", "a.XLSX", "xlsx"},
      {"human", "noext", "human"},
      {"Human", "x.csv", "Human"},
  };
  for (const auto& c : cases) EXPECT_EQ(GuessFormatByExtension(c.format, c.file), c.want) << c.format << " " << c.file;
}

TEST_F(OutputTest, CsvFileGetsAByteOrderMark) {
  const auto file = dir_ / "Report.CSV";
  ASSERT_TRUE(WriteOutput(keys_, "human", file.string()));
  // The file begins with a byte order mark, while the same CSV written to standard output has
  // none. The owner can read and write the file.
  EXPECT_EQ(ReadAll(file), "\xEF\xBB\xBFid\n1\n2\n");
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0600, 0600);
  EXPECT_EQ(testing::CaptureStdout([&] { ASSERT_TRUE(WriteOutput(keys_, "csv")); }), "id\n1\n2\n");
}

TEST_F(OutputTest, FormatChoiceAndTruncation) {
  const auto yml = dir_ / "data.yml";
  ASSERT_TRUE(WriteOutput(keys_, "human", yml.string()));
  EXPECT_EQ(ReadAll(yml), "-   id: \"1\"\n-   id: \"2\"\n");
  const auto txt = dir_ / "data.txt";
  std::ofstream(txt) << "old content that is longer than the new one";
  ASSERT_TRUE(WriteOutput(keys_, "wide", txt.string()));
  // wide into a .txt file gives the same text as human into a .yml file. The longer old content is
  // gone, so the file is truncated before writing.
  EXPECT_EQ(ReadAll(txt), "-   id: \"1\"\n-   id: \"2\"\n");
  const auto csv = dir_ / "x.csv";
  ASSERT_TRUE(WriteOutput(keys_, "json", csv.string()));
  EXPECT_EQ(ReadAll(csv), R"([{"id":"1"},{"id":"2"}])");
  const auto xlsx = dir_ / "out.xlsx";
  ASSERT_TRUE(WriteOutput(keys_, "xlsx", xlsx.string()));
  // An xlsx file is a zip archive, whose bytes begin with PK.
  EXPECT_EQ(ReadAll(xlsx).substr(0, 2), "PK");
}

TEST_F(OutputTest, StandardOutputForms) {
  EXPECT_EQ(testing::CaptureStdout([&] { ASSERT_TRUE(WriteOutput(keys_[0], "json")); }), R"({"id":"1"})");
  const auto pretty = testing::CaptureStdout([&] { ASSERT_TRUE(WriteOutput(keys_[0], "prettyjson")); });
  EXPECT_EQ(pretty, "{\n  \"id\": \"1\"\n}");
  // jsonp writes the same indented text as prettyjson.
  EXPECT_EQ(testing::CaptureStdout([&] { ASSERT_TRUE(WriteOutput(keys_[0], "jsonp")); }), pretty);
  // XML uses the type and member names, Key and ID, not the JSON key.
  EXPECT_EQ(testing::CaptureStdout([&] { ASSERT_TRUE(WriteOutput(keys_[0], "xml")); }), "<Key>\n  <ID>1</ID>\n</Key>");
  const auto generic = nlohmann::json::parse(R"({"b":[1],"a":"x"})");
  EXPECT_EQ(testing::CaptureStdout([&] { ASSERT_TRUE(WriteOutput(generic, "yaml")); }), "a: x\nb:\n    - 1\n");
}

TEST_F(OutputTest, Failures) {
  struct Case {
    ConstView value;
    std::string_view format;
    std::string file;
    std::string error;
  };
  const std::vector<Key> none;
  const nlohmann::json object = nlohmann::json::object();
  // An empty list gives "data is empty", and a single record or object written as CSV gives "must
  // be a slice". Format names are matched exactly, so JSON is unknown. An empty format falls back
  // to the extension, and .txt names none.
  const Case cases[] = {
      {View(keys_), "quiet", "", "unknown format: quiet"},
      {View(keys_), "list", "", "unknown format: list"},
      {View(keys_), "toml", "", "unknown format: toml"},
      {View(keys_), "JSON", "", "unknown format: JSON"},
      {View(keys_), "", (dir_ / "data.txt").string(), "unknown format: "},
      {View(keys_), "xlsx", "", "error writing to stdout: binary format cannot be written to stdout"},
      {View(none), "csv", "", "error serializing: data is empty"},
      {View(none), "xlsx", (dir_ / "a.xlsx").string(), "error serializing: data is empty"},
      {View(keys_[0]), "csv", "", "error serializing: data must be a slice"},
      {View(object), "csv", "", "error serializing: data must be a slice"},
      {View(keys_), "csv", (dir_ / "missing" / "x.csv").string(),
       "error writing file " + (dir_ / "missing" / "x.csv").string() + ": open " +
           (dir_ / "missing" / "x.csv").string() + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    std::optional<core::Error> error;
    const std::string written = testing::CaptureStdout([&] {
      auto st = WriteOutput(c.value, c.format, c.file);
      if (!st) error = st.error();
    });
    ASSERT_TRUE(error.has_value()) << c.format;
    EXPECT_EQ(error->Text(), c.error);
    EXPECT_EQ(written, "");
  }
  // No failing case, not even one aimed at a file, left anything behind in dir_.
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(OutputTest, AFailedWriteToStandardOutputIsTold) {
  // Standard output on a full device: every write fails.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  // Flushing first keeps earlier buffered output from landing on /dev/full. Restoring the saved
  // descriptor before the assertions lets their messages reach the real standard output.
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(full, STDOUT_FILENO);
  const core::Status st = WriteOutput(View(keys_), "json");
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(full);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Text(), "error writing to stdout: No space left on device");
}

}  // namespace
}  // namespace dz::recordio
