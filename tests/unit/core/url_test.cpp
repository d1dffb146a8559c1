#include "core/url.h"

#include <gtest/gtest.h>

namespace dz::core {
namespace {

struct ParseCase {
  std::string_view text;
  std::string_view scheme;
  std::string_view host;
  std::string_view port;
  std::string_view path;
  std::string_view string;  // String() of the parse
};

TEST(Url, ParsesTheParts) {
  const ParseCase cases[] = {
      {"http://localhost:8080", "http", "localhost", "8080", "", "http://localhost:8080"},
      {"HTTPS://Example.org/a/b?x=1#f", "https", "Example.org", "", "/a/b", "https://Example.org/a/b?x=1#f"},
      {"http://[::1]:9/p", "http", "[::1]", "9", "/p", "http://[::1]:9/p"},
      {"http://user:pw@h/", "http", "h", "", "/", "http://user:pw@h/"},
      {"/auth/cli/login", "", "", "", "/auth/cli/login", "/auth/cli/login"},
      {"relative/x", "", "", "", "relative/x", "relative/x"},
      {"localhost:8080", "localhost", "", "", "8080", "localhost:8080"},
      {"http://h/a b/ü", "http", "h", "", "/a b/ü", "http://h/a%20b/%C3%BC"},
      {"http://h/?q=a b", "http", "h", "", "/", "http://h/?q=a%20b"},
      {"http://h/%2F", "http", "h", "", "/%2F", "http://h/%2F"},
      {"", "", "", "", "", ""},
  };
  for (const auto& tc : cases) {
    auto u = ParseUrl(tc.text);
    ASSERT_TRUE(u.has_value()) << tc.text << ": " << u.error().Text();
    EXPECT_EQ(u->Scheme, tc.scheme) << tc.text;
    EXPECT_EQ(u->Authority ? u->Authority->Host : "", tc.host) << tc.text;
    EXPECT_EQ(u->Authority ? u->Authority->Port : "", tc.port) << tc.text;
    EXPECT_EQ(u->Path, tc.path) << tc.text;
    EXPECT_EQ(u->String(), tc.string) << tc.text;
  }
}

TEST(Url, RefusesMalformedText) {
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  const Case cases[] = {
      {":8080", R"(parse ":8080": missing protocol scheme)"},
      {"1http://x", R"(parse "1http://x": first path segment in URL cannot contain colon)"},
      {"http://x/%zz", R"(parse "http://x/%zz": invalid URL escape "%zz")"},
      {"http://x/%4", R"(parse "http://x/%4": invalid URL escape "%4")"},
      {"http://[::1/", R"(parse "http://[::1/": missing ']' in host)"},
      {"http://h:80a/", R"(parse "http://h:80a/": invalid port ":80a" after host)"},
      {"http://h o/", R"(parse "http://h o/": invalid character " " in host name)"},
      {"http://h/\n", R"(parse "http://h/\n": invalid control character in URL)"},
  };
  for (const auto& tc : cases) {
    auto u = ParseUrl(tc.text);
    ASSERT_FALSE(u.has_value()) << tc.text;
    EXPECT_EQ(u.error().Text(), tc.error);
  }
}

TEST(Url, HostnameDropsPortAndBrackets) {
  EXPECT_EQ(ParseUrl("http://localhost:8080")->Hostname(), "localhost");
  EXPECT_EQ(ParseUrl("http://[::1]:8080/x")->Hostname(), "::1");
  EXPECT_EQ(ParseUrl("/only/a/path")->Hostname(), "");
}

TEST(Url, ResolvesReferences) {
  struct Case {
    std::string_view base;
    std::string_view ref;
    std::string_view want;
  };
  const Case cases[] = {
      // A path from the root replaces the server's own path and drops its query.
      {"http://h:1/api/v2?x=1", "/health", "http://h:1/health"},
      {"http://h:1", "/health", "http://h:1/health"},
      {"http://h/a/b/c", "d", "http://h/a/b/d"},
      {"http://h/a/b/c", "../d", "http://h/a/d"},
      {"http://h/a/b/c", "./../../../d", "http://h/d"},
      {"http://h/a/b/c", "/x/./y/../z", "http://h/x/z"},
      {"http://h", "x", "http://h/x"},
      {"http://h/a?q", "", "http://h/a?q"},
      {"http://h/a?q", "?r", "http://h/a?r"},
      {"http://h/a", "//other/p", "http://other/p"},
      {"http://h/a", "https://x/y/../z", "https://x/z"},
      {"http://h/a", "#f", "http://h/a#f"},
  };
  for (const auto& tc : cases) {
    auto base = ParseUrl(tc.base);
    auto ref = ParseUrl(tc.ref);
    ASSERT_TRUE(base && ref) << tc.base << " " << tc.ref;
    EXPECT_EQ(ResolveReference(*base, *ref).String(), tc.want) << tc.base << " + " << tc.ref;
  }
}

TEST(AppendUrlParam, AddsPresentValuesOnly) {
  const std::string since = AppendUrlParam("/api/client", "since", std::string("1722729600000"));
  EXPECT_EQ(since, "/api/client?since=1722729600000");
  EXPECT_EQ(AppendUrlParam(since, "status", std::string("3")), "/api/client?since=1722729600000&status=3");
  EXPECT_EQ(AppendUrlParam("/api/client", "since", std::nullopt), "/api/client");
  EXPECT_EQ(AppendUrlParam("/api/client", "since", std::string("   ")), "/api/client");
  EXPECT_EQ(AppendUrlParam("/api/client", "id", std::string("00000000-0000-0000-0000-000000000000")), "/api/client");
  EXPECT_EQ(AppendUrlParam("/x", "q", std::string("a b&c")), "/x?q=a+b%26c");
}

TEST(QueryEscape, KeepsUnreservedBytesOnly) {
  EXPECT_EQ(QueryEscape("AZaz09-_.~"), "AZaz09-_.~");
  EXPECT_EQ(QueryEscape("Köln/1+1=2?"), "K%C3%B6ln%2F1%2B1%3D2%3F");
}

TEST(Url, RedactsThePasswordsOfUrlsInAText) {
  const struct {
    std::string_view text;
    std::string_view want;
  } cases[] = {
      {"http://user:secret@h:8080/x", "http://user:xxxxx@h:8080/x"},
      {R"(GET "https://u:p%40ss@example.org/health": connection refused)",
       R"(GET "https://u:xxxxx@example.org/health": connection refused)"},
      {"http://only-user@h/ and http://a:b@c?d", "http://only-user@h/ and http://a:xxxxx@c?d"},
      {"http://h/path@with:colon", "http://h/path@with:colon"},
      {"no url here: a:b@c", "no url here: a:b@c"},
      {"http://a:b:c@h", "http://a:xxxxx@h"},
  };
  for (const auto& tc : cases) EXPECT_EQ(RedactUrlPasswords(tc.text), tc.want) << tc.text;
}

TEST(Url, MasksThePasswordOfAUrlAsShown) {
  const struct {
    std::string_view url;
    std::string_view want;
  } cases[] = {
      {"http://bob:pw@host", "http://bob:xxxxx@host"},
      {"https://bob:p%40ss:x@host:8443/base?q=1#f", "https://bob:xxxxx@host:8443/base?q=1#f"},
      {"http://bob:@host", "http://bob:xxxxx@host"},
      {"http://bob@host", "http://bob@host"},
      {"http://host:8080", "http://host:8080"},
      {"http://host/path@with:colon", "http://host/path@with:colon"},
      {"bob:pw@host:8080/api", "bob:xxxxx@host:8080/api"},
      {"localhost:8080", "localhost:8080"},
      {"host/a:b@c", "host/a:b@c"},
      {"", ""},
  };
  for (const auto& tc : cases) EXPECT_EQ(MaskUrlPassword(tc.url), tc.want) << tc.url;
}

}  // namespace
}  // namespace dz::core
