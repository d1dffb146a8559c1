#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/fmt.h"
#include "core/output.h"
#include "core/process_exit.h"
#include "core/terminal_text.h"

namespace dz::core::console {

// Writes the formatted text to standard output, without a line end.
template <class... A>
void Printf(std::string_view format, const A&... args) {
  WriteStdout(Sprintf(format, args...));
}

// Writes the operands in their default form, separated by blanks, and a line end to standard output.
template <class... A>
void Println(const A&... args) {
  WriteStdout(Sprintln(args...));
}

// Writes the formatted text and a line end to standard output.
template <class... A>
void Printlnf(std::string_view format, const A&... args) {
  WriteStdout(Sprintf(format, args...) + "\n");
}

// Writes an empty line to standard output.
void NewLine();

// Writes a message line to standard error with its control characters escaped (EscapeControls):
// messages carry server and file texts, which must not steer the terminal.
void WriteMessageLine(std::string_view text);

// Writes the formatted text and a line end to standard error (see WriteMessageLine).
template <class... A>
void Infof(std::string_view format, const A&... args) {
  WriteMessageLine(Sprintf(format, args...));
}

// Writes the formatted text and a line end to standard error (same as Infof).
template <class... A>
void Warnf(std::string_view format, const A&... args) {
  WriteMessageLine(Sprintf(format, args...));
}

// Writes the formatted text and a line end to standard error (same as Infof).
template <class... A>
void Errorf(std::string_view format, const A&... args) {
  WriteMessageLine(Sprintf(format, args...));
}

// Writes the operands as Println does, but to standard error (control characters escaped), then
// ends the process with status 1.
template <class... A>
[[noreturn]] void Fatal(const A&... args) {
  WriteStderr(EscapeControls(Sprintln(args...)));
  Exit(1);
}

// The short form of an error for the user: the empty text without an error, "Server Error" for
// "EOF", otherwise the part after the last "|" with white space trimmed.
std::string LastError(const std::optional<Error>& err);

// Without an error, does nothing. Otherwise logs the error at DEBUG, prints it on standard output
// (only LastError of it when its text contains "HTTP"; control characters escaped) and ends the
// process with status 1.
void ConsoleExitWithError(const std::optional<Error>& err);

// ConsoleExitWithError of the status's error; a success does nothing.
void ConsoleExitWithError(const Status& status);

// ConsoleExitWithError of an error made by Errorf from the format and operands.
template <class... A>
[[noreturn]] void ConsoleExitWithErrorf(std::string_view format, const A&... args) {
  ConsoleExitWithError(core::Errorf(format, args...));
  Exit(1);
}

// ConsoleExitWithError of an error with the given text.
[[noreturn]] void ConsoleExitWithErrorString(std::string text);

}  // namespace dz::core::console
