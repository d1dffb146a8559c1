/*
 * Console output helpers. Messages go to stderr with control characters escaped. A fatal error is
 * written to stdout, shortened to its last '|' part when it mentions HTTP, and the process then
 * exits with status 1.
 */
#include "core/console.h"

#include "core/log.h"
#include "core/unicode.h"

namespace dz::core::console {

void NewLine() { WriteStdout("\n"); }

void WriteMessageLine(std::string_view text) { WriteStderr(EscapeControls(text) + "\n"); }

std::string LastError(const std::optional<Error>& err) {
  if (!err) return "";
  const std::string& text = err->Text();
  // A bare "EOF" is shown as "Server Error".
  if (text == "EOF") return "Server Error";
  // The part after the last '|' is trimmed: "call failed | HTTP 500 | not found " gives "not
  // found", and text without '|' is trimmed whole.
  const std::size_t bar = text.rfind('|');
  const std::string_view last =
      bar == std::string::npos ? std::string_view(text) : std::string_view(text).substr(bar + 1);
  return std::string(TrimSpace(last));
}

void ConsoleExitWithError(const std::optional<Error>& err) {
  if (!err) return;
  log::Debug(*err);
  const std::string& text = err->Text();
  WriteStdout(EscapeControls(text.find("HTTP") != std::string::npos ? LastError(err) : text) + "\n");
  Exit(1);
}

void ConsoleExitWithError(const Status& status) {
  if (!status) ConsoleExitWithError(status.error());
}

void ConsoleExitWithErrorString(std::string text) {
  ConsoleExitWithError(Error(std::move(text)));
  Exit(1);
}

}  // namespace dz::core::console
