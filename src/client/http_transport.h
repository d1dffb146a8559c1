#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"

namespace dz::client {

// Header fields of a reply: canonical name to its values in arrival order.
using ResponseHeaders = std::map<std::string, std::vector<std::string>>;

// Largest reply body that is read; a larger one fails as a body-read failure.
inline constexpr std::size_t kMaxResponseBodyBytes = std::size_t{1} << 30;

// The most bytes read of the body of a reply whose body would have gone to a BodySink but whose
// status is not 200: enough for its message; the transfer ends there.
inline constexpr std::size_t kKeptFailureBodyBytes = std::size_t{1} << 20;

// Takes the body of a reply with status 200 piece by piece as it arrives, in place of the body
// being collected.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // The body's length as the reply's head announces it, told before the first piece.
  virtual void Announced(std::size_t bytes) = 0;
  // Takes the next piece; a failure stops the transfer.
  virtual core::Status Take(std::string_view piece) = 0;
};

// Gives the body of a request piece by piece as it goes out, in place of a body held whole.
class BodySource {
 public:
  virtual ~BodySource() = default;
  // The body's whole length in bytes, sent as its Content-Length.
  virtual std::size_t Size() const = 0;
  // Fills `into` with up to `room` next bytes of the body and tells how many; 0 only at its end.
  // A failure stops the transfer.
  virtual core::Result<std::size_t> Read(char* into, std::size_t room) = 0;
};

// One request, ready to go out: absolute URL, header fields as they are to be sent.
struct OutgoingRequest {
  // The method word, e.g. "GET".
  std::string Method;
  // The absolute http or https URL.
  std::string Url;
  // Header fields in sending order; a value's line breaks are dropped, an empty value is sent empty.
  std::vector<std::pair<std::string, std::string>> Headers;
  // The body, if any. POST, PUT and PATCH without a body send "Content-Length: 0".
  std::optional<std::string> Body;
  // The deadline for connecting, sending and reading the whole reply.
  std::chrono::milliseconds Timeout{0};
  // The body cap.
  std::size_t MaxBodyBytes = kMaxResponseBodyBytes;
  // Where the body of a reply with status 200 goes instead of RawReply::Body; none collects it.
  BodySink* Sink = nullptr;
  // Where the body comes from as it is sent, in place of Body; read once, from its start.
  BodySource* Source = nullptr;
};

// A reply that arrived in full.
struct RawReply {
  // The status code.
  int Status = 0;
  // The status line after the protocol, e.g. "404 Not Found".
  std::string StatusText;
  // The header fields.
  ResponseHeaders Headers;
  // The whole body (empty when it went to the request's sink; at most kKeptFailureBodyBytes of
  // it when a sink was given and the status is not 200).
  std::string Body;
  // Time from sending until the reply's head arrived.
  std::chrono::nanoseconds Duration{0};
};

// Why a transfer produced no reply.
struct TransferFailure {
  // The stages at which a transfer can fail.
  enum class Stage {
    Build,      // the request could not be made (malformed URL, method or header name); nothing was sent
    Transport,  // no reply head arrived: URL without scheme or host, connection, TLS, unsupported scheme, deadline
    BodyRead,   // the head arrived but the body could not be read in full
  };
  // Where it failed.
  Stage FailedAt = Stage::Transport;
  // What went wrong.
  std::string Text;
  // Time from sending until the failure.
  std::chrono::nanoseconds Duration{0};
};

// Checks what can be checked before sending: the method is an HTTP token, every header name is
// one. Fails with "invalid method %q" or "invalid header field name %q".
core::Status ValidateRequest(const OutgoingRequest& request);

// Sends one request over HTTP/1.1 with libcurl: only http and https, redirects not followed,
// TLS peer and host verification on, no proxy for loopback hosts, one deadline for everything.
std::expected<RawReply, TransferFailure> Transfer(const OutgoingRequest& request);

// The canonical form of a header name: the first letter and every letter after a hyphen in
// upper case, the others in lower case ("deviceId" -> "Deviceid"). A name holding a character
// that cannot stand in a header name is returned unchanged.
std::string CanonicalHeaderKey(std::string_view name);

}  // namespace dz::client
