#pragma once

// The one place that names the HTTP server's request and response types; the handler uses only
// these aliases.
#include "webdav/http_server.h"

namespace dz::webdav {

// A request as the HTTP server hands it over.
using Request = HttpRequest;
// A response for the HTTP server to send.
using Response = HttpResponse;

}  // namespace dz::webdav
