#pragma once

// Internal to the HTTP server library: the reading half of ConnectionOn, kept apart so the plain and
// the TLS stream each compile their halves in separate sources.

#include <algorithm>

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
  parser_->body_limit(shared_->options.MaxBodyBytes);
  Tcp().expires_after(shared_->options.HeaderReadTimeout);
  http::async_read_header(stream_, buffer_, *parser_,
                          [self = Self()](error_code ec, std::size_t) { self->OnHeader(ec); });
}

template <class Stream>
void ConnectionOn<Stream>::OnHeader(error_code ec) {
  if (ec == http::error::body_limit) {
    // The parser refuses a declared length over the limit before any of the body is read.
    busy_ = true;
    return Refuse(413, "request body too large");
  }
  if (ec == http::error::header_limit) {
    busy_ = true;
    return Refuse(431, "request header fields too large");
  }
  if (ec) return Abort();
  busy_ = true;
  Tcp().expires_never();
  const auto& req = parser_->get();
  if (req.method() != http::verb::put) {
    const std::size_t limit = std::min(shared_->options.MaxOtherBodyBytes, shared_->options.MaxBodyBytes);
    if (const auto length = parser_->content_length(); length && *length > limit) {
      return Refuse(413, "request body too large");
    }
    parser_->body_limit(limit);  // a chunked body is measured as it arrives
  }
  if (core::EqualFoldAscii(View(req[http::field::expect]), "100-continue")) {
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
void ConnectionOn<Stream>::ReadBody() {
  if (parser_->is_done()) return Dispatch();
  http::async_read(stream_, buffer_, *parser_, [self = Self()](error_code ec, std::size_t) {
    if (ec == http::error::body_limit) return self->Refuse(413, "request body too large");
    if (ec) return self->Abort();
    self->Dispatch();
  });
}

template <class Stream>
void ConnectionOn<Stream>::Dispatch() {
  auto msg = parser_->release();
  HttpRequest request;
  request.Method = std::string(View(msg.method_string()));
  request.Target = std::string(View(msg.target()));
  for (const auto& field : msg) request.Headers.emplace_back(View(field.name_string()), View(field.value()));
  request.Body = std::move(msg.body());
  request.RemoteAddress = remote_;
  const Reply reply{msg.keep_alive(), msg.method() == http::verb::head, msg.version() < 11};

  asio::post(shared_->workers, [self = Self(), request = std::move(request), reply]() mutable {
    HttpResponse res;
    try {
      res = self->shared_->handler(request);
    } catch (...) {
      // Whatever the handler throws, std::bad_alloc included, costs this request only.
      res = HttpResponse{500, {{"Content-Type", "text/plain; charset=utf-8"}}, "internal server error", false};
    }
    asio::post(self->stream_.get_executor(),
               [self, res = std::move(res), reply]() mutable { self->Write(std::move(res), reply); });
  });
}

}  // namespace dz::httpserver::detail
