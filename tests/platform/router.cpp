/*
 * Routes requests by method and path pattern. Add splits each pattern into segments once, and
 * Handle splits the request path the same way. Handle then walks the entries in the order they
 * were added, collects the values of ":name" segments percent-decoded, and calls the first entry
 * whose segments and method both match. A path that matches some pattern but no method gets 405
 * rather than 404. Every answer built here is JSON, and errors take the form {"error": text}.
 */
#include "platform/router.h"

#include <nlohmann/json.hpp>

namespace dz::platform {
namespace {

// One leading slash is dropped, and the `<=` bound keeps a trailing empty segment: "/a/" gives
// {"a", ""}, while "/" and "" both give {""}. So "/a" and "/a/" never match each other.
std::vector<std::string> Segments(std::string_view path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  if (path.starts_with('/')) start = 1;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    out.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XY" is decoded only when both following characters are hex digits, so "a%2Fb" becomes "a/b"
// while "%zz" and a final "%4" stay as they are. '+' is not turned into a space.
std::string PercentDecode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

}  // namespace

// Only the first '?' splits, so "/x?a=1?b" gives "/x" and "a=1?b". A target without '?' has an
// empty query.
std::pair<std::string, std::string> SplitTarget(std::string_view target) {
  const auto q = target.find('?');
  if (q == std::string_view::npos) return {std::string(target), ""};
  return {std::string(target.substr(0, q)), std::string(target.substr(q + 1))};
}

void Router::Add(std::string method, std::string pattern, Route route) {
  entries_.push_back(Entry{std::move(method), Segments(pattern), std::move(route)});
}

httpserver::HttpResponse Router::Handle(const httpserver::HttpRequest& request) const {
  auto [path, query] = SplitTarget(request.Target);
  const auto segments = Segments(path);
  bool pathKnown = false;
  for (const auto& e : entries_) {
    // A ":name" segment matches exactly one segment, so segment counts must be equal.
    if (e.segments.size() != segments.size()) continue;
    std::map<std::string, std::string> params;
    bool match = true;
    for (std::size_t i = 0; i < segments.size() && match; ++i) {
      // Captured values are decoded, but a literal segment is compared with the raw request
      // segment, so "%61" never matches a literal "a".
      if (e.segments[i].starts_with(':'))
        params[e.segments[i].substr(1)] = PercentDecode(segments[i]);
      else
        match = e.segments[i] == segments[i];
    }
    if (!match) continue;
    // This is set before the method check, so a path matched only under another method ends in
    // 405.
    pathKnown = true;
    if (e.method != request.Method) continue;
    return e.route(Call{request, path, query, std::move(params)});
  }
  if (pathKnown) return ErrorResponse(405, "method not allowed");
  return ErrorResponse(404, "not found");
}

httpserver::HttpResponse JsonResponse(int status, const std::string& json) {
  return httpserver::HttpResponse{status, {{"Content-Type", "application/json"}}, json, false};
}

httpserver::HttpResponse ErrorResponse(int status, std::string_view text) {
  return JsonResponse(status, nlohmann::json{{"error", text}}.dump());
}

}  // namespace dz::platform
