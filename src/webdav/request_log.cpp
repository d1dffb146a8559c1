#include "webdav/request_log.h"

#include <chrono>

#include "core/console.h"
#include "core/duration.h"
#include "webdav/dav_path.h"
#include "webdav/log_line.h"

namespace dz::webdav {

std::string LoggedPath(std::string_view target) {
  const std::string_view path = target.substr(0, target.find('?'));
  auto decoded = DecodeUrlPath(path);
  return EscapedControls(decoded ? std::string_view(*decoded) : path);
}

std::string LoggedAddress(std::string_view remote) {
  constexpr std::string_view kMapped = "[::ffff:";
  const std::size_t close = remote.find("]:");
  if (!remote.starts_with(kMapped) || close == std::string_view::npos) return std::string(remote);
  const std::string_view ipv4 = remote.substr(kMapped.size(), close - kMapped.size());
  if (ipv4.find('.') == std::string_view::npos) return std::string(remote);
  return std::string(ipv4) + std::string(remote.substr(close + 1));
}

HttpHandler logRequest(HttpHandler inner) {
  return [inner = std::move(inner)](const HttpRequest& request) {
    const auto start = std::chrono::steady_clock::now();
    HttpResponse response = inner(request);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // One Printf is one write, so lines of concurrent requests never mix.
    core::console::Printf("%s %s %s %s\n", LoggedAddress(request.RemoteAddress), request.Method,
                          LoggedPath(request.Target),
                          core::FormatDuration(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed)));
    return response;
  };
}

}  // namespace dz::webdav
