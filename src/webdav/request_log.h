#pragma once

#include <string>
#include <string_view>

#include "webdav/http_types.h"

namespace dz::webdav {

// The path of a request target for the log: the part before "?" with its percent escapes decoded;
// control characters are escaped again (EscapedControls) so that one request is always one line.
// A malformed escape (or an escaped NUL) leaves the path as sent.
std::string LoggedPath(std::string_view target);

// The client's address for the log: "host:port" as the server reports it, with an IPv4 client of a
// dual-stack listener ("[::ffff:127.0.0.1]:50312") shown as the IPv4 address ("127.0.0.1:50312").
std::string LoggedAddress(std::string_view remote);

// A handler that lets `inner` answer, then prints one line on standard output: the client's
// address, the method, the decoded path and the time taken ("127.0.0.1:50312 GET /a.csv 1.5ms").
HttpHandler logRequest(HttpHandler inner);

// A header check that lets `check` decide and, when it refuses the request, prints the request's
// line as logRequest does, so that requests refused before their body is read are logged too.
HeaderCheck logRefusal(HeaderCheck check);

}  // namespace dz::webdav
