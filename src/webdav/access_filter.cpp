#include "webdav/access_filter.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>

#include "core/base64.h"
#include "core/crypto.h"
#include "core/unicode.h"

namespace dz::webdav {

namespace {

constexpr std::string_view kBasicPrefix = "Basic ";

// The answer to a request without the right credentials.
HttpResponse Unauthorized() {
  return HttpResponse{401,
                      {{"WWW-Authenticate", "Basic realm=\"WebDAV\""}, {"Content-Type", "text/plain; charset=utf-8"}},
                      "Unauthorized",
                      false};
}

// The answer to a writing method in read-only mode.
HttpResponse ReadOnlyRefusal() {
  return HttpResponse{403, {{"Content-Type", "text/plain; charset=utf-8"}}, "read-only", false};
}

// The answer to a request that names a host other than the local ones.
HttpResponse ForeignHost() {
  return HttpResponse{403, {{"Content-Type", "text/plain; charset=utf-8"}}, "host not allowed", false};
}

// The host names a request without a user may name: the loopback names and `extra`, normalised
// as HostOfHeader gives them.
std::vector<std::string> LocalHostNames(const std::vector<std::string>& extra) {
  std::vector<std::string> names = {"localhost", "127.0.0.1", "::1"};
  for (const std::string& host : extra) {
    // A name from the command line may be given as in a header ("[::1]") or bare ("::1").
    auto name = HostOfHeader(host.find(':') != std::string::npos && !host.starts_with('[') ? "[" + host + "]" : host);
    if (name) names.push_back(std::move(*name));
  }
  return names;
}

// Whether the request names one of `names` in its Host header. A request without the header (the
// server lets only HTTP/1.0 requests through without one) passes: every browser sends one, so such
// a request does not come from a web page.
bool NamesLocalHost(const HttpRequest& request, const std::vector<std::string>& names) {
  const auto header = request.Header("Host");
  if (!header) return true;
  const auto host = HostOfHeader(*header);
  return host && std::ranges::find(names, *host) != names.end();
}

// Whether two SHA-256 digests are equal, compared in constant time.
bool SameDigest(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::optional<BasicCredentials> parseBasicAuth(std::string_view header) {
  if (!header.starts_with(kBasicPrefix)) return std::nullopt;
  auto decoded = core::Base64Decode(header.substr(kBasicPrefix.size()));
  if (!decoded) return std::nullopt;
  const std::size_t colon = decoded->find(':');
  if (colon == std::string::npos) return std::nullopt;
  return BasicCredentials{decoded->substr(0, colon), decoded->substr(colon + 1)};
}

std::optional<std::string> HostOfHeader(std::string_view value) {
  value = core::TrimSpace(value);
  std::string_view host = value;
  std::string_view port;
  if (value.starts_with('[')) {
    const std::size_t close = value.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = value.substr(1, close - 1);
    const std::string_view rest = value.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return std::nullopt;
    if (!rest.empty()) port = rest.substr(1);
  } else if (const std::size_t colon = value.find(':'); colon != std::string_view::npos) {
    host = value.substr(0, colon);
    port = value.substr(colon + 1);
    if (port.find(':') != std::string_view::npos) return std::nullopt;
  }
  if (!std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  if (host.ends_with('.')) host.remove_suffix(1);
  if (host.empty()) return std::nullopt;
  return core::ToLower(host);
}

bool IsWritingMethod(std::string_view method) {
  static constexpr std::array<std::string_view, 10> kWriting = {"PUT",  "POST", "PATCH",     "DELETE", "MKCOL",
                                                                "MOVE", "COPY", "PROPPATCH", "LOCK",   "UNLOCK"};
  return std::ranges::find(kWriting, method) != kWriting.end();
}

HeaderCheck MakeAccessFilter(AccessRules rules) {
  // Digests of the expected credentials: comparing digests takes the same time whatever the
  // lengths and contents of the given texts.
  const bool authenticate = !rules.User.empty();
  const std::vector<std::string> localHosts = LocalHostNames(rules.ExtraHosts);
  const std::string userDigest = core::Sha256(rules.User);
  const std::string passwordDigest = core::Sha256(rules.Password);
  return [=](const HttpRequest& request) -> std::optional<HttpResponse> {
    if (!authenticate && !NamesLocalHost(request, localHosts)) return ForeignHost();
    if (authenticate) {
      const auto header = request.Header("Authorization");
      const auto given = header ? parseBasicAuth(*header) : std::nullopt;
      if (!given) return Unauthorized();
      // Both comparisons always run, so the time does not tell which part was wrong.
      const bool userOk = SameDigest(core::Sha256(given->User), userDigest);
      const bool passwordOk = SameDigest(core::Sha256(given->Password), passwordDigest);
      if (!(userOk & passwordOk)) return Unauthorized();
    }
    if (rules.ReadOnly && IsWritingMethod(request.Method)) return ReadOnlyRefusal();
    return std::nullopt;
  };
}

}  // namespace dz::webdav
