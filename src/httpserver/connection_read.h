#pragma once

// Internal to the HTTP server library: the reading half of ConnectionOn, kept apart so the plain and
// the TLS stream each compile their halves in separate sources.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "httpserver/connection_on.h"

namespace dz::httpserver::detail {

template <class Stream>
void ConnectionOn<Stream>::Begin() {
  if constexpr (kTls) {
    Tcp().expires_after(shared_->options.HeaderReadTimeout);
    stream_.async_handshake(asio::ssl::stream_base::server, [self = Self()](error_code ec) {
      if (ec) return self->Abort();
      self->ReadNext();
    });
  } else {
    ReadNext();
  }
}

template <class Stream>
void ConnectionOn<Stream>::ReadNext() {
  busy_ = false;
  if (closeRequested_ || shared_->stopping) return Abort();
  parser_.emplace();
  parser_->header_limit(kHeaderLimitBytes);
  parser_->on_chunk_header(chunkLineCheck_);
  buffer_.max_size(std::numeric_limits<std::size_t>::max());
  // The body's limit is decided once the header is known (Screen); until then nothing is refused
  // for its declared length, so that a refusal of the header itself comes first.
  parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
  Tcp().expires_after(shared_->options.HeaderReadTimeout);
  http::async_read_header(stream_, buffer_, *parser_,
                          [self = Self()](error_code ec, std::size_t) { self->OnHeader(ec); });
}

template <class Stream>
void ConnectionOn<Stream>::OnHeader(error_code ec) {
  if (ec == http::error::header_limit) {
    busy_ = true;
    return Refuse(431, "request header fields too large");
  }
  if (ec) return Abort();
  busy_ = true;
  Tcp().expires_never();
  if (auto refusal = Screen()) return Decline(std::move(*refusal));
  const auto& req = parser_->get();
  if (!parser_->is_done() && core::EqualFoldAscii(View(req[http::field::expect]), "100-continue")) {
    auto cont = std::make_shared<http::response<http::empty_body>>(http::status::continue_, req.version());
    http::async_write(stream_, *cont, [self = Self(), cont](error_code wec, std::size_t) {
      if (wec) return self->Abort();
      self->ReadBody();
    });
    return;
  }
  ReadBody();
}

template <class Stream>
std::optional<HttpResponse> ConnectionOn<Stream>::Screen() {
  const auto& req = parser_->get();
  // Which of several Host headers names the host is unclear: a check and the handler behind it
  // could each take another. HTTP/1.1 requires the header; HTTP/1.0 does not.
  const std::size_t hosts = req.count(http::field::host);
  if (hosts > 1) return PlainText(400, "more than one Host header");
  if (hosts == 0 && req.version() >= 11) return PlainText(400, "missing Host header");
  if (const auto& check = shared_->options.CheckHeader) {
    try {
      if (auto refusal = check(Head())) return refusal;
    } catch (...) {
      // As with the handler: whatever the check throws costs this request only.
      return PlainText(500, "internal server error");
    }
  }
  if (parser_->is_done()) return std::nullopt;
  const auto& options = shared_->options;
  // Only a PUT uploads files; every other method's body is small.
  const std::size_t limit = req.method() == http::verb::put ? options.MaxBodyBytes
                                                            : std::min(options.MaxOtherBodyBytes, options.MaxBodyBytes);
  const auto length = parser_->content_length();
  if (length && *length > limit) return PlainText(413, "request body too large");
  parser_->body_limit(limit);  // a chunked body is measured as it arrives
  share_ = shared_->bodies.Open();
  if (length && !share_.GrowTo(static_cast<std::size_t>(*length))) return PlainText(503, kNoRoomForBody);
  return std::nullopt;
}

template <class Stream>
HttpRequest ConnectionOn<Stream>::Head() const {
  const auto& msg = parser_->get();
  HttpRequest request;
  request.Method = std::string(View(msg.method_string()));
  request.Target = std::string(View(msg.target()));
  for (const auto& field : msg) request.Headers.emplace_back(View(field.name_string()), View(field.value()));
  request.RemoteAddress = remote_;
  return request;
}

template <class Stream>
Reply ConnectionOn<Stream>::ReplyFor() const {
  const auto& msg = parser_->get();
  return Reply{msg.keep_alive(), msg.method() == http::verb::head, msg.version() < 11};
}

template <class Stream>
void ConnectionOn<Stream>::ReadBody() {
  readingBody_ = true;
  spanStart_ = std::chrono::steady_clock::now();
  spanBodyStart_ = parser_->get().body().size();
  AwaitBodyDeadline();
  ReadBodyPiece();
}

template <class Stream>
void ConnectionOn<Stream>::AwaitBodyDeadline() {
  bodyDeadline_.expires_at(spanStart_ + shared_->options.BodyStallTimeout);
  bodyDeadline_.async_wait([self = Self()](error_code ec) { self->OnBodyDeadline(ec); });
}

template <class Stream>
void ConnectionOn<Stream>::OnBodyDeadline(error_code ec) {
  if (ec || !readingBody_) return;
  // A span that began after this wait was set has its own end.
  if (std::chrono::steady_clock::now() < spanStart_ + shared_->options.BodyStallTimeout) return AwaitBodyDeadline();
  // A body that stopped or crawls: its share goes back before the connection ends (Abort), and
  // the read that is waiting ends with an error.
  EndBody();
  Abort();
}

template <class Stream>
void ConnectionOn<Stream>::EndBody() {
  readingBody_ = false;
  bodyDeadline_.cancel();
}

template <class Stream>
void ConnectionOn<Stream>::ReadBodyPiece() {
  if (parser_->is_done()) {
    EndBody();
    return Dispatch();
  }
  if (parser_->chunked()) {
    // The framing of a chunked body is parsed once a line of it is whole; until then it stays in
    // the buffer, whose size therefore bounds the line (with the line end and the one of the chunk
    // before it). What arrived with the header is parsed as it is.
    buffer_.max_size(std::max(kChunkLineLimitBytes + 4, buffer_.size()));
  }
  http::async_read_some(stream_, buffer_, *parser_,
                        [self = Self()](error_code ec, std::size_t) { self->OnBodyPiece(ec); });
}

template <class Stream>
void ConnectionOn<Stream>::OnBodyPiece(error_code ec) {
  // The body's deadline ended the connection already.
  if (!readingBody_) return DropRequest();
  if (ec) {
    EndBody();
    if (ec == http::error::body_limit) return Refuse(413, "request body too large");
    if (ec == http::error::buffer_overflow) return Refuse(400, kChunkLineTooLong);
    // A broken connection.
    DropRequest();
    return Abort();
  }
  // A body of undeclared length grows as it arrives: its share grows with the memory it takes.
  if (!share_.GrowTo(parser_->get().body().capacity())) {
    EndBody();
    return Refuse(503, kNoRoomForBody);
  }
  // Only the body's own bytes are progress: a chunked body's framing is not.
  const auto& options = shared_->options;
  const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(options.BodyStallTimeout);
  const std::size_t quota = options.MinBodyBytesPerSecond * static_cast<std::size_t>(span.count()) / 1000;
  const std::size_t received = parser_->get().body().size();
  if (received - spanBodyStart_ >= std::max<std::size_t>(quota, 1)) {
    // Enough arrived in this span: the next span begins.
    spanStart_ = std::chrono::steady_clock::now();
    spanBodyStart_ = received;
  }
  ReadBodyPiece();
}

template <class Stream>
void ConnectionOn<Stream>::Dispatch() {
  HttpRequest request = Head();
  request.Body = std::move(parser_->get().body());
  const Reply reply = ReplyFor();

  asio::post(shared_->workers,
             [self = Self(), request = std::move(request), share = std::move(share_), reply]() mutable {
               HttpResponse res;
               try {
                 res = self->shared_->handler(request);
               } catch (...) {
                 // Whatever the handler throws, std::bad_alloc included, costs this request only.
                 res = PlainText(500, "internal server error");
               }
               // The body is no longer needed: its memory goes back, then its share of the budget.
               std::string().swap(request.Body);
               share = BodyBudget::Share{};
               asio::post(self->stream_.get_executor(),
                          [self, res = std::move(res), reply]() mutable { self->Write(std::move(res), reply); });
             });
}

}  // namespace dz::httpserver::detail
