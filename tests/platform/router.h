#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "httpserver/http_server.h"

namespace dz::platform {

// One routed request: the HTTP request with its path split from the query and the values of
// the pattern's ":name" segments.
struct Call {
  // The request as received.
  const httpserver::HttpRequest& Http;
  // The target's path (still percent-encoded).
  std::string Path;
  // The target's query text without the "?".
  std::string Query;
  // Values of the pattern's ":name" segments, percent-decoded.
  std::map<std::string, std::string> Params;
};

// Answers one routed request.
using Route = std::function<httpserver::HttpResponse(const Call&)>;

// Maps method and path patterns to routes. A pattern is a path whose segments are literal or
// ":name" (matching any one segment). Routes are tried in the order they were added.
class Router {
 public:
  // Adds a route for `method` (e.g. "GET") and `pattern` (e.g. "/admin/session/:id/expire").
  void Add(std::string method, std::string pattern, Route route);
  // Answers the request with the first matching route; 404 when no pattern matches the path,
  // 405 when patterns match only for other methods.
  httpserver::HttpResponse Handle(const httpserver::HttpRequest& request) const;

 private:
  struct Entry {
    std::string method;
    std::vector<std::string> segments;
    Route route;
  };
  std::vector<Entry> entries_;
};

// Splits a request target into path and query.
std::pair<std::string, std::string> SplitTarget(std::string_view target);

// A JSON response with the given status.
httpserver::HttpResponse JsonResponse(int status, const std::string& json);
// A JSON error response {"error": text}.
httpserver::HttpResponse ErrorResponse(int status, std::string_view text);

}  // namespace dz::platform
