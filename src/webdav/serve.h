#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "core/error.h"
#include "webdav/http_types.h"

namespace dz::webdav {

// The settings of one serve run, as the command line gives them.
struct ServeOptions {
  // The port to listen on (1 to 65535).
  std::int64_t Port = 8090;
  // Serve plain HTTP; TLS when false.
  bool Http = true;
  // The TLS certificate file (PEM); used together with Key.
  std::string Cert;
  // The TLS private key file (PEM); used together with Cert.
  std::string Key;
  // Comma-separated host names and addresses for the self-signed certificate.
  std::string Hosts = "localhost,127.0.0.1";
  // The Basic authentication user; empty means no authentication (and local Host names only).
  std::string User;
  // The Basic authentication password; required, not empty, with User and refused without it.
  std::string Pass;
  // Refuse every writing method.
  bool ReadOnly = false;
};

// The lines printed when serve starts: scheme, mode and port, the virtual files, the certificate
// note, the authentication, where the server listens and how to stop it.
std::string ServeBanner(const ServeOptions& options);

// The address serve binds: the loopback address without a user (without authentication the bridge
// must not be reachable from other machines), every interface with one ("::", or "0.0.0.0" when
// the host has no IPv6).
std::string ListenAddress(const ServeOptions& options, bool ipv6);

// Stops the server gracefully: running requests get until `deadline` to be answered. Returns
// once the server has stopped or the deadline (plus a short settling time) has passed; a server
// held up past that by a handler that does not return is left to the ending process.
void ShutdownWithin(std::unique_ptr<HttpServer> server, std::chrono::milliseconds deadline);

// Runs the WebDAV bridge until an interrupt or termination signal: prints the banner, builds the
// bridge behind the request log and the access filter, serves HTTP or HTTPS, and on a signal stops
// the server within 5 seconds and removes the temporary folder. Fails when the options do not fit
// together or the server cannot start.
core::Status RunServe(const ServeOptions& options);

}  // namespace dz::webdav
