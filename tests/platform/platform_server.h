#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/error.h"
#include "httpserver/http_server.h"
#include "platform/device_auth.h"
#include "platform/record_store.h"
#include "platform/router.h"
#include "platform/test_control.h"

namespace dz::platform {

// The registration token every platform server starts with, for the account "demo".
inline constexpr std::string_view kDemoToken = "demo-token";

// What the health query reports.
inline constexpr std::string_view kHealthJson =
    R"json({"version":"1.4.2","buildVersion":"20240611.1","runVersion":"test","versionInfo":"1.4.2 (platform test server)","semver":"1.4.2"})json";

// The test platform server: HTTP/JSON on 127.0.0.1 with health, device sign-in, a generic record
// store for every resource, a request log and fault injection.
class PlatformServer {
 public:
  // Starts on 127.0.0.1 and `port` (0 picks a free one).
  static core::Result<std::unique_ptr<PlatformServer>> Start(std::uint16_t port);

  // The base URL, "http://127.0.0.1:<port>".
  std::string Url() const;
  // The request log and fault plan.
  TestControl& Control() { return control_; }
  // Registration tokens, sessions.
  DeviceAuth& Auth() { return auth_; }
  // The records of every resource.
  RecordStore& Records() { return records_; }
  // The routes, for adding further ones.
  Router& Routes() { return router_; }

  // Cuts planned delays short and stops the HTTP server.
  void Stop();

 private:
  PlatformServer();
  httpserver::HttpResponse Handle(const httpserver::HttpRequest& request);

  Router router_;
  TestControl control_;
  DeviceAuth auth_;
  RecordStore records_;
  std::unique_ptr<httpserver::HttpServer> http_;
};

}  // namespace dz::platform
