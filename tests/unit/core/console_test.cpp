/*
 * Tests the console helpers: the short form of an error, the exit-on-error functions, and the
 * plain print helpers for standard output and error. Each case runs its code through Capture,
 * which captures both streams and swaps in an exit handler that throws, so an exit request becomes
 * a status and the test process keeps running. Only the death test lets the real exit happen.
 */
#include "core/console.h"

#include <gtest/gtest.h>

#include "core/log.h"
#include "exit_capture.h"

namespace dz::core::console {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;
using testing_support::RunCatchingExit;

// What a piece of code wrote and the exit status it asked for.
struct Outcome {
  std::string out;
  std::string err;
  // Empty when the body returned without asking to exit.
  std::optional<int> status;
};

// Both captures start before the body and are read after it; because RunCatchingExit catches the
// exit request, the output is collected even when the body exits.
Outcome Capture(const std::function<void()>& body) {
  CaptureStdout();
  CaptureStderr();
  Outcome o;
  o.status = RunCatchingExit(body);
  o.err = GetCapturedStderr();
  o.out = GetCapturedStdout();
  return o;
}

TEST(LastError, ShortFormOfAnError) {
  // Only the exact text "EOF" becomes "Server Error", while " EOF" is only trimmed. Other texts
  // keep the part after the last bar, trimmed, so "HTTP 500|Internal|  database down \n" gives
  // "database down", and a text ending in a bar gives "".
  const std::vector<std::pair<std::optional<Error>, std::string>> rows = {
      {std::nullopt, ""},
      {NewError("EOF"), "Server Error"},
      {NewError("HTTP 500|Internal|  database down \n"), "database down"},
      {NewError("no bar at all "), "no bar at all"},
      {NewError("ends in a bar|"), ""},
      {NewError(" EOF"), "EOF"},
  };
  for (const auto& [err, want] : rows) EXPECT_EQ(LastError(err), want) << (err ? err->Text() : "<nil>");
}

TEST(ConsoleExitWithError, HttpErrorPrintsOnlyThePartAfterTheLastBar) {
  const Outcome o =
      Capture([] { ConsoleExitWithError(NewError("HTTP request failed|404 Not Found| partner not found ")); });
  EXPECT_EQ(o.out, "partner not found\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 1);
}

TEST(ConsoleExitWithError, OtherErrorsArePrintedWhole) {
  // This text has no "HTTP" start, so its bar is kept and the whole text is printed.
  const Outcome o = Capture([] { ConsoleExitWithError(NewError("create failed: 400 Bad Request | name missing")); });
  EXPECT_EQ(o.out, "create failed: 400 Bad Request | name missing\n");
  EXPECT_EQ(o.status, 1);
}

TEST(ConsoleExitWithError, NoErrorDoesNothing) {
  const Outcome none = Capture([] { ConsoleExitWithError(std::nullopt); });
  // An ok Status counts as no error, the same as an empty optional.
  const Outcome ok = Capture([] { ConsoleExitWithError(Status{}); });
  for (const Outcome& o : {none, ok}) {
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    EXPECT_FALSE(o.status.has_value());
  }
}

TEST(ConsoleExitWithError, FailedStatusExits) {
  const Outcome o = Capture([] { ConsoleExitWithError(Status{Fail(NewError("broken"))}); });
  EXPECT_EQ(o.out, "broken\n");
  EXPECT_EQ(o.status, 1);
}

TEST(ConsoleExitWithError, LogsTheErrorAtDebugOnlyWithDebugLevel) {
  // The level is put back right after Capture, so later tests log at their usual level.
  const int saved = log::AppLogger().Level;
  log::AppLogger().Level = log::LevelDebug;
  const Outcome o = Capture([] { ConsoleExitWithError(NewError("HTTP x|y")); });
  log::AppLogger().Level = saved;
  EXPECT_EQ(o.err, "\x1b[90mDEBUG   \x1b[0m [APP] HTTP x|y\n");
  EXPECT_EQ(o.out, "y\n");
}

TEST(ConsoleExitWithErrorf, KeepsTheWrappedErrorText) {
  const Outcome o = Capture([] { ConsoleExitWithErrorf("JSON unmarshal: %v", NewError("unexpected end of input")); });
  EXPECT_EQ(o.out, "JSON unmarshal: unexpected end of input\n");
  EXPECT_EQ(o.status, 1);
}

TEST(ConsoleExitWithErrorString, PrintsTheText) {
  const Outcome o = Capture([] { ConsoleExitWithErrorString("100% done? no"); });
  EXPECT_EQ(o.out, "100% done? no\n");
  EXPECT_EQ(o.status, 1);
}

TEST(ConsoleExitWithErrorDeathTest, RealProcessEndsWithStatusOne) {
  // The threadsafe style re-runs the test binary for the child, so the real exit ends that child
  // with status 1.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ConsoleExitWithError(NewError("HTTP a|b")), testing::ExitedWithCode(1), "");
}

TEST(Console, StandardOutputFunctions) {
  const Outcome o = Capture([] {
    Printf("%d%%", 5);
    // Println puts a space between every pair of operands, strings included.
    Println("a", 1, 2, "b");
    Printlnf("x=%q", "y");
    NewLine();
  });
  EXPECT_EQ(o.out, "5%a 1 2 b\nx=\"y\"\n\n");
  EXPECT_EQ(o.err, "");
}

TEST(Console, StandardErrorFunctions) {
  const Outcome o = Capture([] {
    Infof("info %d", 1);
    // The percent sign comes in as an argument, so it is printed and not read as a verb.
    Warnf("%s", "100%");
    console::Errorf("error");
  });
  EXPECT_EQ(o.err, "info 1\n100%\nerror\n");
  EXPECT_EQ(o.out, "");
}

TEST(Console, MessageAndErrorLinesEscapeControlCharacters) {
  const Outcome lines = Capture([] {
    Infof("new partner created with ID %s", "\x1b]0;owned\x07");
    console::Errorf("ID lookup failed for '%s': %v", "a\rb", NewError("two\nlines"));
  });
  // Control bytes in arguments and in error text come out as backslash escapes, but the newline
  // inside the error text is kept.
  EXPECT_EQ(lines.err, "new partner created with ID \\x1b]0;owned\\x07\nID lookup failed for 'a\\x0db': two\nlines\n");
  const Outcome exit = Capture([] { ConsoleExitWithError(NewError("http error 500: \x1b[31mred\xc2\x9b")); });
  EXPECT_EQ(exit.out, "http error 500: \\x1b[31mred\\u009b\n");
  const Outcome fatal = Capture([] { Fatal("bell\x07"); });
  EXPECT_EQ(fatal.err, "bell\\x07\n");
}

TEST(Console, FatalWritesToStandardErrorAndExits) {
  const Outcome o = Capture([] { Fatal("gave up", 2); });
  // Fatal joins its operands with a space, writes them to standard error and asks for status 1.
  EXPECT_EQ(o.err, "gave up 2\n");
  EXPECT_EQ(o.status, 1);
}

}  // namespace
}  // namespace dz::core::console
