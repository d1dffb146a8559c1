#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "client/http_transport.h"
#include "core/error.h"

namespace dz::client {

// Header fields handed to a request: name to value (names go out in canonical form).
using HeaderMap = std::map<std::string, std::string>;

// The most bytes the answer of a call may have that carries a status, a message or a small
// record: the health query, sign-in, logout, the administrative calls and the actions on records.
inline constexpr std::size_t kSmallAnswerBytes = std::size_t{1} << 20;
// The most bytes the answer of a call that fetches or writes one record may have.
inline constexpr std::size_t kRecordAnswerBytes = std::size_t{16} << 20;
// The most bytes the answer of a call about many records may have: lists, exports, history, import,
// sync and updates.
inline constexpr std::size_t kListAnswerBytes = kMaxResponseBodyBytes;

// The headers and body of one request.
struct FetchOptions {
  // The header fields; absent is different from present and empty (only a present map brings
  // "Accept-Language").
  std::optional<HeaderMap> Headers;
  // The body as JSON text; absent for a request without body.
  std::optional<std::string> Body;
  // The most bytes the answer may have; a longer one fails as "response body larger than N
  // bytes". A request made without options gets kSmallAnswerBytes.
  std::size_t MaxAnswerBytes = kSmallAnswerBytes;
  // Where the body of a reply with status 200 goes as it arrives (see BodySink); none collects it.
  BodySink* Sink = nullptr;
  // Where the body comes from as it is sent, in place of Body (see BodySource); not read under dry run.
  BodySource* Source = nullptr;
};

// The result of one server request.
struct IxResponse {
  // The HTTP status code; 0 when no reply arrived.
  int Status = 0;
  // The status as the reply gives it: code, a blank and the reason ("404 Not Found").
  std::string StatusText;
  // The reply's header fields.
  ResponseHeaders Headers;
  // The whole reply body.
  std::string Body;
  // Time from just before sending until the reply's head arrived (or the transport failed).
  std::chrono::nanoseconds Duration{0};
  // True only for a transport failure.
  bool Retryable = false;
  // The server's message from the JSON body (see MessageOf).
  std::string Message;

  // Whether Status lies from 200 to 299.
  bool OK() const { return Status >= 200 && Status <= 299; }
};

// The outcome of FetchWithTimeout: a reply record, an error, or both.
struct FetchResult {
  // The reply; absent when the request could not be made or its body not read.
  std::optional<IxResponse> Response;
  // Set when the request failed: transport failure, a status outside 200 to 299, and the rest.
  std::optional<core::Error> Err;
};

// The server's answer to the health query.
struct HealthResponse {
  // "version".
  std::string Version;
  // "buildVersion".
  std::string BuildVersion;
  // "runVersion".
  std::string RunVersion;
  // "versionInfo".
  std::string VersionInfo;
  // "semver".
  std::string SemVer;
};

// The absolute URL of a path of the current server: an absolute URL is kept unchanged, anything
// else is resolved against the server URL. Fails with "invalid url: %w" or "invalid baseURL: %w".
core::Result<std::string> GetUrl(std::string_view path);

// Sends one request with a deadline that bounds connecting, sending and reading the whole reply.
// With a body (or a body source) and no "Content-Type" the type is "application/json"; with a
// header map (even an empty one) "Accept-Language" is the map's own entry of exactly that name,
// else the configured language. Under dry run nothing is sent and the reply is 200 {"message":"dry-run"}. A transport
// failure gives a reply with only Duration and Retryable and the error "request error: %s"; a
// status outside 200 to 299 gives the reply and "http error %d: %s" (the message, else the body,
// abbreviated to its first kServerMessageCharacters characters). A password in the URL never
// shows in an error.
FetchResult FetchWithTimeout(std::string_view path, std::string_view method, std::optional<FetchOptions> options,
                             std::chrono::milliseconds timeout);

// The error of a request that failed, naming it as it was made: "HTTP <method> <path>: <err>", with
// `path` relative to the server ("/api/partner/list").
core::Error RequestError(std::string_view method, std::string_view path, const core::Error& err);

// A server's text as an error shows it: at most its first kServerMessageCharacters characters, its
// controls and bidirectional controls written out (EscapeControlsAndBidi).
std::string ServerTextForError(std::string_view text);

// The server's message in a reply body: the JSON object's "error" when it is a non-empty text,
// else its "message" when that is a text, else empty (also for a body that is no JSON object).
std::string MessageOf(std::string_view body);

// Asks GET "/health" without any headers (5 s deadline) and decodes the reply. Fails with
// "HTTP GET: %s" for a failed request and "JSON Unmarshal: %v" for an undecodable reply.
core::Result<HealthResponse> GetServerInfo();

// Whether GetServerInfo succeeds.
bool IsOnline();

// Decodes a health reply: keys matched without regard to case, unknown keys ignored.
core::Result<HealthResponse> DecodeHealthResponse(std::string_view body);

}  // namespace dz::client
