#pragma once

// The one place that brings the HTTP server's types into the WebDAV bridge.
#include "httpserver/http_server.h"

namespace dz::webdav {

using httpserver::HeaderCheck;
using httpserver::HeaderList;
using httpserver::HttpHandler;
using httpserver::HttpRequest;
using httpserver::HttpResponse;
using httpserver::HttpServer;
using httpserver::HttpServerOptions;
using httpserver::TlsIdentity;

// A request as the HTTP server hands it over.
using Request = HttpRequest;
// A response for the HTTP server to send.
using Response = HttpResponse;

}  // namespace dz::webdav
