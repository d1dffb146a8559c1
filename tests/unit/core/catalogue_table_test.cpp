// The build-time catalogue converter refuses faulty catalogue files with a message naming the place.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// status is the converter's exit code, or -1 when it did not exit normally; message is everything
// it wrote to stderr.
struct Conversion {
  int status;
  std::string message;
};

// Runs the converter on one fixture file and gives its exit status and error output.
Conversion Convert(const std::string& fixture) {
  // A folder named after the process id keeps parallel runs apart; it is removed after every call.
  const auto dir = std::filesystem::temp_directory_path() / ("dz_catalogue_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string errPath = (dir / "err.txt").string();
  // Each argument is wrapped in single quotes for the shell: converter, output file, the word
  // Fixture, fixture path, then stderr redirected into errPath.
  std::string command = "'";
  for (const std::string& part :
       {std::string(DZ_CATALOGUE_TABLE), std::string("' '"), (dir / "out.cpp").string(), std::string("' Fixture '"),
        std::string(DZ_FIXTURES), std::string("/i18n/"), fixture, std::string("' 2>'"), errPath, std::string("'")}) {
    command += part;
  }
  const int raw = std::system(command.c_str());
  std::ifstream in(errPath);
  std::stringstream err;
  err << in.rdbuf();
  std::filesystem::remove_all(dir);
  // system returns a wait status, so the exit code is unpacked only when WIFEXITED holds.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, err.str()};
}

TEST(CatalogueTable, FaultyFilesFailTheConversion) {
  // Each message only has to appear somewhere in the output, so some rows include file:line:column
  // and others only the wording; every faulty file must exit with 1 and print the "catalogue
  // error: " prefix.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"bad/not_yaml.yaml", "not_yaml.yaml:3:2: not valid YAML"},
      {"bad/scalar_value.yaml",
       "scalar_value.yaml:1:6: the value of key 'key' is not a mapping of language codes to texts"},
      {"bad/list_value.yaml", "the value of key 'key' is not a mapping of language codes to texts"},
      {"bad/null_text.yaml", "the 'en' text of key 'key' is empty or null, not a text"},
      {"bad/nested_text.yaml", "the 'en' text of key 'key' is not a text"},
      {"bad/duplicate_key.yaml", "duplicate_key.yaml:3:1: key 'key' occurs twice"},
      {"bad/duplicate_language.yaml", "key 'key' has language 'en' twice"},
      {"bad/list_top.yaml", "the top level is not a mapping of keys"},
  };
  for (const auto& [fixture, message] : rows) {
    const Conversion c = Convert(fixture);
    EXPECT_EQ(c.status, 1) << fixture;
    EXPECT_NE(c.message.find("catalogue error: "), std::string::npos) << c.message;
    EXPECT_NE(c.message.find(message), std::string::npos) << fixture << ": " << c.message;
  }
}

TEST(CatalogueTable, GoodFilesConvert) {
  // A good file must convert with status 0 and write nothing to stderr.
  const Conversion c = Convert("good/a_first.yaml");
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.message, "");
}

}  // namespace
