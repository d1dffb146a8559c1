/*
 * Runs start-up steps that create the loggers, load catalogue files and take level and language
 * options out of the arguments.
 */
#include "core/startup.h"

#include <mutex>

#include "core/buildinfo.h"
#include "core/i18n.h"
#include "core/log.h"

namespace dz::core {

void StartLogging(std::vector<std::string>& args) {
  log::AppLogger();
  log::AuditLogger();
  log::TakeLevelOptions(args);
}

void StartCatalogue(std::vector<std::string>& args) {
  i18n::AddTranslationFiles(i18n::CommonTranslationFiles());
  i18n::TakeLanguageOption(args);
}

void StartBuildInfo() { InitBuildInfo(); }

void LoadConnectorCatalogue() {
  static std::once_flag once;
  // call_once loads the files once even when several threads call at the same time.
  std::call_once(once, [] { i18n::AddTranslationFiles(i18n::ConnectorTranslationFiles()); });
}

void LoadClientCatalogue() {
  static std::once_flag once;
  std::call_once(once, [] { i18n::AddTranslationFiles(i18n::CtlTranslationFiles()); });
}

}  // namespace dz::core
