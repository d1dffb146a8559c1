#pragma once

#include <source_location>
#include <string>
#include <string_view>

#include "core/log.h"
#include "core/types/time.h"

namespace dz::model::dto {

// The platform's levelled logger: every line is one JSON object on its output with the keys
// time, level, prefix, file, line and message, followed by a line end.
struct JsonLineLogger {
  // The prefix written under "prefix".
  std::string Prefix = "-";
  // Lines below this level are not written.
  int Level = core::log::LevelInfo;
  // The file descriptor the lines go to (standard output).
  int Out = 1;

  // Writes `message` at `level` with the source position `where`; errors of the write are ignored.
  void Log(int level, std::string_view message, std::source_location where) const;
  // Writes `message` at ERROR with the caller's source position.
  void Error(std::string_view message, std::source_location where = std::source_location::current()) const {
    Log(core::log::LevelError, message, where);
  }
};

// One line of the JSON line logger without its line end: "time" is `now` in RFC 3339 with
// fractional seconds (trailing zeros dropped), "line" the number as text, "file" the base name.
std::string JsonLogLine(const core::Time& now, std::string_view level, std::string_view prefix, std::string_view file,
                        unsigned line, std::string_view message);

// The process-wide platform logger (prefix "-", level INFO, standard output).
JsonLineLogger& PlatformLogger();

}  // namespace dz::model::dto
