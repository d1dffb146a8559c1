/*
 * Tests the logger: level tags with their colours and icons, level names, line formatting with
 * escaped operands and indented continuation lines, level filtering, the APP and AUDIT loggers,
 * the --debug and --trace options, and Fatal's exit status. PipeLogger points a logger's error
 * descriptor at a pipe so the tests can read the written lines back. The AppLogger tests capture
 * stderr instead. AppLevelGuard puts the shared APP level back after tests that change it.
 */
#include "core/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "exit_capture.h"

namespace dz::core::log {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Restores AppLogger's level after a test changed it.
class AppLevelGuard {
 public:
  // Reads the level when built and writes it back when destroyed, so a failing test still restores
  // it.
  AppLevelGuard() : saved_(AppLogger().Level) {}
  ~AppLevelGuard() { AppLogger().Level = saved_; }

 private:
  int saved_;
};

// A logger whose error stream is a pipe the test reads back.
class PipeLogger {
 public:
  // The pipe's write end becomes the logger's Err descriptor, and the name APP makes the lines
  // match the app prefix.
  explicit PipeLogger(int level) {
    EXPECT_EQ(pipe(fds_), 0);
    logger.Name = "APP";
    logger.Level = level;
    logger.Err = fds_[1];
  }
  ~PipeLogger() {
    close(fds_[0]);
    close(fds_[1]);
  }
  // Everything written so far.
  std::string Written() {
    // Closing the write end first makes read return 0 at the end of the data instead of blocking;
    // the -1 marks that end as closed.
    close(fds_[1]);
    fds_[1] = -1;
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds_[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }
  Logger logger;

 private:
  int fds_[2] = {-1, -1};
};

TEST(LevelString, TagsColoursAndIcons) {
  struct Row {
    int level;
    std::string plain;
    std::string coloured;
  };
  // Levels without a tag, including the out-of-range 42, give an empty string in both forms.
  const std::vector<Row> rows = {
      {LevelAll, "", ""},
      {LevelTrace, "TRACE", "\x1b[90mTRACE   \x1b[0m"},
      {LevelDebug, "DEBUG", "\x1b[90mDEBUG   \x1b[0m"},
      {LevelInfo, "INFO", "\x1b[32mINFO  \u2705\x1b[0m"},
      {LevelWarning, "WARN", "\x1b[33mWARN  \u26a0\ufe0f\x1b[0m"},
      {LevelError, "ERROR", "\x1b[31mERROR \U0001F7E5\x1b[0m"},
      {LevelFatal, "FATAL", "\x1b[31mFATAL \U0001F4A5\x1b[0m"},
      {LevelSilent, "", ""},
      {42, "", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(LevelString(row.level, false), row.plain) << row.level;
    EXPECT_EQ(LevelString(row.level, true), row.coloured) << row.level;
  }
}

TEST(LevelName, NamesAllLevels) {
  const std::vector<std::pair<int, std::string_view>> rows = {
      {0, "ALL"},   {1, "TRACE"}, {2, "DEBUG"},  {3, "INFO"},    {4, "WARNING"},
      {5, "ERROR"}, {6, "FATAL"}, {7, "SILENT"}, {8, "UNKNOWN"}, {-1, "UNKNOWN"},
  };
  // Values outside 0 to 7 are named UNKNOWN.
  for (const auto& [level, name] : rows) EXPECT_EQ(LevelName(level), name) << level;
}

TEST(Format, WarningLineOfTheAppLogger) {
  const std::array<Arg, 1> args{Arg("disk")};
  EXPECT_EQ(Format("low %s", "APP", LevelWarning, args), "\x1b[33mWARN  \u26a0\ufe0f\x1b[0m [APP] low disk");
}

TEST(Format, EmptyFormatJoinsOperandsLikeSprint) {
  const std::array<Arg, 4> args{Arg("a"), Arg(1), Arg(2), Arg("b")};
  // With an empty format the operands are joined as Sprint does, with a space only between two
  // adjacent non-string operands, so a, 1, 2, b gives a1 2b.
  EXPECT_EQ(Format("", "APP", LevelInfo, args), "\x1b[32mINFO  \u2705\x1b[0m [APP] a1 2b");
}

TEST(Format, EscapesTheMessagesControlsAndKeepsTheTagsColours) {
  const struct {
    std::string_view operand;
    std::string_view want;
  } cases[] = {
      {"\x1b]0;pwned\x07", "\\x1b]0;pwned\\x07"},
      {"\x1b[2Jcleared", "\\x1b[2Jcleared"},
      {"bell\r\x7f", "bell\\x0d\\x7f"},
      {"c1 \xc2\x9b", "c1 \\u009b"},
      {"plain, Straße\ttab", "plain, Straße\ttab"},
  };
  for (const auto& tc : cases) {
    const std::array<Arg, 1> args{Arg(std::string(tc.operand))};
    EXPECT_EQ(Format("server says %s", "APP", LevelDebug, args),
              "\x1b[90mDEBUG   \x1b[0m [APP] server says " + std::string(tc.want))
        << tc.want;
  }
}

TEST(Format, ContinuationLinesStartUnderTheMessage) {
  const std::span<const Arg> none;
  // A continuation line is indented by the width of the visible prefix. With APP that is 8 columns
  // of tag plus " [APP] " for 15; AUDIT's two extra letters make 17. Empty lines get the indent
  // too.
  EXPECT_EQ(Format("one\ntwo", "APP", LevelDebug, none),
            "\x1b[90mDEBUG   \x1b[0m [APP] one\n" + std::string(15, ' ') + "two");
  EXPECT_EQ(Format("a\n\nb", "AUDIT", LevelDebug, none),
            "\x1b[90mDEBUG   \x1b[0m [AUDIT] a\n" + std::string(17, ' ') + "\n" + std::string(17, ' ') + "b");
}

TEST(Logger, WritesOnlyLinesThatPassItsLevel) {
  PipeLogger p(LevelInfo);
  // At level INFO a debug line is dropped; an empty message still gives a line with the prefix and
  // its trailing space.
  p.logger.LPrintf(LevelDebug, "hidden");
  p.logger.LPrintf(LevelWarning, "shown %d", 1);
  p.logger.LPrintf(LevelError, "");
  EXPECT_EQ(p.Written(), "\x1b[33mWARN  \u26a0\ufe0f\x1b[0m [APP] shown 1\n\x1b[31mERROR \U0001F7E5\x1b[0m [APP] \n");
}

TEST(Logger, LevelsWithoutATagAreWrittenAsInfo) {
  PipeLogger p(LevelAll);
  // A level without a tag falls back to the INFO tag, and level ALL lets every line through.
  p.logger.LPrintf(LevelAll, "zero");
  p.logger.LPrintf(LevelSilent, "seven");
  p.logger.LPrintf(99, "other");
  const std::string info = "\x1b[32mINFO  \u2705\x1b[0m [APP] ";
  EXPECT_EQ(p.Written(), info + "zero\n" + info + "seven\n" + info + "other\n");
}

// SILENT is above FATAL, so nothing passes.
TEST(Logger, SilentLevelHidesEvenFatalLines) {
  PipeLogger p(LevelSilent);
  p.logger.LPrintf(LevelFatal, "x");
  EXPECT_EQ(p.Written(), "");
}

TEST(Loggers, AppAndAuditStartAtInfo) {
  EXPECT_EQ(AppLogger().Name, "APP");
  EXPECT_EQ(AuditLogger().Name, "AUDIT");
  EXPECT_EQ(AuditLogger().Level, LevelInfo);
  // AUDIT writes to descriptors 1 and 2, standard output and standard error.
  EXPECT_EQ(AuditLogger().Out, 1);
  EXPECT_EQ(AuditLogger().Err, 2);
}

TEST(SetLevel, LogsTheChangeWhenTheNewLevelShowsDebug) {
  AppLevelGuard guard;
  AppLogger().Level = LevelInfo;
  CaptureStderr();
  // Only the first change to DEBUG is logged: the repeat is no change, and the later switch to
  // INFO hides debug lines.
  SetLevel(LevelDebug);
  SetLevel(LevelDebug);
  SetLevel(LevelInfo);
  EXPECT_EQ(GetCapturedStderr(), "\x1b[90mDEBUG   \x1b[0m [APP] Log level set to DEBUG\n");
  EXPECT_EQ(AppLogger().Level, LevelInfo);
}

TEST(AppLogger, DefaultLevelHidesDebugAndShowsWarnings) {
  AppLevelGuard guard;
  AppLogger().Level = LevelInfo;
  CaptureStderr();
  Debugf("hidden %d", 1);
  Trace("hidden");
  Warnf("careful %s", "now");
  // Warn joins its operands like Sprint, so plain and 2 give plain2.
  Warn("plain", 2);
  EXPECT_EQ(GetCapturedStderr(),
            "\x1b[33mWARN  \u26a0\ufe0f\x1b[0m [APP] careful now\n\x1b[33mWARN  \u26a0\ufe0f\x1b[0m [APP] plain2\n");
}

TEST(TakeLevelOptions, RemovesTheOptionsAndTheLastOneDecides) {
  struct Row {
    std::vector<std::string> args;
    std::vector<std::string> kept;
    int level;
  };
  // Only exact --debug and --trace are taken, wherever they stand, and the last one decides; the
  // first element is skipped as the program name.
  const std::vector<Row> rows = {
      {{"davezuz", "--trace", "--debug", "version"}, {"davezuz", "version"}, LevelDebug},
      {{"davezuz", "--debug", "--trace", "version"}, {"davezuz", "version"}, LevelTrace},
      {{"davezuz", "partner", "list", "--debug"}, {"davezuz", "partner", "list"}, LevelDebug},
      {{"davezuz", "--debug=true", "-debug", "--DEBUG"}, {"davezuz", "--debug=true", "-debug", "--DEBUG"}, LevelInfo},
      {{"--debug"}, {"--debug"}, LevelInfo},
      {{}, {}, LevelInfo},
  };
  // Each row starts at INFO under its own guard.
  for (Row row : rows) {
    AppLevelGuard guard;
    AppLogger().Level = LevelInfo;
    CaptureStderr();
    TakeLevelOptions(row.args);
    GetCapturedStderr();
    EXPECT_EQ(row.args, row.kept);
    EXPECT_EQ(AppLogger().Level, row.level);
  }
}

TEST(Fatal, LogsAtFatalAndEndsWithStatusOne) {
  CaptureStderr();
  // Fatal's exit is caught by RunCatchingExit, so the test can check that the status is 1.
  const auto status = testing_support::RunCatchingExit([] { Fatal("cannot go on:", 3); });
  EXPECT_EQ(GetCapturedStderr(), "\x1b[31mFATAL \U0001F4A5\x1b[0m [APP] cannot go on:3\n");
  EXPECT_EQ(status, 1);
}

TEST(LogErrorf, LogsAtError) {
  CaptureStderr();
  // %v prints the error as its text, closed here.
  log::Errorf("Failed to read request body: %v", NewError("closed"));
  EXPECT_EQ(GetCapturedStderr(), "\x1b[31mERROR \U0001F7E5\x1b[0m [APP] Failed to read request body: closed\n");
}

}  // namespace
}  // namespace dz::core::log
