/*
 * Runs the server: Start builds the shared state, loads the TLS identity if one is given, binds,
 * queues the first accept and only then starts the I/O threads. Each accepted socket becomes a
 * plain or TLS connection that is registered in Shared before it starts, and the accept is
 * re-armed after each one. The acceptor, its retry timer and the close that Stop posts all run on
 * one strand, so they never overlap. Stop goes through fixed steps: stop accepting, close idle
 * connections, wait out the grace period, force-close the rest, join the handler pool, and finally
 * end the I/O loop and join its threads.
 */
#include "httpserver/http_server.h"

#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "core/fmt.h"
#include "core/unicode.h"
#include "httpserver/server_state.h"

namespace dz::httpserver {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

using detail::Connection;
using detail::Shared;

namespace {

// Both threads run the same io_context; Accept gives each connection its own strand, so the
// handlers of one connection never run at the same time.
constexpr std::size_t kIoThreads = 2;
constexpr auto kAcceptRetryDelay = std::chrono::milliseconds(50);
// Bounds Stop's last wait for force-closed connections to be destroyed and unregistered.
constexpr auto kCloseSettleTimeout = std::chrono::seconds(2);

std::string EndpointText(const tcp::endpoint& ep) {
  const auto addr = ep.address();
  if (addr.is_v6()) return core::Sprintf("[%s]:%d", addr.to_string(), ep.port());
  return core::Sprintf("%s:%d", addr.to_string(), ep.port());
}

// Runs the I/O loop until it stops. A step that throws (an allocation failure while reading a
// large body, say) ends that step and the connection it belonged to; the loop goes on serving
// the others instead of ending the process.
void RunCatching(asio::io_context& io) {
  // run() is started again after each exception; the loop ends only when run() returns normally,
  // which the work guard limits to io.stop() in Stop.
  for (;;) {
    try {
      io.run();
      return;
    } catch (...) {
    }
  }
}

}  // namespace

// A linear scan that returns the first match, so a repeated header yields only its first value.
std::optional<std::string> HttpRequest::Header(std::string_view name) const {
  for (const auto& [n, v] : Headers)
    if (core::EqualFoldAscii(n, name)) return v;
  return std::nullopt;
}

struct HttpServer::Impl {
  // The retry timer takes the acceptor's strand, so the accept handler, the timer's handler and
  // Stop's posted close are serialized.
  explicit Impl(std::shared_ptr<Shared> s)
      : shared(std::move(s)),
        acceptor(asio::make_strand(ioc)),
        retryTimer(acceptor.get_executor()),
        guard(asio::make_work_guard(ioc)) {}

  std::optional<asio::ssl::context> tls;  // declared first: connections left in the queue refer to it
  asio::io_context ioc;
  std::shared_ptr<Shared> shared;
  tcp::acceptor acceptor;
  asio::steady_timer retryTimer;
  // Keeps run() from returning while nothing is queued; Stop resets it before stopping the loop.
  asio::executor_work_guard<asio::io_context::executor_type> guard;
  std::vector<std::thread> threads;
  tcp::endpoint bound;
  // Makes Stop run only once, so the destructor does nothing after an explicit Stop.
  bool stopped = false;

  // Each step runs only if the one before it succeeded, and any failure is reported with the
  // endpoint. With Port 0, bound receives the port the system picked, which Port() then returns.
  core::Status Listen() {
    error_code ec;
    const auto addr = asio::ip::make_address(shared->options.Address, ec);
    if (ec) return core::Fail(core::Errorf("listen: invalid address %q: %s", shared->options.Address, ec.message()));
    const tcp::endpoint ep(addr, shared->options.Port);
    acceptor.open(ep.protocol(), ec);
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(ep, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (!ec) bound = acceptor.local_endpoint(ec);
    if (ec) return core::Fail(core::Errorf("listen tcp %s: %s", EndpointText(ep), ec.message()));
    return {};
  }

  // Allows only TLS 1.2 and newer. The key is loaded only after the chain and the options succeed,
  // and each error names the part that failed.
  core::Status LoadTls(const TlsIdentity& identity) {
    tls.emplace(asio::ssl::context::tls_server);
    error_code ec;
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
      // operation_aborted is what closing the acceptor in Stop produces; returning here leaves no
      // accept queued, so accepting ends.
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
      // The peer may already be gone; its address is then left empty rather than failing the
      // connection.
      const std::string remote = epErr ? std::string() : EndpointText(peer);
      std::shared_ptr<Connection> conn = tls ? detail::MakeTlsConnection(shared, remote, std::move(socket), *tls)
                                             : detail::MakePlainConnection(shared, remote, std::move(socket));
      // Registered before Start so that Stop's Live() can reach it; the Connection destructor
      // removes it again.
      shared->Register(conn);
      conn->Start();
      // Re-armed from inside the handler, so one accept is pending at a time.
      Accept();
    });
  }
};

HttpServer::HttpServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

core::Result<std::unique_ptr<HttpServer>> HttpServer::Start(HttpServerOptions options, HttpHandler handler) {
  // Copied before the options are moved into Shared.
  auto tlsIdentity = options.Tls;
  auto impl = std::make_unique<Impl>(std::make_shared<Shared>(std::move(options), std::move(handler)));
  if (tlsIdentity) {
    if (auto st = impl->LoadTls(*tlsIdentity); !st) return core::Fail(st.error());
  }
  // TLS is checked before binding, so an unusable identity fails without taking the port.
  if (auto st = impl->Listen(); !st) return core::Fail(st.error());
  impl->Accept();
  for (std::size_t i = 0; i < kIoThreads; ++i) impl->threads.emplace_back([io = &impl->ioc] { RunCatching(*io); });
  // The constructor is private, so std::make_unique cannot call it.
  return std::unique_ptr<HttpServer>(new HttpServer(std::move(impl)));
}

HttpServer::~HttpServer() { Stop(std::chrono::seconds(1)); }

std::uint16_t HttpServer::Port() const { return impl_->bound.port(); }

std::string HttpServer::Address() const { return EndpointText(impl_->bound); }

void HttpServer::Stop(std::chrono::milliseconds grace) {
  auto& im = *impl_;
  if (im.stopped) return;
  im.stopped = true;
  im.shared->stopping = true;
  // Posted to the acceptor's strand rather than closed here, since the accept and retry handlers
  // touch the acceptor and the timer on that strand.
  asio::post(im.acceptor.get_executor(), [&im] {
    error_code ignored;
    im.acceptor.close(ignored);
    im.retryTimer.cancel();
  });
  for (auto& c : im.shared->Live()) c->CloseWhenIdle();
  const auto deadline = std::chrono::steady_clock::now() + grace;
  // Waits at most `grace`; connections still open after that are closed at once.
  if (!im.shared->WaitUntilEmpty(deadline))
    for (auto& c : im.shared->Live()) c->CloseNow();
  // Handlers still running finish; their answers meet closed connections and are dropped.
  im.shared->workers.join();
  // Closes whatever is still alive after the handlers returned, e.g. a connection whose answer
  // arrived after the first forced close.
  for (auto& c : im.shared->Live()) c->CloseNow();
  im.shared->WaitUntilEmpty(std::chrono::steady_clock::now() + kCloseSettleTimeout);
  // Dropping the guard and then stopping the loop makes each RunCatching return, so the joins
  // below finish.
  im.guard.reset();
  im.ioc.stop();
  for (auto& t : im.threads) t.join();
  im.threads.clear();
}

}  // namespace dz::httpserver
