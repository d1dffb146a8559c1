/*
 * Tests the WebDAV access filter. parseBasicAuth reads a Basic Authorization header,
 * IsWritingMethod names the methods that change files, and HostOfHeader takes the host name from a
 * Host header. MakeAccessFilter builds a HeaderCheck from AccessRules that returns a response when
 * it stops a request and nothing when the request may go on. Without a user it refuses unknown
 * host names; with a user it asks for credentials before it refuses writes in read-only mode.
 */
#include "webdav/access_filter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/base64.h"

namespace dz::webdav {
namespace {

// Builds the header the filter expects: the scheme word, one blank, and the Base64 text of
// user:password.
std::string Basic(std::string_view userColonPassword) { return "Basic " + core::Base64Encode(userColonPassword); }

TEST(ParseBasicAuth, TakesUserAndPasswordFromTheHeader) {
  struct Case {
    std::string header;
    std::optional<std::pair<std::string, std::string>> credentials;
  };
  // The text splits at the first colon, so the password may hold colons. The scheme must be
  // exactly Basic followed by one blank, and Base64 without its padding or with foreign characters
  // is refused.
  const std::vector<Case> cases = {
      {Basic("alice:s3cret"), std::pair{"alice", "s3cret"}},
      {Basic("alice:"), std::pair{"alice", ""}},
      {Basic(":"), std::pair{"", ""}},
      {Basic("alice:a:b:c"), std::pair{"alice", "a:b:c"}},
      {Basic("alice"), std::nullopt},                                 // no colon
      {"basic " + core::Base64Encode("alice:s3cret"), std::nullopt},  // the scheme word is case-sensitive
      {"BASIC " + core::Base64Encode("alice:s3cret"), std::nullopt},
      {"Basic  " + core::Base64Encode("alice:s3cret"), std::nullopt},  // one blank only
      {"Basic" + core::Base64Encode("alice:s3cret"), std::nullopt},
      {"Bearer abc", std::nullopt},
      {"Basic YWxpY2U6czNjcmV0IQ", std::nullopt},  // padding missing
      {"Basic YWxp!2U6", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = parseBasicAuth(c.header);
    ASSERT_EQ(got.has_value(), c.credentials.has_value()) << c.header;
    if (got) {
      EXPECT_EQ(got->User, c.credentials->first) << c.header;
      EXPECT_EQ(got->Password, c.credentials->second) << c.header;
    }
  }
}

TEST(IsWritingMethod, ListsTheMethodsThatChangeFiles) {
  for (const char* m : {"PUT", "POST", "PATCH", "DELETE", "MKCOL", "MOVE", "COPY", "PROPPATCH", "LOCK", "UNLOCK"})
    EXPECT_TRUE(IsWritingMethod(m)) << m;
  // Methods match with exact case, so put and Delete are not writing methods.
  for (const char* m : {"GET", "HEAD", "OPTIONS", "PROPFIND", "put", "Delete", "TRACE", ""})
    EXPECT_FALSE(IsWritingMethod(m)) << m;
}

struct FilterCase {
  std::string name;
  AccessRules rules;
  std::string method;
  std::optional<std::string> authorization;
  int status;  // 200 means the request may go on
};

TEST(AccessFilter, AuthenticatesThenRefusesWritesInReadOnlyMode) {
  // The aggregates give user, password and the read-only flag in that order.
  const AccessRules open{};
  const AccessRules alice{"alice", "s3cret", false};
  const AccessRules aliceNoPassword{"alice", "", false};
  const AccessRules passOnly{"", "s3cret", false};
  const AccessRules readOnly{"", "", true};
  const AccessRules aliceReadOnly{"alice", "s3cret", true};
  // Authentication comes first: with a user in read-only mode, an unauthenticated PUT gets 401,
  // and the same PUT gets 403 only once the credentials match.
  const std::vector<FilterCase> cases = {
      {"no auth configured", open, "GET", std::nullopt, 200},
      {"no auth configured, writes pass", open, "PUT", std::nullopt, 200},
      {"a password alone asks for nothing", passOnly, "GET", std::nullopt, 200},
      {"missing credentials", alice, "GET", std::nullopt, 401},
      {"wrong password", alice, "GET", Basic("alice:S3cret"), 401},
      {"wrong user", alice, "GET", Basic("Alice:s3cret"), 401},
      {"longer password", alice, "GET", Basic("alice:s3cret!"), 401},
      {"scheme in small letters", alice, "GET", "basic " + core::Base64Encode("alice:s3cret"), 401},
      {"right credentials", alice, "PROPFIND", Basic("alice:s3cret"), 200},
      {"empty password expected and given", aliceNoPassword, "GET", Basic("alice:"), 200},
      {"empty password expected, one given", aliceNoPassword, "GET", Basic("alice:x"), 401},
      {"read-only GET", readOnly, "GET", std::nullopt, 200},
      {"read-only HEAD", readOnly, "HEAD", std::nullopt, 200},
      {"read-only OPTIONS", readOnly, "OPTIONS", std::nullopt, 200},
      {"read-only PROPFIND", readOnly, "PROPFIND", std::nullopt, 200},
      {"read-only PUT", readOnly, "PUT", std::nullopt, 403},
      {"read-only POST", readOnly, "POST", std::nullopt, 403},
      {"read-only PATCH", readOnly, "PATCH", std::nullopt, 403},
      {"read-only DELETE", readOnly, "DELETE", std::nullopt, 403},
      {"read-only MKCOL", readOnly, "MKCOL", std::nullopt, 403},
      {"read-only MOVE", readOnly, "MOVE", std::nullopt, 403},
      {"read-only COPY", readOnly, "COPY", std::nullopt, 403},
      {"read-only PROPPATCH", readOnly, "PROPPATCH", std::nullopt, 403},
      {"read-only LOCK", readOnly, "LOCK", std::nullopt, 403},
      {"read-only UNLOCK", readOnly, "UNLOCK", std::nullopt, 403},
      {"read-only, authentication first", aliceReadOnly, "PUT", std::nullopt, 401},
      {"read-only, authenticated write", aliceReadOnly, "PUT", Basic("alice:s3cret"), 403},
      {"read-only, authenticated read", aliceReadOnly, "GET", Basic("alice:s3cret"), 200},
  };
  for (const auto& c : cases) {
    const HeaderCheck filter = MakeAccessFilter(c.rules);
    HttpRequest request;
    request.Method = c.method;
    request.Target = "/accounts.csv";
    if (c.authorization) request.Headers.emplace_back("authorization", *c.authorization);
    // A filter that lets the request go on returns nothing, and value_or turns that into status
    // 200 for the comparison.
    const HttpResponse response = filter(request).value_or(HttpResponse{200, {}, "", false});
    EXPECT_EQ(response.Status, c.status) << c.name;
    if (c.status == 401) {
      EXPECT_EQ(response.Body, "Unauthorized") << c.name;
      // A 401 must carry exactly one WWW-Authenticate header naming the Basic scheme and its
      // realm.
      EXPECT_TRUE(
          std::ranges::count(response.Headers,
                             std::pair<std::string, std::string>{"WWW-Authenticate", "Basic realm=\"WebDAV\""}) == 1)
          << c.name;
    }
    if (c.status == 403) {
      EXPECT_EQ(response.Body, "read-only") << c.name;
    }
  }
}

TEST(HostOfHeader, TakesTheNameWithoutThePort) {
  // The name is lower-cased and stripped of blanks, a trailing dot and the port. An IPv6 address
  // must be bracketed and loses its brackets. A port that is not all digits, or a missing name,
  // gives nothing.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"localhost", "localhost"},
      {"localhost:8090", "localhost"},
      {"LocalHost:8090", "localhost"},
      {"localhost.:8090", "localhost"},
      {"127.0.0.1:8090", "127.0.0.1"},
      {"[::1]:8090", "::1"},
      {"[::1]", "::1"},
      {"attacker.example:8090", "attacker.example"},
      {" files.example ", "files.example"},
      {"::1", std::nullopt},  // an IPv6 address needs its brackets
      {"[::1", std::nullopt},
      {"[::1]x", std::nullopt},
      {"localhost:80a", std::nullopt},
      {":8090", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [value, host] : cases) EXPECT_EQ(HostOfHeader(value), host) << value;
}

TEST(AccessFilter, WithoutAUserAnswersOnlyRequestsForLocalHostNames) {
  struct Case {
    // The Host header; none when empty.
    std::string host;
    bool withUser;
    int status;
  };
  // Names that only begin like localhost or a loopback address, or that hide one before an @, are
  // refused; a request with no Host header passes.
  const std::vector<Case> cases = {
      {"localhost:8090", false, 200},
      {"127.0.0.1:8090", false, 200},
      {"[::1]:8090", false, 200},
      {"LOCALHOST", false, 200},
      {"files.example:8443", false, 200},  // named by --hosts
      {"[fe80::1]:8090", false, 200},      // named by --hosts without brackets
      {"", false, 200},                    // HTTP/1.0 without a Host; no browser leaves it out
      {"attacker.example:8090", false, 403},
      {"127.0.0.1.attacker.example", false, 403},
      {"localhost:8090@attacker.example", false, 403},
      {"192.168.1.20:8090", false, 403},
      // With a user the credentials decide, whatever the name.
      {"attacker.example:8090", true, 200},
      {"192.168.1.20:8090", true, 200},
  };
  for (const auto& c : cases) {
    AccessRules rules;
    // Extra host names are given without ports, and an IPv6 name without brackets still matches a
    // bracketed Host header.
    rules.ExtraHosts = {"files.example", "fe80::1"};
    // Rebuilding the rules keeps the extra host names, so only the user makes the difference.
    if (c.withUser) rules = AccessRules{"alice", "s3cret", false, rules.ExtraHosts};
    const HeaderCheck filter = MakeAccessFilter(rules);
    HttpRequest request;
    request.Method = "PUT";
    request.Target = "/partners.json";
    // In small letters: header names are compared without regard to case.
    if (!c.host.empty()) request.Headers.emplace_back("host", c.host);
    if (c.withUser) request.Headers.emplace_back("Authorization", Basic("alice:s3cret"));
    const HttpResponse response = filter(request).value_or(HttpResponse{200, {}, "", false});
    const std::string name = c.host + (c.withUser ? " with user" : "");
    EXPECT_EQ(response.Status, c.status) << name;
    if (c.status == 403) {
      EXPECT_EQ(response.Body, "host not allowed") << name;
    }
  }
}

}  // namespace
}  // namespace dz::webdav
