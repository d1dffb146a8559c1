#pragma once

// Internal to the HTTP server library: what the server and its connections share. Only the
// library's own sources include this header (it brings in Asio).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/thread_pool.hpp>

#include "httpserver/body_budget.h"
#include "httpserver/http_server.h"

namespace dz::httpserver::detail {

class Connection;

// State shared by the server and its connections; outlives both through shared ownership.
struct Shared {
  // Keeps the options and the handler; starts the handler thread pool.
  Shared(HttpServerOptions opts, HttpHandler h)
      : options(std::move(opts)),
        handler(std::move(h)),
        workers(options.HandlerThreads ? options.HandlerThreads : 1),
        bodies(options.MaxBodyBytesInFlight) {}

  HttpServerOptions options;
  HttpHandler handler;
  boost::asio::thread_pool workers;
  // The memory left for request bodies.
  BodyBudget bodies;
  std::atomic<bool> stopping{false};

  std::mutex mu;
  std::condition_variable changed;
  std::map<const Connection*, std::weak_ptr<Connection>> connections;

  // Adds a live connection.
  void Register(const std::shared_ptr<Connection>& c) {
    std::lock_guard lock(mu);
    connections.emplace(c.get(), c);
  }
  // Removes a connection that is going away and wakes WaitUntilEmpty.
  void Unregister(const Connection* c) {
    {
      std::lock_guard lock(mu);
      connections.erase(c);
    }
    changed.notify_all();
  }
  // The connections still alive.
  std::vector<std::shared_ptr<Connection>> Live() {
    std::lock_guard lock(mu);
    std::vector<std::shared_ptr<Connection>> out;
    for (auto& [_, weak] : connections)
      if (auto c = weak.lock()) out.push_back(std::move(c));
    return out;
  }
  // Waits until no connection is left or the deadline passes; whether none is left.
  bool WaitUntilEmpty(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mu);
    return changed.wait_until(lock, deadline, [&] { return connections.empty(); });
  }
};

// One accepted connection; the stream-specific parts live in the plain and TLS sources.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  // A connection of the server `shared` belongs to.
  explicit Connection(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  // Leaves the server's list of connections.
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

// A plain HTTP connection on an accepted socket; `remote` is the peer as "host:port".
std::shared_ptr<Connection> MakePlainConnection(std::shared_ptr<Shared> shared, std::string remote,
                                                boost::asio::ip::tcp::socket socket);

// An HTTPS connection on an accepted socket, using the server's TLS context.
std::shared_ptr<Connection> MakeTlsConnection(std::shared_ptr<Shared> shared, std::string remote,
                                              boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls);

}  // namespace dz::httpserver::detail
