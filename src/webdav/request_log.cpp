/*
 * Formats and prints one console line per answered or refused request. The line holds the client
 * address, method, decoded path and elapsed time. Two wrappers time the request: logRequest times
 * the full handler, and logRefusal times a header check that refuses. Both print through one
 * shared line builder.
 */
#include "webdav/request_log.h"

#include <chrono>

#include "core/console.h"
#include "core/duration.h"
#include "webdav/dav_path.h"
#include "webdav/log_line.h"

namespace dz::webdav {

std::string LoggedPath(std::string_view target) {
  // The cut at "?" happens before decoding, so an escaped "%3F" stays part of the path instead of
  // ending it.
  const std::string_view path = target.substr(0, target.find('?'));
  auto decoded = DecodeUrlPath(path);
  return EscapedControls(decoded ? std::string_view(*decoded) : path);
}

std::string LoggedAddress(std::string_view remote) {
  constexpr std::string_view kMapped = "[::ffff:";
  const std::size_t close = remote.find("]:");
  if (!remote.starts_with(kMapped) || close == std::string_view::npos) return std::string(remote);
  const std::string_view ipv4 = remote.substr(kMapped.size(), close - kMapped.size());
  // A mapped address written in hex form has no dot and is logged as the server reported it.
  if (ipv4.find('.') == std::string_view::npos) return std::string(remote);
  return std::string(ipv4) + std::string(remote.substr(close + 1));
}

namespace {

// Prints the log line of a request answered in the time since `start`.
void PrintRequestLine(const HttpRequest& request, std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // One Printf is one write, so lines of concurrent requests never mix.
  core::console::Printf("%s %s %s %s\n", LoggedAddress(request.RemoteAddress), request.Method,
                        LoggedPath(request.Target),
                        core::FormatDuration(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed)));
}

}  // namespace

HttpHandler logRequest(HttpHandler inner) {
  return [inner = std::move(inner)](const HttpRequest& request) {
    const auto start = std::chrono::steady_clock::now();
    // The clock is read before the handler runs and the line is printed after it returns, so the
    // time covers the whole handling.
    HttpResponse response = inner(request);
    PrintRequestLine(request, start);
    return response;
  };
}

HeaderCheck logRefusal(HeaderCheck check) {
  return [check = std::move(check)](const HttpRequest& request) {
    const auto start = std::chrono::steady_clock::now();
    std::optional<HttpResponse> refusal = check(request);
    // A check that lets the request through prints nothing here.
    if (refusal) PrintRequestLine(request, start);
    return refusal;
  };
}

}  // namespace dz::webdav
