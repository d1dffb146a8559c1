#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fmt.h"
#include "core/process_exit.h"

namespace dz::core::log {

// Log levels; a logger writes the lines at or above its own level.
inline constexpr int LevelAll = 0;
inline constexpr int LevelTrace = 1;
inline constexpr int LevelDebug = 2;
inline constexpr int LevelInfo = 3;
inline constexpr int LevelWarning = 4;
inline constexpr int LevelError = 5;
inline constexpr int LevelFatal = 6;
inline constexpr int LevelSilent = 7;

// A levelled logger that writes coloured, tagged lines to its error stream.
struct Logger {
  // The logger's name in capitals, shown in every line.
  std::string Name;
  // Lines below this level are not written.
  int Level = LevelInfo;
  // Standard output; no operation writes to it.
  int Out = 1;
  // Every line is written here.
  int Err = 2;

  // Writes one line (Format plus a line end) to Err with a single write; errors are ignored.
  void write(int level, std::string_view format, std::span<const Arg> args) const;

  // Writes the line when `level` passes the logger's level; levels outside TRACE..FATAL are written as INFO.
  template <class... A>
  void LPrintf(int level, std::string_view format, const A&... args) const {
    if (level < Level) return;
    const std::array<Arg, sizeof...(A)> list{Arg(args)...};
    write(level >= LevelTrace && level <= LevelFatal ? level : LevelInfo, format, list);
  }

  // Logs the operands at FATAL, then ends the process with status 1.
  template <class... A>
  [[noreturn]] void Fatal(const A&... args) const {
    LPrintf(LevelFatal, "", args...);
    Exit(1);
  }
};

// The text of one log line without its line end: "<tag> [<name>] <message>". An empty format
// takes the message from the operands alone; continuation lines are indented under the message.
// The message's control characters are escaped (EscapeControls); only the tag carries colours.
std::string Format(std::string_view format, std::string_view name, int level, std::span<const Arg> args);

// The tag of a level: its short name, or with colour the colour sequence, the name padded to five
// columns, a blank, the icon and the colour reset. Levels without a tag give the empty text.
std::string LevelString(int level, bool coloured);

// The name of a level as "Log level set to %s" shows it ("DEBUG", "WARNING", "UNKNOWN", ...).
std::string_view LevelName(int level);

// The process-wide application logger (APP); every log line of the program goes through it.
Logger& AppLogger();

// The process-wide audit logger (AUDIT); nothing writes to it.
Logger& AuditLogger();

// Changes AppLogger's level; a change is logged at DEBUG as "Log level set to <name>".
void SetLevel(int level);

// Removes every "--debug" (level DEBUG) and "--trace" (level TRACE) after the program name from
// `args` and applies them in order, so the last one decides.
void TakeLevelOptions(std::vector<std::string>& args);

// Logs the operands at TRACE.
template <class... A>
void Trace(const A&... args) {
  AppLogger().LPrintf(LevelTrace, "", args...);
}

// Logs the operands at DEBUG.
template <class... A>
void Debug(const A&... args) {
  AppLogger().LPrintf(LevelDebug, "", args...);
}

// Logs a formatted message at DEBUG.
template <class... A>
void Debugf(std::string_view format, const A&... args) {
  AppLogger().LPrintf(LevelDebug, format, args...);
}

// Logs the operands at WARNING.
template <class... A>
void Warn(const A&... args) {
  AppLogger().LPrintf(LevelWarning, "", args...);
}

// Logs a formatted message at WARNING.
template <class... A>
void Warnf(std::string_view format, const A&... args) {
  AppLogger().LPrintf(LevelWarning, format, args...);
}

// Logs a formatted message at ERROR.
template <class... A>
void Errorf(std::string_view format, const A&... args) {
  AppLogger().LPrintf(LevelError, format, args...);
}

// Logs the operands at FATAL, then ends the process with status 1.
template <class... A>
[[noreturn]] void Fatal(const A&... args) {
  AppLogger().Fatal(args...);
}

}  // namespace dz::core::log
