/*
 * Turns a log call into one JSON object per line. Log drops calls below Level, stamps the current
 * local time, and passes time, level name, prefix, source position and message to JsonLogLine.
 * JsonLogLine writes each key in a fixed order and escapes each value through AppendJSONString,
 * with RFC3339Nano building the time text and BaseName trimming the source path. PlatformLogger
 * hands out one shared instance, so a change to its Prefix, Level or Out reaches every later
 * caller.
 */
#include "model/dto/platform_log.h"

#include <cstdio>

#include "core/output.h"
#include "core/types/json_text.h"

namespace dz::model::dto {

namespace {

// RFC 3339 with the nanoseconds, trailing zeros dropped, and the zone offset ("Z" for UTC).
std::string RFC3339Nano(const core::Time& t) {
  const core::CivilTime c = t.Civil();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02d:%02d:%02d", static_cast<long long>(c.year), c.month, c.day,
                c.hour, c.minute, c.second);
  std::string out = buf;
  // A nanosecond of 120000000 prints as .120000000 and is cut to .12. The loop always stops at a
  // nonzero digit, because a zero nanosecond never enters this branch.
  if (c.nanosecond != 0) {
    std::snprintf(buf, sizeof buf, ".%09d", c.nanosecond);
    std::string frac = buf;
    while (frac.back() == '0') frac.pop_back();
    out += frac;
  }
  if (c.offset == 0) {
    out += 'Z';
  } else {
    // The offset is taken as seconds: -19800 gives 330 minutes, written as -05:30.
    const int minutes = (c.offset < 0 ? -c.offset : c.offset) / 60;
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", c.offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    out += buf;
  }
  return out;
}

// The base name of a source path.
std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string JsonLogLine(const core::Time& now, std::string_view level, std::string_view prefix, std::string_view file,
                        unsigned line, std::string_view message) {
  std::string out = "{\"time\":";
  core::AppendJSONString(out, RFC3339Nano(now));
  out += ",\"level\":";
  core::AppendJSONString(out, level);
  out += ",\"prefix\":";
  core::AppendJSONString(out, prefix);
  out += ",\"file\":";
  core::AppendJSONString(out, BaseName(file));
  out += ",\"line\":";
  // The line number goes out as a JSON string, e.g. "42", not as a JSON number.
  core::AppendJSONString(out, std::to_string(line));
  out += ",\"message\":";
  core::AppendJSONString(out, message);
  out += '}';
  return out;
}

void JsonLineLogger::Log(int level, std::string_view message, std::source_location where) const {
  if (level < Level) return;
  std::string text = JsonLogLine(core::Now().In(core::TimeZone::Local()), core::log::LevelName(level), Prefix,
                                 where.file_name(), where.line(), message);
  text += '\n';
  core::WriteAll(Out, text);
}

JsonLineLogger& PlatformLogger() {
  // Built on the first call and shared afterwards; C++ makes the initialisation of a
  // function-local static thread-safe.
  static JsonLineLogger logger;
  return logger;
}

}  // namespace dz::model::dto
