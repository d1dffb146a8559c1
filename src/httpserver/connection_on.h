#pragma once

// Internal to the HTTP server library: serving one connection over a Beast stream, plain or
// TLS. Included only by the plain and the TLS connection sources, so Beast's templates are
// compiled there and nowhere else.

#include <array>
#include <chrono>
#include <exception>
#include <optional>
#include <type_traits>

#include <boost/asio/buffer.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/stream_base.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "core/http_syntax.h"
#include "core/unicode.h"
#include "httpserver/server_state.h"

namespace dz::httpserver::detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

inline constexpr std::size_t kHeaderLimitBytes = 64 * 1024;
// The most that a line of a chunked body's framing may take: a chunk's size and extensions, or
// the trailer after the last chunk.
inline constexpr std::size_t kChunkLineLimitBytes = 4 * 1024;
inline constexpr auto kTlsShutdownTimeout = std::chrono::seconds(1);
inline constexpr auto kLingerTimeout = std::chrono::milliseconds(500);

// A Beast text as a standard one.
inline std::string_view View(beast::string_view s) { return {s.data(), s.size()}; }

// The server's own answer: `status` with a short plain text.
inline HttpResponse PlainText(int status, std::string_view text) {
  return HttpResponse{status, {{"Content-Type", "text/plain; charset=utf-8"}}, std::string(text), false};
}

// The answer to a body that does not fit in the memory left for bodies.
inline constexpr std::string_view kNoRoomForBody = "too many request bodies in progress, try again later";

// The answer to a chunked body with a line of its framing over kChunkLineLimitBytes.
inline constexpr std::string_view kChunkLineTooLong = "chunk line too long";

// Refuses a chunk whose extensions pass kChunkLineLimitBytes, also when the whole line arrived
// with the request's header; a line still arriving is held to the limit by the read buffer's size.
struct ChunkLineCheck {
  // Sets `ec` for extensions over the limit.
  void operator()(std::uint64_t, beast::string_view extensions, error_code& ec) const {
    if (extensions.size() > kChunkLineLimitBytes) ec = http::error::buffer_overflow;
  }
};

// How the answer to a request is sent.
struct Reply {
  // Whether the client asked to keep the connection open.
  bool KeepAlive = false;
  // Whether the request was a HEAD (only the body's length is sent).
  bool Head = false;
  // Whether the client speaks HTTP/1.0, which keeps a connection open only when the answer says so.
  bool Http10 = false;
};

// A connection over `Stream`: beast::tcp_stream for HTTP, a TLS stream over it for HTTPS.
template <class Stream>
class ConnectionOn final : public Connection {
  static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

 public:
  template <class... StreamArgs>
  ConnectionOn(std::shared_ptr<Shared> shared, std::string remote, StreamArgs&&... args)
      : Connection(std::move(shared)),
        stream_(std::forward<StreamArgs>(args)...),
        bodyDeadline_(stream_.get_executor()),
        remote_(std::move(remote)) {}

  void Start() override {
    asio::dispatch(stream_.get_executor(), [self = Self()] { self->Begin(); });
  }

  void CloseWhenIdle() override {
    asio::dispatch(stream_.get_executor(), [self = Self()] {
      self->closeRequested_ = true;
      if (!self->busy_) self->Abort();
    });
  }

  void CloseNow() override {
    asio::dispatch(stream_.get_executor(), [self = Self()] { self->Abort(); });
  }

 private:
  std::shared_ptr<ConnectionOn> Self() { return std::static_pointer_cast<ConnectionOn>(shared_from_this()); }
  auto& Tcp() { return beast::get_lowest_layer(stream_); }

  // Starts serving: the TLS handshake first for HTTPS.
  void Begin();
  // Waits for the next request's header under the header deadline.
  void ReadNext();
  // Goes on once a header arrived: answers what the header decides, else "100-continue" when
  // asked, then reads the body.
  void OnHeader(error_code ec);
  // The answer that the header alone decides (Host header, header check, body limit, room for the
  // body); nothing when the request may go on.
  std::optional<HttpResponse> Screen();
  // The request as its header gives it, without the body.
  HttpRequest Head() const;
  // How the answer to the request being read is sent.
  Reply ReplyFor() const;
  // Starts reading the body: the first span of the body's deadline begins.
  void ReadBody();
  // Waits for the end of the current span of the body's deadline.
  void AwaitBodyDeadline();
  // Ends the connection when the current span ended without enough of the body.
  void OnBodyDeadline(error_code ec);
  // Stops the body's deadline: the body was read, or its reading ended.
  void EndBody();
  // Reads the next piece of the body, or dispatches the finished request.
  void ReadBodyPiece();
  // Goes on after a piece of the body: ends the connection on an error, measures the progress and
  // the memory the body takes.
  void OnBodyPiece(error_code ec);
  // Answers a request that cannot be read with `status` and a short text, and closes.
  void Refuse(int status, std::string_view text);
  // Answers a request that the header refused without reading its body; the connection stays
  // open only when no body follows.
  void Decline(HttpResponse res);
  // Lets go of the request being read and its share of the body budget (no read may be running).
  void DropRequest();
  // Hands the request to a worker thread; its answer is written on the connection's strand.
  void Dispatch();
  // Sends an answer, then waits for the next request or ends the connection.
  void Write(HttpResponse res, Reply reply);
  // Ends the connection politely after the last answer.
  void Finish();
  // Reads and drops what the peer still sends until it closes.
  void Drain();

  // Ends the connection at once. The share of a body being read goes back first, so that a client
  // who sees the connection end finds the room again.
  void Abort() {
    busy_ = false;
    share_ = BodyBudget::Share{};
    Tcp().close();
  }

  Stream stream_;
  // The end of the current span of the body's deadline.
  asio::steady_timer bodyDeadline_;
  std::string remote_;
  beast::flat_buffer buffer_;
  // Declared before the parser, so the body goes before the budget gets its bytes back.
  BodyBudget::Share share_;
  std::optional<http::request_parser<http::string_body>> parser_;
  // The check of each chunk line, which the parser refers to.
  ChunkLineCheck chunkLineCheck_;
  // Whether a body is being read under its deadline.
  bool readingBody_ = false;
  // When the current span of the body's deadline began, and how much of the body had arrived then
  // (the body's own bytes: a chunked body's framing does not count).
  std::chrono::steady_clock::time_point spanStart_;
  std::size_t spanBodyStart_ = 0;
  std::shared_ptr<http::response<http::string_body>> response_;
  std::array<char, 4096> drain_;
  bool busy_ = false;
  bool closeRequested_ = false;
};

}  // namespace dz::httpserver::detail
