#include "httpserver/http_server.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "platform/self_signed.h"

namespace dz::httpserver {
namespace {

using namespace std::chrono_literals;

// A raw TCP connection to the server under test, so tests see the exact bytes on the wire.
class RawConnection {
 public:
  explicit RawConnection(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{10, 0};  // safety bound only: a broken server must not hang the test run
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawConnection() { ::close(fd_); }

  bool Connected() const { return connected_; }
  void Send(std::string_view bytes) {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  }
  // Sends without checking: false once the peer has closed the connection.
  bool TrySend(std::string_view bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
  }
  // Reads until the peer closes (or the safety bound runs out).
  std::string ReadAll() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd_, buf, sizeof buf, 0)) > 0) out.append(buf, n);
    closedByPeer_ = n == 0 || (n < 0 && errno == ECONNRESET);
    return out;
  }
  // Whether the last ReadAll ended because the server closed the connection, not at the safety
  // bound.
  bool ClosedByPeer() const { return closedByPeer_; }
  // Reads until `marker` has arrived, returning everything read so far.
  std::string ReadUntil(std::string_view marker) {
    std::string out;
    char c;
    while (out.find(marker) == std::string::npos && ::recv(fd_, &c, 1, 0) == 1) out.push_back(c);
    return out;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closedByPeer_ = false;
};

std::unique_ptr<HttpServer> StartServer(HttpHandler handler, HttpServerOptions options = {}) {
  auto server = HttpServer::Start(std::move(options), std::move(handler));
  EXPECT_TRUE(server.has_value()) << (server ? "" : server.error().Text());
  return server ? std::move(*server) : nullptr;
}

HttpResponse Text(int status, std::string body) {
  return HttpResponse{status, {{"Content-Type", "text/plain"}}, std::move(body), false};
}

TEST(HttpServer, BindsLoopbackOnAFreePortAndReportsIt) {
  auto server = StartServer([](const HttpRequest&) { return Text(200, "ok"); });
  ASSERT_TRUE(server);
  EXPECT_NE(server->Port(), 0);
  EXPECT_EQ(server->Address(), "127.0.0.1:" + std::to_string(server->Port()));
}

TEST(HttpServer, HandsTheWholeRequestToTheHandler) {
  // The handler runs on a worker thread: what it saw comes back through a promise.
  std::promise<HttpRequest> seenPromise;
  auto seenFuture = seenPromise.get_future();
  auto server = StartServer([&](const HttpRequest& r) {
    seenPromise.set_value(r);
    return Text(201, "made");
  });
  RawConnection c(server->Port());
  c.Send(
      "PROPFIND /a%20b?x=1 HTTP/1.1\r\nHost: h\r\nX-Thing: one\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
  const std::string reply = c.ReadAll();
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 201 Created\r\n")) << reply;
  EXPECT_TRUE(reply.ends_with("\r\n\r\nmade")) << reply;
  ASSERT_EQ(seenFuture.wait_for(10s), std::future_status::ready);
  const HttpRequest seen = seenFuture.get();
  EXPECT_EQ(seen.Method, "PROPFIND");
  EXPECT_EQ(seen.Target, "/a%20b?x=1");
  EXPECT_EQ(seen.Body, "hello");
  EXPECT_EQ(seen.Header("x-thing"), "one");
  EXPECT_FALSE(seen.Header("X-Missing").has_value());
  EXPECT_TRUE(seen.RemoteAddress.starts_with("127.0.0.1:")) << seen.RemoteAddress;
}

TEST(HttpServer, ServesSeveralRequestsOnOneConnection) {
  std::atomic<int> count = 0;
  auto server = StartServer([&](const HttpRequest&) { return Text(200, std::to_string(++count)); });
  RawConnection c(server->Port());
  c.Send("GET / HTTP/1.1\r\nHost: h\r\n\r\n");
  EXPECT_TRUE(c.ReadUntil("\r\n\r\n1").ends_with("1"));
  c.Send("GET / HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(c.ReadAll().ends_with("\r\n\r\n2"));
}

TEST(HttpServer, TellsAnHttp10ClientThatItsConnectionStaysOpen) {
  std::atomic<int> count = 0;
  auto server = StartServer([&](const HttpRequest&) { return Text(200, std::to_string(++count)); });
  RawConnection c(server->Port());
  c.Send("GET / HTTP/1.0\r\nHost: h\r\nConnection: keep-alive\r\n\r\n");
  const std::string first = c.ReadUntil("\r\n\r\n1");
  EXPECT_NE(first.find("\r\nConnection: keep-alive\r\n"), std::string::npos) << first;
  // The same connection serves the next request; without keep-alive it is closed after the answer.
  c.Send("GET / HTTP/1.0\r\nHost: h\r\n\r\n");
  const std::string second = c.ReadAll();
  EXPECT_TRUE(second.ends_with("\r\n\r\n2")) << second;
  EXPECT_EQ(second.find("keep-alive"), std::string::npos) << second;
}

TEST(HttpServer, AnswersAnOverlongHeaderWith431) {
  std::atomic<bool> called = false;
  auto server = StartServer([&](const HttpRequest&) {
    called = true;
    return Text(200, "ok");
  });
  RawConnection c(server->Port());
  c.Send("GET / HTTP/1.1\r\nHost: h\r\nX-Big: " + std::string(70 * 1024, 'a') + "\r\n\r\n");
  const std::string reply = c.ReadAll();
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 431 ")) << reply.substr(0, 200);
  EXPECT_NE(reply.find("\r\nConnection: close\r\n"), std::string::npos) << reply;
  EXPECT_FALSE(called);
}

TEST(HttpServer, RunsHandlersConcurrently) {
  std::mutex mu;
  std::condition_variable cv;
  int inside = 0;
  auto server = StartServer([&](const HttpRequest&) {
    std::unique_lock lock(mu);
    ++inside;
    cv.notify_all();
    // Each request waits for the other: this only completes when both run at the same time.
    const bool ok = cv.wait_for(lock, 10s, [&] { return inside == 2; });
    return Text(200, ok ? "together" : "alone");
  });
  auto ask = [&] {
    RawConnection c(server->Port());
    c.Send("GET / HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
    return c.ReadAll();
  };
  auto first = std::async(std::launch::async, ask);
  auto second = std::async(std::launch::async, ask);
  EXPECT_TRUE(first.get().ends_with("together"));
  EXPECT_TRUE(second.get().ends_with("together"));
}

TEST(HttpServer, ClosesAConnectionWhoseHeaderDoesNotArriveInTime) {
  std::atomic<bool> called = false;
  HttpServerOptions options;
  options.HeaderReadTimeout = 200ms;
  auto server = StartServer(
      [&](const HttpRequest&) {
        called = true;
        return Text(200, "");
      },
      options);
  RawConnection c(server->Port());
  c.Send("GET / HTTP/1.1\r\nHost: h\r\n");  // the header never ends
  EXPECT_EQ(c.ReadAll(), "");
  EXPECT_FALSE(called);
}

TEST(HttpServer, RefusesBodiesOverTheLimit) {
  HttpServerOptions options;
  options.MaxBodyBytes = 10;
  std::atomic<bool> called = false;
  auto server = StartServer(
      [&](const HttpRequest&) {
        called = true;
        return Text(200, "");
      },
      options);
  {
    RawConnection c(server->Port());
    c.Send("PUT /f HTTP/1.1\r\nHost: h\r\nContent-Length: 11\r\n\r\n01234567890");
    const std::string reply = c.ReadAll();
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 413 ")) << reply;
  }
  {
    RawConnection c(server->Port());
    c.Send("PUT /f HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n012345\r\n6\r\n012345\r\n0\r\n\r\n");
    const std::string reply = c.ReadAll();
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 413 ")) << reply;
  }
  EXPECT_FALSE(called);
}

TEST(HttpServer, RefusesLargeBodiesOfOtherMethodsThanPutBeforeReadingThem) {
  HttpServerOptions options;
  options.MaxBodyBytes = 100;
  options.MaxOtherBodyBytes = 10;
  std::atomic<int> calls = 0;
  auto server = StartServer(
      [&](const HttpRequest&) {
        ++calls;
        return Text(200, "taken");
      },
      options);
  struct Case {
    std::string request;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"PROPFIND / HTTP/1.1\r\nHost: h\r\nContent-Length: 11\r\n\r\n01234567890", "413"},
      {"PROPPATCH / HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 11\r\n\r\n", "413"},
      {"LOCK / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n012345\r\n6\r\n012345\r\n0\r\n\r\n",
       "413"},
      {"PROPFIND / HTTP/1.1\r\nHost: h\r\nConnection: close\r\nContent-Length: 10\r\n\r\n0123456789", "200"},
      {"PUT /f HTTP/1.1\r\nHost: h\r\nConnection: close\r\nContent-Length: 11\r\n\r\n01234567890", "200"},
  };
  for (const auto& c : cases) {
    RawConnection conn(server->Port());
    conn.Send(c.request);
    const std::string reply = conn.ReadAll();
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 " + c.status + " ")) << c.request << "\n" << reply;
  }
  EXPECT_EQ(calls, 2);
}

TEST(HttpServer, AnswersARequestWithoutExactlyOneHostWith400BeforeItsBody) {
  std::atomic<int> checks = 0;
  std::atomic<int> calls = 0;
  HttpServerOptions options;
  options.CheckHeader = [&](const HttpRequest&) -> std::optional<HttpResponse> {
    ++checks;
    return std::nullopt;
  };
  auto server = StartServer(
      [&](const HttpRequest&) {
        ++calls;
        return Text(200, "taken");
      },
      options);
  struct Case {
    std::string request;
    std::string answer;  // the status line's start, and the body when refused
  };
  const std::vector<Case> cases = {
      {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 400 |missing Host header"},
      // The body is never sent: the answer comes without it.
      {"PUT /f HTTP/1.1\r\nContent-Length: 5\r\n\r\n", "HTTP/1.1 400 |missing Host header"},
      {"GET / HTTP/1.1\r\nHost: localhost\r\nHost: attacker.example\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 400 |more than one Host header"},
      {"GET / HTTP/1.1\r\nHost: h\r\nhost: h\r\nConnection: close\r\n\r\n", "HTTP/1.1 400 |more than one Host header"},
      {"GET / HTTP/1.0\r\nHost: a\r\nHost: b\r\n\r\n", "HTTP/1.1 400 |more than one Host header"},
      // HTTP/1.0 has no Host header; an empty one names no host but is there.
      {"GET / HTTP/1.0\r\n\r\n", "HTTP/1.1 200 |taken"},
      {"GET / HTTP/1.1\r\nHost:\r\nConnection: close\r\n\r\n", "HTTP/1.1 200 |taken"},
  };
  int taken = 0;
  for (const auto& c : cases) {
    const std::size_t bar = c.answer.find('|');
    RawConnection conn(server->Port());
    conn.Send(c.request);
    const std::string reply = conn.ReadAll();
    EXPECT_TRUE(reply.starts_with(c.answer.substr(0, bar))) << c.request << "\n" << reply;
    EXPECT_TRUE(reply.ends_with("\r\n\r\n" + c.answer.substr(bar + 1))) << c.request << "\n" << reply;
    EXPECT_TRUE(conn.ClosedByPeer()) << c.request;
    if (reply.starts_with("HTTP/1.1 200 ")) ++taken;
  }
  // A request refused for its Host headers goes no further, not even to the header check.
  EXPECT_EQ(calls, taken);
  EXPECT_EQ(checks, taken);
}

TEST(HttpServer, TheHeaderCheckRefusesBeforeTheBodyIsRead) {
  std::atomic<int> calls = 0;
  std::mutex mu;
  std::vector<HttpRequest> checked;
  HttpServerOptions options;
  options.MaxBodyBytes = 100;
  options.CheckHeader = [&](const HttpRequest& r) -> std::optional<HttpResponse> {
    std::lock_guard lock(mu);
    checked.push_back(r);
    if (!r.Header("Authorization")) return HttpResponse{401, {{"WWW-Authenticate", "Basic"}}, "who?", false};
    return std::nullopt;
  };
  auto server = StartServer(
      [&](const HttpRequest& r) {
        ++calls;
        return Text(200, "got " + r.Body);
      },
      options);
  struct Case {
    std::string name;
    std::string request;
    std::string status;
  };
  // Each body is sent only in part (or not at all): an answer that comes proves it was not waited for.
  const std::vector<Case> cases = {
      {"declared length", "PUT /f HTTP/1.1\r\nHost: h\r\nContent-Length: 50\r\n\r\n0123456789", "401"},
      {"chunked", "PUT /f HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n32\r\n0123", "401"},
      {"the refusal comes before the size limit", "PUT /f HTTP/1.1\r\nHost: h\r\nContent-Length: 500\r\n\r\n", "401"},
      {"no 100-continue for a refused body",
       "PUT /f HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 50\r\n\r\n", "401"},
      {"a passed body over the limit", "PUT /f HTTP/1.1\r\nHost: h\r\nAuthorization: x\r\nContent-Length: 500\r\n\r\n",
       "413"},
  };
  for (const auto& c : cases) {
    RawConnection conn(server->Port());
    conn.Send(c.request);
    const std::string reply = conn.ReadAll();
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 " + c.status + " ")) << c.name << "\n" << reply;
    EXPECT_NE(reply.find("\r\nConnection: close\r\n"), std::string::npos) << c.name << "\n" << reply;
    EXPECT_TRUE(conn.ClosedByPeer()) << c.name;
  }
  EXPECT_EQ(calls, 0);
  {
    std::lock_guard lock(mu);
    ASSERT_EQ(checked.size(), cases.size());
    EXPECT_EQ(checked[0].Method, "PUT");
    EXPECT_EQ(checked[0].Target, "/f");
    EXPECT_EQ(checked[0].Header("content-length"), "50");
    EXPECT_EQ(checked[0].Body, "");
    EXPECT_TRUE(checked[0].RemoteAddress.starts_with("127.0.0.1:")) << checked[0].RemoteAddress;
  }

  // A refused request without a body leaves the connection open for the next one, which passes.
  RawConnection conn(server->Port());
  conn.Send("PROPFIND / HTTP/1.1\r\nHost: h\r\n\r\n");
  const std::string refused = conn.ReadUntil("who?");
  EXPECT_TRUE(refused.starts_with("HTTP/1.1 401 ")) << refused;
  EXPECT_NE(refused.find("\r\nWWW-Authenticate: Basic\r\n"), std::string::npos) << refused;
  conn.Send("PUT /f HTTP/1.1\r\nHost: h\r\nAuthorization: x\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc");
  EXPECT_TRUE(conn.ReadAll().ends_with("\r\n\r\ngot abc"));
  EXPECT_EQ(calls, 1);
}

TEST(HttpServer, EndsAConnectionWhoseBodyStopsOrCrawls) {
  HttpServerOptions options;
  // Every second must bring 100 bytes of the body.
  options.BodyStallTimeout = 1s;
  options.MinBodyBytesPerSecond = 100;
  std::atomic<int> calls = 0;
  auto server = StartServer(
      [&](const HttpRequest& r) {
        ++calls;
        return Text(200, std::to_string(r.Body.size()));
      },
      options);
  struct Case {
    std::string name;
    std::string header;
    // Sent once after the header, then the piece below every pause.
    std::string start;
    std::string piece;
    std::chrono::milliseconds pause;
    int pieces;
    // The answer's body; empty when the connection is to end without one.
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"stops", "PUT /f HTTP/1.1\r\nHost: h\r\nContent-Length: 1000\r\n\r\n", "0123456789", "", 0ms, 0, ""},
      {"chunked, stops", "PUT /f HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n", "64\r\n0123", "", 0ms, 0,
       ""},
      // 50 bytes a second: progress, but too slow.
      {"crawls", "PUT /f HTTP/1.1\r\nHost: h\r\nContent-Length: 100000\r\n\r\n", "", "x", 20ms, 300, ""},
      // 50 bytes of the body a second, each in a chunk with 3 KiB of extensions: the framing
      // arrives fast enough, but only the body counts.
      {"chunk framing", "PUT /f HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n", "",
       "1;pad=" + std::string(3000, 'p') + "\r\nx\r\n", 20ms, 300, ""},
      // 1000 bytes a second for two seconds: longer than one span, fast enough in each.
      {"steady", "PUT /f HTTP/1.1\r\nHost: h\r\nContent-Length: 2000\r\nConnection: close\r\n\r\n", "",
       std::string(100, 'x'), 100ms, 20, "2000"},
  };
  for (const auto& c : cases) {
    RawConnection conn(server->Port());
    conn.Send(c.header + c.start);
    int sent = 0;
    for (; sent < c.pieces; ++sent) {
      std::this_thread::sleep_for(c.pause);
      if (!conn.TrySend(c.piece)) break;
    }
    const std::string reply = conn.ReadAll();
    EXPECT_TRUE(conn.ClosedByPeer()) << c.name;
    if (c.answer.empty()) {
      EXPECT_EQ(reply, "") << c.name;
      EXPECT_LT(sent, std::max(c.pieces, 1)) << c.name << ": the server waited for the whole body";
    } else {
      EXPECT_TRUE(reply.ends_with("\r\n\r\n" + c.answer)) << c.name << "\n" << reply;
    }
  }
  EXPECT_EQ(calls, 1);
}

TEST(HttpServer, BodiesInFlightShareABudget) {
  HttpServerOptions options;
  options.MaxBodyBytes = 1000;
  options.MaxBodyBytesInFlight = 100;
  options.BodyStallTimeout = 500ms;
  std::promise<void> entered;
  std::promise<void> release;
  auto released = release.get_future().share();
  auto server = StartServer(
      [&](const HttpRequest& r) {
        if (r.Target == "/hold") {
          entered.set_value();
          released.wait();
        }
        return Text(200, "taken " + std::to_string(r.Body.size()));
      },
      options);
  const auto ask = [&](const std::string& request) {
    RawConnection conn(server->Port());
    conn.Send(request);
    return conn.ReadAll();
  };
  const auto put = [](std::string_view target, std::size_t length, std::size_t sent) {
    return "PUT " + std::string(target) +
           " HTTP/1.1\r\nHost: h\r\nConnection: close\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n" +
           std::string(sent, 'x');
  };
  // A body that is being handled holds its share until its handler returns.
  RawConnection held(server->Port());
  held.Send(put("/hold", 60, 60));
  ASSERT_EQ(entered.get_future().wait_for(10s), std::future_status::ready);

  struct Case {
    std::string request;
    std::string answer;
  };
  const std::vector<Case> whileHeld = {
      // 60 + 50 do not fit: refused before the body is sent.
      {put("/b", 50, 0), "HTTP/1.1 503 "},
      {"GET /c HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n", "HTTP/1.1 200 "},
      {put("/d", 40, 40), "HTTP/1.1 200 "},
      // A body of undeclared length is refused when it outgrows the room left.
      {"PUT /e HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n32\r\n" + std::string(50, 'x') + "\r\n",
       "HTTP/1.1 503 "},
      {"PUT /e HTTP/1.1\r\nHost: h\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n14\r\n" +
           std::string(20, 'x') + "\r\n0\r\n\r\n",
       "HTTP/1.1 200 "},
      // A body that stalls gives its share back before its connection ends: the next body fits as
      // soon as the client sees the end.
      {put("/g", 40, 10), ""},
      {put("/d", 40, 40), "HTTP/1.1 200 "},
  };
  for (const auto& c : whileHeld) {
    const std::string reply = ask(c.request);
    EXPECT_TRUE(c.answer.empty() ? reply.empty() : reply.starts_with(c.answer)) << c.request << "\n" << reply;
  }
  release.set_value();
  EXPECT_TRUE(held.ReadAll().ends_with("taken 60"));
  // Every share came back: a body of the whole budget fits.
  EXPECT_TRUE(ask(put("/f", 100, 100)).ends_with("taken 100"));
}

TEST(HttpServer, RefusesAChunkLineOverFourKiBWith400) {
  auto server = StartServer([](const HttpRequest& r) { return Text(200, "got " + std::to_string(r.Body.size())); });
  const std::string over(5000, 'p');
  struct Case {
    std::string name;
    // Whether the body waits for "100 Continue", so that none of it arrives with the header.
    bool waits;
    std::string body;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"extensions, with the header", false, "1;pad=" + over + "\r\nx\r\n0\r\n\r\n", "400"},
      {"extensions", true, "1;pad=" + over + "\r\nx\r\n0\r\n\r\n", "400"},
      {"extensions of a later chunk", true, "1\r\nx\r\n1;pad=" + over + "\r\nx\r\n0\r\n\r\n", "400"},
      {"a size with leading zeros", true, std::string(5000, '0') + "1\r\nx\r\n0\r\n\r\n", "400"},
      {"a trailer", true, "1\r\nx\r\n0\r\nX-Pad: " + over + "\r\n\r\n", "400"},
      // Chunks larger than the room for a line arrive whole.
      {"lines within the limit", true,
       "1;pad=" + std::string(4000, 'p') + "\r\nx\r\n8000\r\n" + std::string(0x8000, 'y') + "\r\n0\r\n\r\n", "200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection conn(server->Port());
    std::string header = "PUT /f HTTP/1.1\r\nHost: h\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n";
    if (c.waits) {
      conn.Send(header + "Expect: 100-continue\r\n\r\n");
      ASSERT_TRUE(conn.ReadUntil("\r\n\r\n").starts_with("HTTP/1.1 100 "));
      conn.Send(c.body);
    } else {
      conn.Send(header + "\r\n" + c.body);
    }
    const std::string reply = conn.ReadAll();
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 " + c.answer + " ")) << reply.substr(0, 200);
    if (c.answer == "400") {
      EXPECT_TRUE(reply.ends_with("\r\n\r\nchunk line too long")) << reply.substr(0, 200);
    } else {
      EXPECT_TRUE(reply.ends_with("\r\n\r\ngot 32769")) << reply.substr(0, 200);
    }
  }
}

TEST(HttpServer, AnswersExpectContinueBeforeReadingTheBody) {
  std::promise<std::string> body;
  auto bodyFuture = body.get_future();
  auto server = StartServer([&](const HttpRequest& r) {
    body.set_value(r.Body);
    return Text(200, "got");
  });
  RawConnection c(server->Port());
  c.Send("PUT /f HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 3\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(c.ReadUntil("\r\n\r\n").starts_with("HTTP/1.1 100 Continue"));
  c.Send("abc");
  EXPECT_TRUE(c.ReadAll().ends_with("got"));
  ASSERT_EQ(bodyFuture.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(bodyFuture.get(), "abc");
}

TEST(HttpServer, HeadGetsTheLengthButNoBody) {
  auto server = StartServer([](const HttpRequest&) { return Text(200, "twelve bytes"); });
  RawConnection c(server->Port());
  c.Send("HEAD / HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
  const std::string reply = c.ReadAll();
  EXPECT_NE(reply.find("Content-Length: 12\r\n"), std::string::npos) << reply;
  EXPECT_TRUE(reply.ends_with("\r\n\r\n")) << reply;
}

TEST(HttpServer, NoContentCarriesNoLength) {
  auto server = StartServer([](const HttpRequest&) { return Text(204, "ignored"); });
  RawConnection c(server->Port());
  c.Send("DELETE /x HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
  const std::string reply = c.ReadAll();
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 204 No Content\r\n")) << reply;
  EXPECT_EQ(reply.find("Content-Length"), std::string::npos) << reply;
  EXPECT_TRUE(reply.ends_with("\r\n\r\n")) << reply;
}

TEST(HttpServer, KeepsLineBreaksOutOfHeaderValues) {
  auto server = StartServer([](const HttpRequest&) {
    return HttpResponse{200, {{"X-Note", "a\r\nSet-Cookie: evil"}, {"Bad Name", "x"}}, "", false};
  });
  RawConnection c(server->Port());
  c.Send("GET / HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
  const std::string reply = c.ReadAll();
  EXPECT_NE(reply.find("X-Note: aSet-Cookie: evil\r\n"), std::string::npos) << reply;
  EXPECT_EQ(reply.find("\r\nSet-Cookie"), std::string::npos) << reply;
  EXPECT_EQ(reply.find("Bad Name"), std::string::npos) << reply;
}

TEST(HttpServer, StatusesWithoutAStandardReasonStillGoOut) {
  struct Case {
    int status;
    std::string_view line;
  };
  const Case cases[] = {{477, "HTTP/1.1 477 Unknown\r\n"}, {42, "HTTP/1.1 500 Internal Server Error\r\n"}};
  for (const auto& tc : cases) {
    auto server = StartServer([&](const HttpRequest&) { return Text(tc.status, ""); });
    RawConnection c(server->Port());
    c.Send("GET / HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
    const std::string reply = c.ReadAll();
    EXPECT_TRUE(reply.starts_with(tc.line)) << reply;
  }
}

TEST(HttpServer, AHandlerThatThrowsYields500AndTheServerGoesOn) {
  // An allocation failure while answering one request must not end the process.
  const std::function<void()> throwers[] = {[] { throw std::runtime_error("boom"); }, [] { throw std::bad_alloc(); }};
  for (const auto& thrower : throwers) {
    std::atomic<int> calls{0};
    auto server = StartServer([&](const HttpRequest&) -> HttpResponse {
      if (calls++ == 0) thrower();
      return Text(200, "ok");
    });
    for (const char* expected : {"HTTP/1.1 500 ", "HTTP/1.1 200 "}) {
      RawConnection c(server->Port());
      c.Send("GET / HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
      EXPECT_TRUE(c.ReadAll().starts_with(expected)) << expected;
    }
  }
}

TEST(HttpServer, DropConnectionSendsNothing) {
  auto server = StartServer([](const HttpRequest&) {
    HttpResponse r;
    r.DropConnection = true;
    return r;
  });
  RawConnection c(server->Port());
  c.Send("GET / HTTP/1.1\r\nHost: h\r\n\r\n");
  EXPECT_EQ(c.ReadAll(), "");
}

TEST(HttpServer, ASecondServerOnTheSamePortFails) {
  auto first = StartServer([](const HttpRequest&) { return Text(200, ""); });
  HttpServerOptions options;
  options.Port = first->Port();
  auto second = HttpServer::Start(options, [](const HttpRequest&) { return Text(200, ""); });
  ASSERT_FALSE(second.has_value());
  EXPECT_TRUE(second.error().Text().starts_with("listen tcp 127.0.0.1:")) << second.error().Text();
}

TEST(HttpServer, RefusesAnAddressThatIsNotOne) {
  HttpServerOptions options;
  options.Address = "not-an-address";
  auto server = HttpServer::Start(options, [](const HttpRequest&) { return Text(200, ""); });
  ASSERT_FALSE(server.has_value());
  EXPECT_TRUE(server.error().Text().starts_with("listen: invalid address \"not-an-address\"")) << server.error().Text();
}

TEST(HttpServer, StopLetsARunningRequestFinishAndClosesIdleConnections) {
  std::promise<void> entered;
  std::promise<void> release;
  auto releaseFuture = release.get_future().share();
  auto server = StartServer([&](const HttpRequest& r) {
    if (r.Target == "/slow") {
      entered.set_value();
      releaseFuture.wait();
    }
    return Text(200, "done");
  });
  const auto port = server->Port();

  RawConnection idle(port);
  idle.Send("GET /fast HTTP/1.1\r\nHost: h\r\n\r\n");
  EXPECT_TRUE(idle.ReadUntil("done").ends_with("done"));  // now waits for its next request

  RawConnection busy(port);
  busy.Send("GET /slow HTTP/1.1\r\nHost: h\r\n\r\n");
  entered.get_future().wait();

  std::thread stopper([&] { server->Stop(10s); });
  EXPECT_EQ(idle.ReadAll(), "");  // the idle connection is closed at once
  release.set_value();
  const std::string answer = busy.ReadAll();
  stopper.join();
  EXPECT_TRUE(answer.ends_with("done")) << answer;
  EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
  EXPECT_FALSE(RawConnection(port).Connected());
}

TEST(HttpServer, ServesHttpsWithTheGivenIdentity) {
  const auto identity = platform::MakeSelfSignedIdentity("localhost");
  HttpServerOptions options;
  options.Tls = TlsIdentity{identity.CertificatePem, identity.PrivateKeyPem};
  auto server = StartServer([](const HttpRequest&) { return Text(200, "secret"); }, options);
  ASSERT_TRUE(server);

  CURL* h = curl_easy_init();
  std::string body;
  const std::string url = "https://localhost:" + std::to_string(server->Port()) + "/";
  curl_blob ca{const_cast<char*>(identity.CertificatePem.data()), identity.CertificatePem.size(), CURL_BLOB_COPY};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &ca);
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  const std::string pin = "localhost:" + std::to_string(server->Port()) + ":127.0.0.1";
  curl_slist* resolve = curl_slist_append(nullptr, pin.c_str());
  curl_easy_setopt(h, CURLOPT_RESOLVE, resolve);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(
      h, CURLOPT_WRITEFUNCTION, +[](char* p, size_t s, size_t n, void* u) {
        static_cast<std::string*>(u)->append(p, s * n);
        return s * n;
      });
  const CURLcode rc = curl_easy_perform(h);
  curl_easy_cleanup(h);
  curl_slist_free_all(resolve);
  EXPECT_EQ(rc, CURLE_OK) << curl_easy_strerror(rc);
  EXPECT_EQ(body, "secret");
}

TEST(HttpServer, RefusesAnUnusableIdentity) {
  HttpServerOptions options;
  options.Tls = TlsIdentity{"not a certificate", "not a key"};
  auto server = HttpServer::Start(options, [](const HttpRequest&) { return Text(200, ""); });
  ASSERT_FALSE(server.has_value());
  EXPECT_TRUE(server.error().Text().starts_with("tls: certificate: ")) << server.error().Text();
}

}  // namespace
}  // namespace dz::httpserver
