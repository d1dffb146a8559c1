/*
 * Builds and writes log lines: a coloured level tag with icon, the logger's upper-case name in
 * brackets, then the message with controls escaped and continuation lines indented. Two
 * process-wide loggers are made on first use; "--debug" and "--trace" change the application
 * logger's level.
 */
#include "core/log.h"

#include "core/output.h"
#include "core/terminal_text.h"
#include "core/unicode.h"

namespace dz::core::log {

namespace {

// How one level looks in a line.
struct LevelStyle {
  std::string_view tag;
  std::string_view colour;
  std::string_view icon;
};

// The style of a level that has a tag (TRACE..FATAL), or nullptr.
const LevelStyle* StyleOf(int level) {
  static constexpr LevelStyle kStyles[] = {
      {"TRACE", "\x1b[90m", "  "},          {"DEBUG", "\x1b[90m", "  "},         {"INFO", "\x1b[32m", "\u2705"},
      {"WARN", "\x1b[33m", "\u26a0\ufe0f"}, {"ERROR", "\x1b[31m", "\U0001F7E5"}, {"FATAL", "\x1b[31m", "\U0001F4A5"},
  };
  // TRACE..FATAL (1 to 6) map to kStyles[0..5]; ALL and SILENT have no tag.
  if (level < LevelTrace || level > LevelFatal) return nullptr;
  return &kStyles[level - LevelTrace];
}

Logger MakeLogger(std::string_view name) {
  Logger logger;
  logger.Name = ToUpper(name);
  return logger;
}

}  // namespace

std::string LevelString(int level, bool coloured) {
  const LevelStyle* style = StyleOf(level);
  if (style == nullptr) return "";
  if (!coloured) return std::string(style->tag);
  return Sprintf("%s%-5s %s\x1b[0m", style->colour, style->tag, style->icon);
}

std::string_view LevelName(int level) {
  static constexpr std::string_view kNames[] = {"ALL", "TRACE", "DEBUG", "INFO", "WARNING", "ERROR", "FATAL", "SILENT"};
  // kNames is indexed by the level itself, 0 for ALL through 7 for SILENT.
  if (level < LevelAll || level > LevelSilent) return "UNKNOWN";
  return kNames[level];
}

std::string Format(std::string_view format, std::string_view name, int level, std::span<const Arg> args) {
  std::string message = format.empty() ? SprintArgs(args) : SprintfArgs(format, args);
  // Messages carry server and file texts, which must not steer the terminal; the tag's own
  // colour sequences are added after this.
  EscapeControlsInPlace(message);
  // With a two-column icon the prefix spans the name plus 12 columns; the first of these 13
  // characters becomes the line feed. For "APP": a line feed and 15 blanks.
  std::string indent(RuneCount(name) + 13, ' ');
  indent[0] = '\n';
  std::string line = LevelString(level, true);
  line += " [";
  line += name;
  line += "] ";
  line.reserve(line.size() + message.size());
  for (const char c : message) {
    // EscapeControls keeps line feeds, so they still reach this loop.
    if (c == '\n') {
      line += indent;
    } else {
      line.push_back(c);
    }
  }
  return line;
}

void Logger::write(int level, std::string_view format, std::span<const Arg> args) const {
  std::string line = Format(format, Name, level, args);
  line.push_back('\n');
  WriteAll(Err, line);
}

Logger& AppLogger() {
  static Logger logger = MakeLogger("app");
  return logger;
}

Logger& AuditLogger() {
  static Logger logger = MakeLogger("audit");
  return logger;
}

void SetLevel(int level) {
  Logger& app = AppLogger();
  if (app.Level == level) return;
  app.Level = level;
  // Logged after the change, so it shows only when the new level is DEBUG or lower.
  Debugf("Log level set to %s", LevelName(level));
}

void TakeLevelOptions(std::vector<std::string>& args) {
  std::vector<std::string> kept;
  kept.reserve(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0 && args[i] == "--debug") {
      SetLevel(LevelDebug);
    } else if (i > 0 && args[i] == "--trace") {
      SetLevel(LevelTrace);
    } else {
      kept.push_back(std::move(args[i]));
    }
  }
  args = std::move(kept);
}

}  // namespace dz::core::log
