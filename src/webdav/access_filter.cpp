#include "webdav/access_filter.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>

#include "core/base64.h"
#include "core/crypto.h"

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

bool IsWritingMethod(std::string_view method) {
  static constexpr std::array<std::string_view, 10> kWriting = {"PUT",  "POST", "PATCH",     "DELETE", "MKCOL",
                                                                "MOVE", "COPY", "PROPPATCH", "LOCK",   "UNLOCK"};
  return std::ranges::find(kWriting, method) != kWriting.end();
}

HttpHandler WithAccessFilter(AccessRules rules, HttpHandler inner) {
  // Digests of the expected credentials: comparing digests takes the same time whatever the
  // lengths and contents of the given texts.
  const bool authenticate = !rules.User.empty();
  const std::string userDigest = core::Sha256(rules.User);
  const std::string passwordDigest = core::Sha256(rules.Password);
  return [=, inner = std::move(inner)](const HttpRequest& request) -> HttpResponse {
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
    return inner(request);
  };
}

}  // namespace dz::webdav
