/*
 * Tests the low-level fetch layer: resolving URLs against the configured server, FetchWithTimeout
 * with its pair of response and error, MessageOf reading a server message, and the health query
 * behind GetServerInfo and IsOnline. FetchTest adds two helpers to PlatformTest: Answer builds a
 * fault that makes the platform server reply with a fixed status, body and content type, and Fault
 * installs it. A FetchResult may hold a response, an error, or both. HTTP failures and transport
 * failures carry both, while a request that cannot even be built carries only the error. Most
 * tests finish by reading the server's request log to see what went out.
 */
#include "client/http.h"

#include "http_platform_fixture.h"

namespace dz::client {
namespace {

using namespace std::chrono_literals;

class FetchTest : public PlatformTest {
 protected:
  void Fault(platform::Fault f) { platform_->Control().AddFault(std::move(f)); }
  // Here a fault is a scripted answer, not only a failure. The content type defaults to JSON.
  static platform::Fault Answer(std::string path, int status, std::string body, std::string type = "application/json") {
    platform::Fault f;
    f.Path = std::move(path);
    f.Status = status;
    f.Body = std::move(body);
    f.ContentType = std::move(type);
    return f;
  }
};

TEST(MessageOf, TakesErrorThenMessageFromAJsonObject) {
  struct Case {
    std::string_view body;
    std::string_view message;
  };
  // error wins when it is a non-empty string; otherwise message is used when it is a string.
  // Anything other than exactly one JSON object, including an object with trailing text, yields an
  // empty message.
  const Case cases[] = {
      {R"({"error":"not found"})", "not found"},
      {R"({"error":"","message":"created 42"})", "created 42"},
      {R"({"error":"bad","message":"ignored"})", "bad"},
      {R"({"error":7,"message":"fallback"})", "fallback"},
      {R"({"error":{"x":1},"message":"fallback"})", "fallback"},
      {R"({"message":""})", ""},
      {R"({"message":5})", ""},
      {R"(["error"])", ""},
      {"plain text", ""},
      {"", ""},
      {R"({"error":"a"} trailing)", ""},
  };
  for (const auto& tc : cases) EXPECT_EQ(MessageOf(tc.body), tc.message) << tc.body;
}

TEST_F(FetchTest, ResolvesPathsAgainstTheServerUrl) {
  // Resolving a path keeps only the scheme, host and port of the server URL, and drops its /api/v1
  // path and its query. An absolute URL passes through unchanged.
  EXPECT_TRUE(SetServerUrl("http://127.0.0.1:9/api/v1?x=1"));
  EXPECT_EQ(GetUrl("/health"), "http://127.0.0.1:9/health");
  EXPECT_EQ(GetUrl("https://elsewhere.example/p?q"), "https://elsewhere.example/p?q");
  EXPECT_EQ(GetUrl("/x/%zz").error().Text(), R"(invalid url: parse "/x/%zz": invalid URL escape "%zz")");
  // SetServerUrl accepts this broken URL. The failure shows only when a path is resolved against
  // it.
  EXPECT_TRUE(SetServerUrl("http://[::1/"));
  EXPECT_EQ(GetUrl("/health").error().Text(), R"(invalid baseURL: parse "http://[::1/": missing ']' in host)");
}

TEST_F(FetchTest, AFailedStatusCarriesTheServerMessage) {
  Fault(Answer("/thing", 404, R"({"error":"not found"})"));
  // A 404 gives both a response and an error. Status answers like this are not retryable, unlike
  // the transport failures further down.
  const FetchResult got = FetchWithTimeout("/thing", "GET", std::nullopt, 5s);
  ASSERT_TRUE(got.Response && got.Err);
  EXPECT_EQ(got.Response->Status, 404);
  EXPECT_EQ(got.Response->StatusText, "404 Not Found");
  EXPECT_EQ(got.Response->Message, "not found");
  EXPECT_FALSE(got.Response->Retryable);
  EXPECT_EQ(got.Err->Text(), "http error 404: not found");
}

TEST_F(FetchTest, AFailedStatusWithoutMessageShowsTheWholeBody) {
  // Without a JSON message, the error shows the whole body, including its trailing newline.
  // Headers map each name to a list of values.
  Fault(Answer("/thing", 500, "database on fire\n", "text/plain"));
  const FetchResult got = FetchWithTimeout("/thing", "GET", std::nullopt, 5s);
  ASSERT_TRUE(got.Response && got.Err);
  EXPECT_EQ(got.Response->Message, "");
  EXPECT_EQ(got.Response->Headers.at("Content-Type"), std::vector<std::string>{"text/plain"});
  EXPECT_EQ(got.Err->Text(), "http error 500: database on fire\n");
}

TEST_F(FetchTest, ASuccessKeepsItsMessageAndBody) {
  Fault(Answer("/thing", 201, R"({"error":"","message":"4711"})"));
  // A 2xx status means success, so Err stays empty, and the message is still read from the body.
  const FetchResult got = FetchWithTimeout("/thing", "POST", FetchOptions{HeaderMap{}, "{}"}, 5s);
  ASSERT_TRUE(got.Response);
  EXPECT_FALSE(got.Err);
  EXPECT_EQ(got.Response->Status, 201);
  EXPECT_EQ(got.Response->StatusText, "201 Created");
  EXPECT_EQ(got.Response->Message, "4711");
  EXPECT_EQ(got.Response->Body, R"({"error":"","message":"4711"})");
  EXPECT_TRUE(got.Response->OK());
}

TEST_F(FetchTest, NoContentGivesAnEmptyBody) {
  Fault(Answer("/thing", 204, ""));
  const FetchResult got = FetchWithTimeout("/thing", "DELETE", FetchOptions{HeaderMap{}, std::nullopt}, 5s);
  ASSERT_TRUE(got.Response);
  EXPECT_FALSE(got.Err);
  EXPECT_EQ(got.Response->Status, 204);
  EXPECT_EQ(got.Response->Body, "");
  EXPECT_EQ(got.Response->Message, "");
}

TEST_F(FetchTest, RedirectsAreNotFollowed) {
  // The Location header is not followed: only one request is logged. The 302 counts as an error
  // and carries the body's message.
  platform::Fault moved = Answer("/moved", 302, R"({"message":"see /health"})");
  moved.Headers.emplace_back("Location", "/health");
  Fault(moved);
  const FetchResult got = FetchWithTimeout("/moved", "GET", std::nullopt, 5s);
  ASSERT_TRUE(got.Response && got.Err);
  EXPECT_EQ(got.Response->Status, 302);
  EXPECT_EQ(got.Response->Headers.at("Location"), std::vector<std::string>{"/health"});
  EXPECT_EQ(got.Err->Text(), "http error 302: see /health");
  EXPECT_EQ(Log().size(), 1u);
}

TEST_F(FetchTest, WithoutOptionsNeitherLanguageNorTypeIsSent) {
  // A call without options sends none of the Accept-Language, Content-Type, Accept, Authorization
  // or Expect headers.
  ASSERT_FALSE(FetchWithTimeout("/health", "GET", std::nullopt, 5s).Err);
  const auto log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_FALSE(HeaderOf(log[0], "Accept-Language"));
  EXPECT_FALSE(HeaderOf(log[0], "Content-Type"));
  EXPECT_FALSE(HeaderOf(log[0], "Accept"));
  EXPECT_FALSE(HeaderOf(log[0], "Authorization"));
  EXPECT_FALSE(HeaderOf(log[0], "Expect"));
}

TEST_F(FetchTest, AnEmptyHeaderMapBringsTheConfiguredLanguage) {
  EXPECT_TRUE(SetLanguage("de"));
  ASSERT_FALSE(FetchWithTimeout("/health", "GET", FetchOptions{HeaderMap{}, std::nullopt}, 5s).Err);
  ASSERT_FALSE(
      FetchWithTimeout("/health", "GET", FetchOptions{HeaderMap{{"Accept-Language", "fr"}}, std::nullopt}, 5s).Err);
  // Only an entry of exactly that name counts as the map's own language.
  ASSERT_FALSE(
      FetchWithTimeout("/health", "GET", FetchOptions{HeaderMap{{"accept-language", "fr"}}, std::nullopt}, 5s).Err);
  // An Accept-Language entry in the map overrides the configured de. With the lowercase key, the
  // first Accept-Language header the server logged holds de.
  const auto log = Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(HeaderOf(log[0], "Accept-Language"), "de");
  EXPECT_FALSE(HeaderOf(log[0], "Content-Type"));
  EXPECT_EQ(HeaderOf(log[1], "Accept-Language"), "fr");
  EXPECT_EQ(HeaderOf(log[2], "Accept-Language"), "de");
}

TEST_F(FetchTest, HeadersGoOutCanonicalAndWithoutLineBreaks) {
  // Names go out in canonical form, so deviceId becomes Deviceid and x-note becomes X-Note. CR and
  // LF are stripped from values, which keeps the injected text inside X-Note. An empty value is
  // still sent.
  const HeaderMap headers{{"deviceId", "ab12"}, {"x-note", "one\r\nInjected: yes"}, {"Empty", ""}};
  ASSERT_FALSE(FetchWithTimeout("/health", "GET", FetchOptions{headers, std::nullopt}, 5s).Err);
  const auto log = Log();
  ASSERT_EQ(log.size(), 1u);
  std::vector<std::string> names;
  for (const auto& [n, _] : log[0].Headers) names.push_back(n);
  EXPECT_NE(std::find(names.begin(), names.end(), "Deviceid"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "X-Note"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "Injected"), names.end());
  EXPECT_EQ(HeaderOf(log[0], "X-Note"), "oneInjected: yes");
  EXPECT_EQ(HeaderOf(log[0], "Empty"), "");
}

TEST_F(FetchTest, ABodyIsJsonUnlessTheCallerSaysOtherwise) {
  // A body without a header map is labelled application/json but brings no language. A content
  // type set by the caller, in any letter case, is kept.
  ASSERT_FALSE(FetchWithTimeout("/health", "GET", FetchOptions{std::nullopt, R"({"a":1})"}, 5s).Err);
  ASSERT_FALSE(
      FetchWithTimeout("/health", "GET", FetchOptions{HeaderMap{{"content-type", "text/csv"}}, "a,b"}, 5s).Err);
  const auto log = Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(HeaderOf(log[0], "Content-Type"), "application/json");
  EXPECT_EQ(log[0].Body, R"({"a":1})");
  EXPECT_FALSE(HeaderOf(log[0], "Accept-Language"));
  EXPECT_EQ(HeaderOf(log[1], "Content-Type"), "text/csv");
  EXPECT_EQ(log[1].Body, "a,b");
}

TEST_F(FetchTest, ABodylessPostSendsALengthOfZero) {
  Fault(Answer("/auth/logout", 200, "{}"));
  // A POST without a body still states Content-Length 0, and sends no content type.
  ASSERT_FALSE(FetchWithTimeout("/auth/logout", "POST", std::nullopt, 5s).Err);
  const auto log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].Method, "POST");
  EXPECT_EQ(HeaderOf(log[0], "Content-Length"), "0");
  EXPECT_FALSE(HeaderOf(log[0], "Content-Type"));
}

TEST_F(FetchTest, DryRunSendsNothing) {
  SetDryRun(true);
  // In dry-run mode nothing is sent. The caller gets a local 200 whose body is the 21-byte JSON
  // message dry-run, with a JSON content type.
  const FetchResult got = FetchWithTimeout("/anything", "DELETE", FetchOptions{HeaderMap{}, "{}"}, 5s);
  ASSERT_TRUE(got.Response);
  EXPECT_FALSE(got.Err);
  EXPECT_EQ(got.Response->Status, 200);
  EXPECT_EQ(got.Response->StatusText, "200 OK");
  EXPECT_EQ(got.Response->Body, R"({"message":"dry-run"})");
  EXPECT_EQ(got.Response->Body.size(), 21u);
  EXPECT_EQ(got.Response->Message, "dry-run");
  EXPECT_EQ(got.Response->Headers.at("Content-Type"), std::vector<std::string>{"application/json"});
  EXPECT_TRUE(Log().empty());
}

TEST_F(FetchTest, ADeadlineThatRunsOutIsATransportFailure) {
  platform::Fault slow;
  slow.Path = "/health";
  // The 5s delay outlasts the 200ms deadline. The call ends with status 0, a positive duration and
  // a retryable transport error.
  slow.Delay = 5s;
  Fault(slow);
  const FetchResult got = FetchWithTimeout("/health", "GET", std::nullopt, 200ms);
  ASSERT_TRUE(got.Response && got.Err);
  EXPECT_EQ(got.Response->Status, 0);
  EXPECT_TRUE(got.Response->Retryable);
  EXPECT_GT(got.Response->Duration.count(), 0);
  EXPECT_TRUE(got.Err->Text().starts_with("request error: ")) << got.Err->Text();
}

TEST_F(FetchTest, ADroppedConnectionIsATransportFailure) {
  platform::Fault drop;
  drop.Path = "/health";
  // Drop makes the server close the connection without answering.
  drop.Drop = true;
  Fault(drop);
  const FetchResult got = FetchWithTimeout("/health", "GET", std::nullopt, 5s);
  ASSERT_TRUE(got.Response && got.Err);
  EXPECT_TRUE(got.Response->Retryable);
  EXPECT_TRUE(got.Err->Text().starts_with("request error: ")) << got.Err->Text();
}

TEST_F(FetchTest, ARefusedConnectionIsATransportFailure) {
  const std::string url = platform_->Url();
  // Once the server is stopped, connecting is refused. The error names the method and the quoted
  // full URL.
  platform_->Stop();
  const FetchResult got = FetchWithTimeout(url + "/health", "GET", std::nullopt, 5s);
  ASSERT_TRUE(got.Response && got.Err);
  EXPECT_EQ(got.Response->Status, 0);
  EXPECT_TRUE(got.Response->Retryable);
  EXPECT_TRUE(got.Err->Text().starts_with("request error: GET \"" + url + "/health\": ")) << got.Err->Text();
}

TEST_F(FetchTest, OnlyHttpAndHttpsAreSpoken) {
  // Any scheme other than http or https fails as a retryable transport error with an empty body.
  for (const std::string url : {"ftp://127.0.0.1/x", "file:///etc/hostname", "gopher://127.0.0.1/"}) {
    const FetchResult got = FetchWithTimeout(url, "GET", std::nullopt, 5s);
    ASSERT_TRUE(got.Response && got.Err) << url;
    EXPECT_TRUE(got.Response->Retryable) << url;
    EXPECT_EQ(got.Response->Body, "") << url;
    EXPECT_TRUE(got.Err->Text().starts_with("request error: ")) << got.Err->Text();
  }
}

TEST_F(FetchTest, AServerUrlWithoutSchemeIsATransportFailure) {
  // The server command accepts any text; a path resolved against it has no scheme to speak.
  EXPECT_TRUE(SetServerUrl("not a url"));
  // The error quotes just the path, because resolving it against a base without a scheme leaves
  // the path unchanged.
  const FetchResult got = FetchWithTimeout("/health", "GET", std::nullopt, 5s);
  ASSERT_TRUE(got.Response && got.Err);
  EXPECT_EQ(got.Response->Status, 0);
  EXPECT_TRUE(got.Response->Retryable);
  EXPECT_TRUE(got.Err->Text().starts_with("request error: GET \"/health\": ")) << got.Err->Text();
}

TEST_F(FetchTest, ARequestThatCannotBeMadeGivesNoResult) {
  // A method or a header name containing a space fails before any connection is made: Response
  // stays empty and nothing is logged.
  const FetchResult badMethod = FetchWithTimeout("/health", "GE T", std::nullopt, 5s);
  EXPECT_FALSE(badMethod.Response);
  EXPECT_EQ(badMethod.Err->Text(), R"(invalid method "GE T")");
  const FetchResult badHeader =
      FetchWithTimeout("/health", "GET", FetchOptions{HeaderMap{{"Bad Name", "x"}}, std::nullopt}, 5s);
  EXPECT_FALSE(badHeader.Response);
  EXPECT_EQ(badHeader.Err->Text(), R"(invalid header field name "Bad Name")");
  EXPECT_TRUE(Log().empty());
}

TEST_F(FetchTest, TheRequestErrorIsTranslated) {
  EXPECT_TRUE(SetLanguage("de"));
  const std::string url = platform_->Url();
  platform_->Stop();
  const FetchResult got = FetchWithTimeout(url + "/health", "GET", std::nullopt, 5s);
  ASSERT_TRUE(got.Err);
  // The error must begin with the translation of request_error for de, taken from the catalogue
  // rather than written as a literal.
  EXPECT_EQ(got.Err->Text().rfind(core::i18n::Tl("de", "request_error", ""), 0), 0u) << got.Err->Text();
}

TEST_F(FetchTest, ServerInfoDecodesTheHealthReply) {
  auto info = GetServerInfo();
  ASSERT_TRUE(info.has_value()) << info.error().Text();
  EXPECT_EQ(info->Version, "1.4.2");
  EXPECT_EQ(info->BuildVersion, "20240611.1");
  EXPECT_EQ(info->RunVersion, "test");
  EXPECT_EQ(info->VersionInfo, "1.4.2 (platform test server)");
  EXPECT_EQ(info->SemVer, "1.4.2");
  EXPECT_TRUE(IsOnline());
  const auto log = Log();
  // Two requests are logged. The first is the health query, sent without a language or session
  // header.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].Target, "/health");
  EXPECT_FALSE(HeaderOf(log[0], "Accept-Language"));
  EXPECT_FALSE(HeaderOf(log[0], "Authorization"));
}

TEST_F(FetchTest, ServerInfoFailures) {
  Fault(Answer("/health", 503, R"({"message":"maintenance"})"));
  // A failing status puts HTTP GET first. Cut-off JSON and a number where text belongs both fail
  // to decode, and IsOnline then reports the server as offline.
  EXPECT_EQ(GetServerInfo().error().Text(), "HTTP GET: http error 503: maintenance");
  platform_->Control().ClearFaults();
  Fault(Answer("/health", 200, R"({"version": 1)"));
  EXPECT_TRUE(GetServerInfo().error().Text().starts_with("JSON Unmarshal: ")) << GetServerInfo().error().Text();
  platform_->Control().ClearFaults();
  Fault(Answer("/health", 200, R"({"version": 1})"));
  EXPECT_EQ(GetServerInfo().error().Text(),
            "JSON Unmarshal: the number 1 where the text member version of a health reply was expected");
  EXPECT_FALSE(IsOnline());
}

TEST(HealthReply, KeysMatchWithoutCaseAndUnknownOnesAreIgnored) {
  // Keys match regardless of case, unknown keys are skipped, and null leaves a field empty. A
  // top-level null decodes to an empty reply; a list is refused.
  auto h = DecodeHealthResponse(R"({"VERSION":"2","semVer":"2.0.0","extra":[1],"versionInfo":null})");
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->Version, "2");
  EXPECT_EQ(h->SemVer, "2.0.0");
  EXPECT_EQ(h->VersionInfo, "");
  EXPECT_TRUE(DecodeHealthResponse("null").has_value());
  EXPECT_EQ(DecodeHealthResponse("[]").error().Text(), "a list where a health reply was expected");
}

TEST_F(FetchTest, DryRunServerInfoIsOnlineWithEmptyFields) {
  // In dry-run mode the health query is answered locally, so the fields are empty and nothing is
  // logged, yet IsOnline reports true.
  SetDryRun(true);
  auto info = GetServerInfo();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->Version, "");
  EXPECT_EQ(info->VersionInfo, "");
  EXPECT_TRUE(IsOnline());
  EXPECT_TRUE(Log().empty());
}

TEST_F(FetchTest, AnAnswerIsCappedByWhatItsCallCanCarry) {
  // Requests without options, like the health query, take small answers only.
  const std::string big = R"({"version":")" + std::string(kSmallAnswerBytes, 'v') + R"("})";
  Fault(Answer("/health", 200, big));
  EXPECT_EQ(GetServerInfo().error().Text(),
            core::Sprintf("HTTP GET: GET \"%s/health\": response body larger than %d bytes", platform_->Url(),
                          kSmallAnswerBytes));
  // A call that says it fetches many records takes the same answer.
  const FetchResult list =
      FetchWithTimeout("/health", "GET", FetchOptions{HeaderMap{}, std::nullopt, kListAnswerBytes}, 5s);
  ASSERT_TRUE(list.Response) << list.Err->Text();
  EXPECT_EQ(list.Response->Body.size(), big.size());
  // The cap holds for requests with options of their own too.
  const FetchResult tight = FetchWithTimeout("/health", "GET", FetchOptions{HeaderMap{}, std::nullopt, 100}, 5s);
  EXPECT_FALSE(tight.Response);
  EXPECT_TRUE(tight.Err->Text().ends_with(": response body larger than 100 bytes")) << tight.Err->Text();
}

TEST_F(FetchTest, AnErrorShowsOnlyTheStartOfALongServerMessage) {
  // In the error, a message longer than 1000 characters is cut to its first 1000 followed by an
  // ellipsis, while Response keeps it whole. A plain-text body is cut the same way.
  const std::string message(5000, 'm');
  Fault(Answer("/thing", 400, R"({"error":")" + message + R"("})"));
  const FetchResult got = FetchWithTimeout("/thing", "GET", std::nullopt, 5s);
  ASSERT_TRUE(got.Response && got.Err);
  EXPECT_EQ(got.Response->Message, message);
  EXPECT_EQ(got.Err->Text(), "http error 400: " + std::string(1000, 'm') + "…");
  platform_->Control().ClearFaults();
  Fault(Answer("/thing", 500, std::string(3000, 'b'), "text/plain"));
  EXPECT_EQ(FetchWithTimeout("/thing", "GET", std::nullopt, 5s).Err->Text(),
            "http error 500: " + std::string(1000, 'b') + "…");
}

TEST_F(FetchTest, AnErrorWritesOutTheControlsOfAServerMessage) {
  // A message that a right-to-left override would show reversed, and one that steers the terminal.
  Fault(Answer("/thing", 409, R"({"error":"record \u202eexe.jpg\u202c locked\u001b[2J\nsee log"})"));
  const FetchResult got = FetchWithTimeout("/thing", "GET", std::nullopt, 5s);
  ASSERT_TRUE(got.Response && got.Err);
  EXPECT_EQ(got.Response->Message, "record \u202eexe.jpg\u202c locked\x1b[2J\nsee log");
  EXPECT_EQ(got.Err->Text(), "http error 409: record \\u202eexe.jpg\\u202c locked\\x1b[2J\nsee log");
}

TEST_F(FetchTest, AServerUrlPasswordNeverShowsInAnError) {
  const std::string url = platform_->Url();
  // The host and port are reused with credentials added. The server is stopped first, so the
  // request is refused.
  const std::string hostPort = url.substr(url.find("://") + 3);
  platform_->Stop();
  EXPECT_TRUE(SetServerUrl("http://admin:hunter2@" + hostPort));
  const FetchResult refused = FetchWithTimeout("/health", "GET", std::nullopt, 5s);
  ASSERT_TRUE(refused.Err);
  // The password shows as xxxxx in transport errors, base-URL errors and URL parse errors alike,
  // while the user name stays.
  EXPECT_TRUE(refused.Err->Text().starts_with("request error: GET \"http://admin:xxxxx@" + hostPort + "/health\": "))
      << refused.Err->Text();
  EXPECT_TRUE(SetServerUrl("http://admin:hunter2@[::1/"));
  EXPECT_EQ(GetUrl("/health").error().Text(),
            R"(invalid baseURL: parse "http://admin:xxxxx@[::1/": missing ']' in host)");
  EXPECT_EQ(GetUrl("http://u:pw@h/%zz").error().Text(),
            R"(invalid url: parse "http://u:xxxxx@h/%zz": invalid URL escape "%zz")");
}

}  // namespace
}  // namespace dz::client
