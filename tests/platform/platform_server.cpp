#include "platform/platform_server.h"

#include <limits>

#include "core/fmt.h"

namespace dz::platform {

using namespace std::chrono_literals;

PlatformServer::PlatformServer() {
  router_.Add("GET", "/health", [](const Call&) { return JsonResponse(200, std::string(kHealthJson)); });
  auth_.AddRoutes(router_);
  control_.AddRoutes(router_);
  records_.AddRoutes(router_, auth_);
  auth_.AddToken(std::string(kDemoToken), TokenGrant{"demo", "Demo Administrator"});
}

core::Result<std::unique_ptr<PlatformServer>> PlatformServer::Start(std::uint16_t port) {
  std::unique_ptr<PlatformServer> server(new PlatformServer());
  httpserver::HttpServerOptions options;
  options.Address = "127.0.0.1";
  options.Port = port;
  // An import of a whole sheet of records sends a body of several hundred megabytes.
  options.MaxBodyBytes = options.MaxOtherBodyBytes = std::size_t{1} << 30;
  // Several of them may arrive at once; the test machine has the memory.
  options.MaxBodyBytesInFlight = std::numeric_limits<std::size_t>::max();
  auto http = httpserver::HttpServer::Start(
      options, [s = server.get()](const httpserver::HttpRequest& r) { return s->Handle(r); });
  if (!http) return core::Fail(http.error());
  server->http_ = std::move(*http);
  return server;
}

std::string PlatformServer::Url() const { return core::Sprintf("http://%s", http_->Address()); }

httpserver::HttpResponse PlatformServer::Handle(const httpserver::HttpRequest& request) {
  control_.Record(request);
  if (auto fault = control_.Apply(request)) return std::move(*fault);
  return router_.Handle(request);
}

void PlatformServer::Stop() {
  control_.Interrupt();
  http_->Stop(2s);
}

}  // namespace dz::platform
