/*
 * Tests the start-up steps in order: option parsing for logging and language, catalogue loading
 * and build info, then the two later loaders, each called twice. LoadLines rebuilds the debug line
 * that each loaded catalogue file logs, so the expected stderr follows the file sets.
 */
#include "core/startup.h"

#include <gtest/gtest.h>

#include "core/buildinfo.h"
#include "core/i18n.h"
#include "core/log.h"

namespace dz::core {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

const std::string kDebug = "\x1b[90mDEBUG   \x1b[0m [APP] ";

std::string LoadLines(i18n::CatalogueFileSet files) {
  std::string lines;
  for (const i18n::CatalogueFile& f : files) {
    lines += kDebug + Sprintf("Übersetzungen aus Datei %s geladen: %d Einträge\n", f.Name, f.Entries.size());
  }
  return lines;
}

// Steps 1 to 3 with --debug and --language, then the two later loaders, each once.
TEST(StartUp, FirstStepsEditTheArgumentsAndLogWithDebug) {
  const int savedLevel = log::AppLogger().Level;
  log::AppLogger().Level = log::LevelInfo;
  // StartLogging runs first, so --debug is already in force when the catalogues load and log their
  // lines.
  std::vector<std::string> args = {"davezuz", "--debug", "partner", "--language", "de", "list"};
  CaptureStderr();
  StartLogging(args);
  StartCatalogue(args);
  StartBuildInfo();
  LoadConnectorCatalogue();
  LoadClientCatalogue();
  // The repeated loader calls add no lines, since the expected text holds each file set once.
  LoadConnectorCatalogue();
  LoadClientCatalogue();
  const std::string err = GetCapturedStderr();
  log::AppLogger().Level = savedLevel;
  EXPECT_EQ(args, (std::vector<std::string>{"davezuz", "partner", "list"}));
  EXPECT_EQ(i18n::DefaultLanguage(), "de");
  EXPECT_EQ(err, kDebug + "Log level set to DEBUG\n" + LoadLines(i18n::CommonTranslationFiles()) +
                     LoadLines(i18n::ConnectorTranslationFiles()) + LoadLines(i18n::CtlTranslationFiles()));
  EXPECT_FALSE(Build().FullVersion.empty());
  EXPECT_FALSE(Build().BranchName.empty());
  CaptureStderr();
  // Puts the process-wide language back to en for later tests.
  i18n::SetDefaultLanguage("en");
  GetCapturedStderr();
}

}  // namespace
}  // namespace dz::core
