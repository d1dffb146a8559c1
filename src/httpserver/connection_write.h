#pragma once

// Internal to the HTTP server library: the writing half of ConnectionOn, kept apart so the plain and
// the TLS stream each compile their halves in separate sources.

#include "httpserver/connection_on.h"

namespace dz::httpserver::detail {

template <class Stream>
void ConnectionOn<Stream>::Refuse(int status, std::string_view text) {
  DropRequest();
  Write(PlainText(status, text), Reply{});
}

template <class Stream>
void ConnectionOn<Stream>::Decline(HttpResponse res) {
  Reply reply = ReplyFor();
  // The body that would follow is never read: the connection ends after the answer.
  if (!parser_->is_done()) reply.KeepAlive = false;
  DropRequest();
  Write(std::move(res), reply);
}

template <class Stream>
void ConnectionOn<Stream>::DropRequest() {
  parser_.reset();
  share_ = BodyBudget::Share{};
}

template <class Stream>
void ConnectionOn<Stream>::Write(HttpResponse res, Reply reply) {
  if (res.DropConnection) return Abort();
  int code = res.Status;
  if (code < 200 || code > 999) code = 500;
  auto msg = std::make_shared<http::response<http::string_body>>();
  msg->version(11);
  msg->result(static_cast<unsigned>(code));
  if (View(http::obsolete_reason(msg->result())) == "<unknown-status>") msg->reason("Unknown");
  for (const auto& [name, value] : res.Headers) {
    if (!core::IsHttpToken(name) || core::EqualFoldAscii(name, "Content-Length") ||
        core::EqualFoldAscii(name, "Connection"))
      continue;
    // Header values never carry line breaks, so a handler cannot smuggle extra header lines.
    msg->insert(name, core::WithoutLineBreaks(value));
  }
  const bool noBody = code == 204 || code == 304;
  if (noBody) {
    // Neither a body nor a length goes with these statuses.
  } else if (reply.Head) {
    msg->content_length(res.Body.size());
  } else {
    msg->body() = std::move(res.Body);
    msg->prepare_payload();
  }
  msg->keep_alive(reply.KeepAlive && !closeRequested_ && !shared_->stopping);
  // An HTTP/1.1 answer is kept open by default; an HTTP/1.0 client needs to be told.
  if (reply.Http10 && msg->keep_alive()) msg->set(http::field::connection, "keep-alive");
  response_ = msg;
  http::async_write(stream_, *msg, [self = Self(), msg](error_code ec, std::size_t) {
    self->response_.reset();
    if (ec) return self->Abort();
    if (!msg->keep_alive()) return self->Finish();
    self->ReadNext();
  });
}

template <class Stream>
void ConnectionOn<Stream>::Finish() {
  busy_ = false;
  if constexpr (kTls) {
    Tcp().expires_after(kTlsShutdownTimeout);
    stream_.async_shutdown([self = Self()](error_code) { self->Abort(); });
  } else {
    // Stop sending, then read what the peer still sends until it closes: closing with unread
    // data would reset the connection and could destroy the answer before the peer read it.
    error_code ignored;
    Tcp().socket().shutdown(tcp::socket::shutdown_send, ignored);
    Tcp().expires_after(kLingerTimeout);
    Drain();
  }
}

template <class Stream>
void ConnectionOn<Stream>::Drain() {
  Tcp().async_read_some(asio::buffer(drain_), [self = Self()](error_code ec, std::size_t) {
    if (ec) return self->Abort();
    self->Drain();
  });
}

}  // namespace dz::httpserver::detail
