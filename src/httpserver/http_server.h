#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"

namespace dz::httpserver {

// Header fields in the order they were received or are to be sent; names keep their spelling.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One request as the server received it.
struct HttpRequest {
  // The method word, e.g. "GET" or "PROPFIND".
  std::string Method;
  // The request target as sent: path and query, still percent-encoded.
  std::string Target;
  // All header fields of the request.
  HeaderList Headers;
  // The whole request body.
  std::string Body;
  // The peer's address as "host:port" ("[::1]:port" for IPv6).
  std::string RemoteAddress;

  // The value of the first header with this name (compared without regard to case), if any.
  std::optional<std::string> Header(std::string_view name) const;
};

// One response for the server to send.
struct HttpResponse {
  // The status code.
  int Status = 200;
  // Header fields to send; Content-Length is set by the server from the body.
  HeaderList Headers;
  // The body; for HEAD requests only its length is sent.
  std::string Body;
  // When true the connection is closed without sending anything (used to simulate a broken peer).
  bool DropConnection = false;
};

// Answers one request; runs on a worker thread, several at once.
using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

// Decides from a request's header alone (its Body still empty) whether it may go on: nothing lets
// it go on, an answer refuses it before its body is read. Runs on the connection's I/O thread, so
// it must be quick.
using HeaderCheck = std::function<std::optional<HttpResponse>(const HttpRequest&)>;

// A certificate chain and private key, both PEM text, for serving HTTPS.
struct TlsIdentity {
  // The certificate (chain) in PEM.
  std::string CertificatePem;
  // The private key in PEM.
  std::string PrivateKeyPem;
};

// How the server listens and what it allows.
struct HttpServerOptions {
  // The address to bind, e.g. "127.0.0.1", "::1" or "0.0.0.0".
  std::string Address = "127.0.0.1";
  // The port to bind; 0 picks a free one.
  std::uint16_t Port = 0;
  // How long a connection may take to deliver a request's header (also bounds idle keep-alive waits
  // and the TLS handshake).
  std::chrono::milliseconds HeaderReadTimeout{5000};
  // Largest request body accepted; larger ones are answered with 413 (before they are read when
  // the header declares their length).
  std::size_t MaxBodyBytes = 64u << 20;
  // Largest body of a request other than PUT (the one method that uploads files); larger ones are
  // answered with 413 before they are read.
  std::size_t MaxOtherBodyBytes = 64u << 20;
  // How long a request body may go without progress: every span of this length must bring at
  // least MinBodyBytesPerSecond times its seconds of the body's own bytes (a chunked body's framing
  // does not count), or the body's end, else the connection is closed.
  std::chrono::milliseconds BodyStallTimeout{30000};
  // The slowest rate, averaged over each BodyStallTimeout, at which a request body may arrive.
  std::size_t MinBodyBytesPerSecond = 4096;
  // The memory that the bodies of requests being read or answered may take together; a request
  // whose body does not fit is answered with 503 before its body is read (a body of undeclared
  // length when it outgrows the room left).
  std::size_t MaxBodyBytesInFlight = 256u << 20;
  // Runs on every request's header before its body is read (after the server's own checks of the
  // Host header); nothing to check when empty.
  HeaderCheck CheckHeader;
  // Number of requests handled at the same time.
  std::size_t HandlerThreads = 16;
  // Serve HTTPS with this identity when set, plain HTTP otherwise.
  std::optional<TlsIdentity> Tls;
};

// A small HTTP/1.1 server: it accepts connections, reads requests and hands them to a handler on a
// pool of worker threads. What can be decided from a request's header is decided before its body
// is read: 400 for an HTTP/1.1 request without a Host header or any request with several, the
// header check's answer, 413 for a declared body over its limit, 503 when the body does not fit
// in the memory left for bodies; such an answer closes the connection when a body would follow. A
// chunked body with a chunk line (size and extensions) or trailer over 4 KiB is answered with 400.
// Stopping is graceful: it stops accepting, lets running requests finish and closes idle
// connections.
class HttpServer {
 public:
  // Binds and starts serving; fails when the address cannot be bound or the TLS identity is unusable.
  static core::Result<std::unique_ptr<HttpServer>> Start(HttpServerOptions options, HttpHandler handler);

  // Stops (waiting as Stop does with a short grace period) if still running.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // The port actually bound.
  std::uint16_t Port() const;
  // The bound address as "host:port" ("[::1]:port" for IPv6).
  std::string Address() const;

  // Stops accepting, closes idle connections, waits up to `grace` for running requests to be
  // answered, then closes whatever is still open. Waits for running handlers to return.
  void Stop(std::chrono::milliseconds grace);

 private:
  struct Impl;
  explicit HttpServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace dz::httpserver
