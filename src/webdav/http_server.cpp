/*
 * Runs an HTTP/1.1 server on Boost.Beast, plain or TLS, that passes each parsed request to a
 * handler function and writes back its response. The acceptor and each accepted connection run on
 * their own strands of one io_context, which two threads serve. The handler runs on a separate
 * thread pool, and its response is posted back to the connection's strand for writing. Shared
 * holds the options, the handler, the pool, a stopping flag and a registry of live connections.
 * Stop uses that registry to close connections in stages: first when idle, then at once.
 */
#include "webdav/http_server.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <type_traits>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "client/http_transport.h"
#include "core/fmt.h"
#include "core/unicode.h"

namespace dz::webdav {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// Request headers larger than this fail the header read, and the connection is closed.
constexpr std::size_t kHeaderLimitBytes = 64 * 1024;
constexpr std::size_t kIoThreads = 2;
constexpr auto kTlsShutdownTimeout = std::chrono::seconds(1);
constexpr auto kLingerTimeout = std::chrono::milliseconds(500);
constexpr auto kAcceptRetryDelay = std::chrono::milliseconds(50);
constexpr auto kCloseSettleTimeout = std::chrono::seconds(2);

std::string_view View(beast::string_view s) { return {s.data(), s.size()}; }

std::string EndpointText(const tcp::endpoint& ep) {
  const auto addr = ep.address();
  if (addr.is_v6()) return core::Sprintf("[%s]:%d", addr.to_string(), ep.port());
  return core::Sprintf("%s:%d", addr.to_string(), ep.port());
}

class Connection;

// State shared by the server and its connections; outlives both through shared ownership.
struct Shared {
  // A HandlerThreads of zero still gets a one-thread pool, so requests are always handled.
  Shared(HttpServerOptions opts, HttpHandler h)
      : options(std::move(opts)), handler(std::move(h)), workers(options.HandlerThreads ? options.HandlerThreads : 1) {}

  HttpServerOptions options;
  HttpHandler handler;
  asio::thread_pool workers;
  std::atomic<bool> stopping{false};

  std::mutex mu;
  std::condition_variable changed;
  // Keyed by raw pointer so that a connection's destructor can remove its own entry after its last
  // owner is gone. The weak pointers keep the registry from extending any connection's life.
  std::map<const Connection*, std::weak_ptr<Connection>> connections;

  void Register(const std::shared_ptr<Connection>& c) {
    std::lock_guard lock(mu);
    connections.emplace(c.get(), c);
  }
  void Unregister(const Connection* c) {
    {
      std::lock_guard lock(mu);
      connections.erase(c);
    }
    // Notified after the lock is released. WaitUntilEmpty wakes on each removal and rechecks
    // emptiness.
    changed.notify_all();
  }
  // A weak pointer that no longer locks belongs to a connection being destroyed, so it is skipped.
  // The returned strong references keep the other connections alive while the caller closes them.
  std::vector<std::shared_ptr<Connection>> Live() {
    std::lock_guard lock(mu);
    std::vector<std::shared_ptr<Connection>> out;
    for (auto& [_, weak] : connections)
      if (auto c = weak.lock()) out.push_back(std::move(c));
    return out;
  }
  bool WaitUntilEmpty(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mu);
    return changed.wait_until(lock, deadline, [&] { return connections.empty(); });
  }
};

// One accepted connection; the stream-specific parts are in ConnectionOn<Stream>.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  explicit Connection(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  // Runs when the last lambda holding the connection completes; this is how a closed connection
  // leaves the registry.
  virtual ~Connection() { shared_->Unregister(this); }

  // Begins serving the connection.
  virtual void Start() = 0;
  // Closes at once when waiting for a request, otherwise after the answer in progress.
  virtual void CloseWhenIdle() = 0;
  // Closes at once, aborting whatever is in progress.
  virtual void CloseNow() = 0;

 protected:
  std::shared_ptr<Shared> shared_;
};

template <class Stream>
class ConnectionOn final : public Connection {
  // Any stream other than a plain beast::tcp_stream is treated as TLS, with a handshake and a
  // shutdown.
  static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

 public:
  template <class... StreamArgs>
  ConnectionOn(std::shared_ptr<Shared> shared, std::string remote, StreamArgs&&... args)
      : Connection(std::move(shared)), stream_(std::forward<StreamArgs>(args)...), remote_(std::move(remote)) {}

  void Start() override {
    // Connection state is touched only on the stream's executor, the strand the socket was
    // accepted on. Calls from other threads therefore hop onto it first.
    asio::dispatch(stream_.get_executor(), [self = Self()] { self->Begin(); });
  }

  void CloseWhenIdle() override {
    asio::dispatch(stream_.get_executor(), [self = Self()] {
      self->closeRequested_ = true;
      // A connection that is reading a body, waiting for its handler or writing stays open.
      // ReadNext and Write see closeRequested_ and end the connection after the answer.
      if (!self->busy_) self->Abort();
    });
  }

  void CloseNow() override {
    asio::dispatch(stream_.get_executor(), [self = Self()] { self->Abort(); });
  }

 private:
  std::shared_ptr<ConnectionOn> Self() { return std::static_pointer_cast<ConnectionOn>(shared_from_this()); }
  auto& Tcp() { return beast::get_lowest_layer(stream_); }

  // The TLS handshake shares the header read timeout, so a peer that never completes it is
  // dropped.
  void Begin() {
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

  void ReadNext() {
    busy_ = false;
    if (closeRequested_ || shared_->stopping) return Abort();
    // A Beast request parser handles a single message, so each request gets a fresh one. buffer_
    // is kept because it may already hold bytes of the next pipelined request.
    parser_.emplace();
    parser_->header_limit(kHeaderLimitBytes);
    parser_->body_limit(shared_->options.MaxBodyBytes);
    // Only the wait for the header is timed; OnHeader clears the timer once the header arrives.
    Tcp().expires_after(shared_->options.HeaderReadTimeout);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = Self()](error_code ec, std::size_t) { self->OnHeader(ec); });
  }

  void OnHeader(error_code ec) {
    if (ec == http::error::body_limit) {
      // The parser refuses a declared length over the limit before any of the body is read.
      busy_ = true;
      return RefuseTooLarge();
    }
    if (ec) return Abort();
    // From here until the answer is written, the connection counts as busy, so CloseWhenIdle waits
    // instead of cutting it off.
    busy_ = true;
    Tcp().expires_never();
    const auto& req = parser_->get();
    // A client that sent Expect: 100-continue waits for this interim response before sending its
    // body. cont is captured so the message outlives the asynchronous write.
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

  void ReadBody() {
    // Requests with no body, or whose body arrived together with the header, are already complete.
    if (parser_->is_done()) return Dispatch();
    http::async_read(stream_, buffer_, *parser_, [self = Self()](error_code ec, std::size_t) {
      // A body without a declared length can exceed the limit only while it is read, so the same
      // refusal is made here.
      if (ec == http::error::body_limit) return self->RefuseTooLarge();
      if (ec) return self->Abort();
      self->Dispatch();
    });
  }

  void RefuseTooLarge() {
    HttpResponse res;
    res.Status = 413;
    res.Headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    res.Body = "request body too large";
    // Keep-alive is false, so the connection ends after the refusal rather than parsing the unread
    // body as a new request.
    Write(std::move(res), false, false);
  }

  void Dispatch() {
    auto msg = parser_->release();
    HttpRequest request;
    request.Method = std::string(View(msg.method_string()));
    request.Target = std::string(View(msg.target()));
    // Every header field is copied in arrival order, duplicates included.
    for (const auto& field : msg) request.Headers.emplace_back(View(field.name_string()), View(field.value()));
    request.Body = std::move(msg.body());
    request.RemoteAddress = remote_;
    const bool keepAlive = msg.keep_alive();
    const bool head = msg.method() == http::verb::head;

    // The handler runs on the worker pool, off the I/O threads, so a slow handler does not hold up
    // other connections.
    asio::post(shared_->workers, [self = Self(), request = std::move(request), keepAlive, head]() mutable {
      HttpResponse res;
      try {
        res = self->shared_->handler(request);
      } catch (const std::exception&) {
        // Exceptions derived from std::exception become a plain 500 instead of escaping into the
        // pool.
        res = HttpResponse{500, {{"Content-Type", "text/plain; charset=utf-8"}}, "internal server error", false};
      }
      // Writing moves back to the connection's strand, where all other stream operations run.
      asio::post(self->stream_.get_executor(), [self, res = std::move(res), keepAlive, head]() mutable {
        self->Write(std::move(res), keepAlive, head);
      });
    });
  }

  void Write(HttpResponse res, bool keepAlive, bool head) {
    // A handler can ask to close the connection without sending any response.
    if (res.DropConnection) return Abort();
    int code = res.Status;
    // Codes out of range, 1xx included, are sent as 500. For example, 102 and 1000 both become
    // 500.
    if (code < 200 || code > 999) code = 500;
    auto msg = std::make_shared<http::response<http::string_body>>();
    msg->version(11);
    msg->result(static_cast<unsigned>(code));
    // Beast has no reason phrase for unregistered codes such as 299, so "Unknown" is set instead.
    if (View(http::obsolete_reason(msg->result())) == "<unknown-status>") msg->reason("Unknown");
    for (const auto& [name, value] : res.Headers) {
      // Names that are not HTTP tokens are dropped. Content-Length and Connection are left to
      // Beast, which sets them from the body and from the keep-alive decision below.
      if (!client::IsHttpToken(name) || core::EqualFoldAscii(name, "Content-Length") || core::EqualFoldAscii(name, "Connection")) continue;
      // Header values never carry line breaks, so a handler cannot smuggle extra header lines.
      msg->insert(name, client::WithoutLineBreaks(value));
    }
    const bool noBody = code == 204 || code == 304;
    if (noBody) {
      // Neither a body nor a length goes with these statuses.
    } else if (head) {
      // A HEAD answer states the length of the body it would have, but sends no body. A 120-byte
      // body yields Content-Length: 120 and no bytes.
      msg->content_length(res.Body.size());
    } else {
      msg->body() = std::move(res.Body);
      msg->prepare_payload();
    }
    // Once a close has been requested or the server is stopping, the answer carries Connection:
    // close and no further request is read.
    msg->keep_alive(keepAlive && !closeRequested_ && !shared_->stopping);
    // Holds the response while the write is in flight, alongside the copy captured by the lambda.
    response_ = msg;
    http::async_write(stream_, *msg, [self = Self(), msg](error_code ec, std::size_t) {
      self->response_.reset();
      if (ec) return self->Abort();
      if (!msg->keep_alive()) return self->Finish();
      self->ReadNext();
    });
  }

  // Ends the connection politely after the last answer.
  void Finish() {
    busy_ = false;
    if constexpr (kTls) {
      Tcp().expires_after(kTlsShutdownTimeout);
      // Whatever happens in the TLS shutdown exchange, which is bounded to one second, the socket
      // is closed afterwards.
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

  // Repeats until the peer closes, an error occurs or the linger timer expires; each of these ends
  // in Abort.
  void Drain() {
    Tcp().async_read_some(asio::buffer(drain_), [self = Self()](error_code ec, std::size_t) {
      if (ec) return self->Abort();
      self->Drain();
    });
  }

  // Closing the socket makes pending operations complete with errors. Their handlers return
  // without starting new work, the last reference is released, and the destructor unregisters the
  // connection.
  void Abort() {
    busy_ = false;
    Tcp().close();
  }

  Stream stream_;
  std::string remote_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::shared_ptr<http::response<http::string_body>> response_;
  std::array<char, 4096> drain_;
  bool busy_ = false;
  bool closeRequested_ = false;
};

using PlainConnection = ConnectionOn<beast::tcp_stream>;
using TlsConnection = ConnectionOn<beast::ssl_stream<beast::tcp_stream>>;

}  // namespace

std::optional<std::string> HttpRequest::Header(std::string_view name) const {
  // Names match case-insensitively, and for a repeated field the first value is returned.
  for (const auto& [n, v] : Headers)
    if (core::EqualFoldAscii(n, name)) return v;
  return std::nullopt;
}

struct HttpServer::Impl {
  explicit Impl(std::shared_ptr<Shared> s)
      : shared(std::move(s)), acceptor(asio::make_strand(ioc)), retryTimer(acceptor.get_executor()),
        guard(asio::make_work_guard(ioc)) {}

  std::optional<asio::ssl::context> tls;  // declared first: connections left in the queue refer to it
  // Declared before the acceptor, timer and guard that are built from it, so it is constructed
  // before them and destroyed after them.
  asio::io_context ioc;
  std::shared_ptr<Shared> shared;
  tcp::acceptor acceptor;
  asio::steady_timer retryTimer;
  // Keeps run() in the I/O threads from returning while there is briefly no work. Stop releases
  // it.
  asio::executor_work_guard<asio::io_context::executor_type> guard;
  std::vector<std::thread> threads;
  // The endpoint actually bound. With port 0 the system picks a port, and Port() reports it.
  tcp::endpoint bound;
  bool stopped = false;

  core::Status Listen() {
    error_code ec;
    const auto addr = asio::ip::make_address(shared->options.Address, ec);
    if (ec) return core::Fail(core::Errorf("listen: invalid address %q: %s", shared->options.Address, ec.message()));
    const tcp::endpoint ep(addr, shared->options.Port);
    acceptor.open(ep.protocol(), ec);
    // Each step runs only if the previous one succeeded, so the first error is the one reported.
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(ep, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (!ec) bound = acceptor.local_endpoint(ec);
    if (ec) return core::Fail(core::Errorf("listen tcp %s: %s", EndpointText(ep), ec.message()));
    return {};
  }

  core::Status LoadTls(const TlsIdentity& identity) {
    tls.emplace(asio::ssl::context::tls_server);
    error_code ec;
    // SSL 2 and 3 and TLS 1.0 and 1.1 are refused.
    tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                         asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1,
                     ec);
    if (!ec) tls->use_certificate_chain(asio::buffer(identity.CertificatePem), ec);
    if (ec) return core::Fail(core::Errorf("tls: certificate: %s", ec.message()));
    tls->use_private_key(asio::buffer(identity.PrivateKeyPem), asio::ssl::context::pem, ec);
    if (ec) return core::Fail(core::Errorf("tls: private key: %s", ec.message()));
    return {};
  }

  void Accept() {
    acceptor.async_accept(asio::make_strand(ioc), [this](error_code ec, tcp::socket socket) {
      // Stop closes the acceptor, which cancels the pending accept with operation_aborted and ends
      // the accept loop.
      if (ec == asio::error::operation_aborted || shared->stopping) return;
      if (ec) {
        // Out of descriptors and the like: try again shortly instead of spinning.
        retryTimer.expires_after(kAcceptRetryDelay);
        retryTimer.async_wait([this](error_code wec) {
          if (!wec && !shared->stopping) Accept();
        });
        return;
      }
      error_code epErr;
      const auto peer = socket.remote_endpoint(epErr);
      // If the peer has already disconnected, the remote address is left empty rather than failing
      // the accept.
      const std::string remote = epErr ? std::string() : EndpointText(peer);
      std::shared_ptr<Connection> conn;
      if (tls)
        conn = std::make_shared<TlsConnection>(shared, remote, std::move(socket), *tls);
      else
        conn = std::make_shared<PlainConnection>(shared, remote, std::move(socket));
      // Registered before starting, so that a concurrent Stop finds it.
      shared->Register(conn);
      conn->Start();
      // Re-armed after each accepted socket, so only one accept is pending at a time on the
      // acceptor's strand.
      Accept();
    });
  }
};

HttpServer::HttpServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

core::Result<std::unique_ptr<HttpServer>> HttpServer::Start(HttpServerOptions options, HttpHandler handler) {
  // Copied before options is moved into the shared state.
  auto tlsIdentity = options.Tls;
  auto impl = std::make_unique<Impl>(std::make_shared<Shared>(std::move(options), std::move(handler)));
  if (tlsIdentity) {
    // TLS material is loaded before binding, so a bad certificate or key fails without opening the
    // port.
    if (auto st = impl->LoadTls(*tlsIdentity); !st) return core::Fail(st.error());
  }
  if (auto st = impl->Listen(); !st) return core::Fail(st.error());
  impl->Accept();
  // The threads start only after the first accept is queued, and they run the io_context until
  // Stop.
  for (std::size_t i = 0; i < kIoThreads; ++i) impl->threads.emplace_back([io = &impl->ioc] { io->run(); });
  return std::unique_ptr<HttpServer>(new HttpServer(std::move(impl)));
}

// Stops the server with a one-second grace period; if Stop already ran, this returns at once.
HttpServer::~HttpServer() { Stop(std::chrono::seconds(1)); }

std::uint16_t HttpServer::Port() const { return impl_->bound.port(); }

std::string HttpServer::Address() const { return EndpointText(impl_->bound); }

void HttpServer::Stop(std::chrono::milliseconds grace) {
  auto& im = *impl_;
  if (im.stopped) return;
  im.stopped = true;
  im.shared->stopping = true;
  // The acceptor and the retry timer are closed on the acceptor's own strand.
  asio::post(im.acceptor.get_executor(), [&im] {
    error_code ignored;
    im.acceptor.close(ignored);
    im.retryTimer.cancel();
  });
  // Idle connections close now; busy ones close after their current answer.
  for (auto& c : im.shared->Live()) c->CloseWhenIdle();
  const auto deadline = std::chrono::steady_clock::now() + grace;
  // Connections still open after the grace period are cut off.
  if (!im.shared->WaitUntilEmpty(deadline))
    for (auto& c : im.shared->Live()) c->CloseNow();
  // Handlers still running finish; their answers meet closed connections and are dropped.
  im.shared->workers.join();
  // Catches connections whose handler answers arrived after the first forced close. It then waits
  // up to two seconds for them to unregister before stopping the io_context and joining its
  // threads.
  for (auto& c : im.shared->Live()) c->CloseNow();
  im.shared->WaitUntilEmpty(std::chrono::steady_clock::now() + kCloseSettleTimeout);
  im.guard.reset();
  im.ioc.stop();
  for (auto& t : im.threads) t.join();
  im.threads.clear();
}

}  // namespace dz::webdav
