/*
 * Tests the request log helpers. LoggedPath turns a request target into a readable path: it
 * decodes percent escapes and drops the query, but keeps control bytes and malformed escapes in
 * escaped form. LoggedAddress shows IPv4-mapped IPv6 clients in plain dotted form. logRequest
 * wraps a handler and prints one line after the handler answers. logRefusal wraps a header check
 * and prints a line only when the check refuses, so each request is logged once.
 */
#include "webdav/request_log.h"

#include <regex>

#include <gtest/gtest.h>

#include "../recordio/capture_stdout.h"

namespace dz::webdav {
namespace {

TEST(LoggedPath, DecodesThePathOfTheTarget) {
  // LF, CR, ESC and DEL stay escaped, in uppercase hex, so a logged path cannot break or colour
  // the log line, while "%2F" does decode to a slash. For example, "/Mappe%201.xlsx?x=%20" becomes
  // "/Mappe 1.xlsx" because the query is cut before decoding.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/", "/"},
      {"/accounts.csv", "/accounts.csv"},
      {"/Mappe%201.xlsx?x=%20", "/Mappe 1.xlsx"},
      {"/%C3%A4nderung.csv", "/\xC3\xA4nderung.csv"},
      {"/a%2Fb", "/a/b"},
      {"/%0Aforged line%0d", "/%0Aforged line%0D"},  // a line end never leaves the line
      {"/esc%1b[31m%7f", "/esc%1B[31m%7F"},
      {"/bad%zz", "/bad%zz"},  // malformed escapes: as sent
      {"/trailing%2", "/trailing%2"},
      {"/x?", "/x"},
  };
  for (const auto& [target, path] : cases) EXPECT_EQ(LoggedPath(target), path) << target;
}

TEST(LoggedAddress, ShowsIpv4ClientsOfADualStackListenerAsIpv4) {
  // Only "::ffff:" followed by a dotted IPv4 address is unwrapped. The hex form "::ffff:7f00:1"
  // and other prefixes such as fe80 stay exactly as given, and an empty address stays empty.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"127.0.0.1:50312", "127.0.0.1:50312"},
      {"[::ffff:127.0.0.1]:50312", "127.0.0.1:50312"},
      {"[::ffff:192.168.1.20]:1", "192.168.1.20:1"},
      {"[::1]:50312", "[::1]:50312"},
      {"[::ffff:7f00:1]:50312", "[::ffff:7f00:1]:50312"},
      {"[fe80::ffff:1.2.3.4]:5", "[fe80::ffff:1.2.3.4]:5"},
      {"", ""},
  };
  for (const auto& [remote, shown] : cases) EXPECT_EQ(LoggedAddress(remote), shown) << remote;
}

TEST(LogRequest, PrintsAddressMethodPathAndDurationAfterTheAnswer) {
  bool answered = false;
  const HttpHandler logged = logRequest([&](const HttpRequest&) {
    answered = true;
    // A 401 answer is still logged, so the line does not depend on the handler succeeding.
    return HttpResponse{401, {}, "Unauthorized", false};
  });
  HttpRequest request;
  request.Method = "PROPFIND";
  request.Target = "/tasks%20alt.csv?depth=1";
  request.RemoteAddress = "127.0.0.1:50312";
  HttpResponse response;
  const std::string out = recordio::testing::CaptureStdout([&] { response = logged(request); });
  EXPECT_TRUE(answered);
  EXPECT_EQ(response.Status, 401);
  // The duration varies from run to run, so only its digits and one of the unit suffixes are
  // matched.
  EXPECT_TRUE(std::regex_match(out, std::regex(R"(127\.0\.0\.1:50312 PROPFIND /tasks alt\.csv [0-9.]+(ns|µs|ms|s)\n)")))
      << out;
}

TEST(LogRefusal, PrintsTheLineOfARefusedRequestOnly) {
  HttpRequest request;
  request.Method = "PUT";
  request.Target = "/partners.csv";
  request.RemoteAddress = "127.0.0.1:50312";
  // Each pass builds a fresh check, once refusing and once letting the request go on.
  for (const bool refuse : {true, false}) {
    const HeaderCheck logged = logRefusal([&](const HttpRequest&) -> std::optional<HttpResponse> {
      if (refuse) return HttpResponse{401, {}, "Unauthorized", false};
      return std::nullopt;
    });
    std::optional<HttpResponse> refusal;
    const std::string out = recordio::testing::CaptureStdout([&] { refusal = logged(request); });
    EXPECT_EQ(refusal.has_value(), refuse);
    // A request that goes on is logged once, by logRequest, when it has been answered.
    const std::string line = refuse ? R"(127\.0\.0\.1:50312 PUT /partners\.csv [0-9.]+(ns|µs|ms|s)\n)" : "";
    EXPECT_TRUE(std::regex_match(out, std::regex(line))) << refuse << ": " << out;
  }
}

}  // namespace
}  // namespace dz::webdav
