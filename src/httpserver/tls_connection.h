#pragma once

// Internal to the HTTP server library: the connection type for HTTPS. Its reading and writing
// halves compile in two sources (TLS makes each of them as heavy as a whole plain connection).

#include <boost/beast/ssl.hpp>

#include "httpserver/connection_on.h"

namespace dz::httpserver::detail {

// A connection over TLS over TCP.
using TlsConnection = ConnectionOn<beast::ssl_stream<beast::tcp_stream>>;

}  // namespace dz::httpserver::detail
