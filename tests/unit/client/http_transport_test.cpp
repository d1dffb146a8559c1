/*
 * Exercises the client's Transfer and CanonicalHeaderKey against two kinds of peer. ScriptedPeer
 * is a one-shot loopback socket that answers with fixed bytes, so tests can produce truncated,
 * oversized or interim replies. A real httpserver::HttpServer is used where an upload or TLS is
 * needed. Each test builds a request through Get and then adjusts fields such as Sink, Source or
 * MaxBodyBytes. Failures are checked by their TransferFailure stage (Build, Transport or BodyRead)
 * and by their text, which begins with the method and the quoted URL.
 */
#include "client/http_transport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "httpserver/http_server.h"
#include "platform/self_signed.h"

namespace dz::client {
namespace {

using namespace std::chrono_literals;
using Stage = TransferFailure::Stage;

// Accepts one connection on 127.0.0.1, reads the request head and answers with fixed bytes,
// then closes: lets tests send replies no well-behaved server would.
class ScriptedPeer {
 public:
  explicit ScriptedPeer(std::string reply) : reply_(std::move(reply)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 1);
    // The value-initialised addr leaves sin_port zero, so the kernel picks a free port;
    // getsockname reads back which one it chose.
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The serving thread starts only once the listener is bound and listening, so a client that
    // connects as soon as the constructor returns is queued in the backlog of one rather than
    // refused.
    thread_ = std::thread([this] { Serve(); });
  }
  // Join comes before closing the listener because the thread sits in accept until a client
  // connects; every test that makes a ScriptedPeer therefore connects to it once, or this join
  // waits for good.
  ~ScriptedPeer() {
    thread_.join();
    ::close(listener_);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  // Reads the request one byte at a time so it stops exactly at the blank line ending the head,
  // leaving any request body unread. The whole reply is then sent and the connection closed, which
  // is how a short Content-Length turns into a cut-off body for the client. MSG_NOSIGNAL keeps a
  // client that already hung up from raising SIGPIPE in the test process.
  void Serve() {
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    std::string head;
    char c;
    while (head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1) head.push_back(c);
    ::send(fd, reply_.data(), reply_.size(), MSG_NOSIGNAL);
    ::close(fd);
  }

  std::string reply_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// Five seconds bounds every test whose peer never answers; tests needing POST, a sink, a source or
// a cap change the returned request.
OutgoingRequest Get(std::string url) {
  OutgoingRequest r;
  r.Method = "GET";
  r.Url = std::move(url);
  r.Timeout = 5s;
  return r;
}

// Expected results: the first letter and each letter after a hyphen are upper-cased and the rest
// lower-cased, so camelCase loses its inner capitals ("deviceId" becomes "Deviceid"). A name with
// a space comes back unchanged, and an empty name stays empty.
TEST(CanonicalHeaderKey, CapitalisesEachWord) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"deviceId", "Deviceid"},
      {"deviceDisplayName", "Devicedisplayname"},
      {"accept-language", "Accept-Language"},
      {"CONTENT-TYPE", "Content-Type"},
      {"x--y", "X--Y"},
      {"bad name", "bad name"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(CanonicalHeaderKey(in), want) << in;
}

TEST(Transfer, ReadsStatusLineHeadersAndBody) {
  // The header is sent twice in different cases; the reply groups both values under the canonical
  // key X-One in arrival order, and StatusText keeps the code together with the reason phrase.
  ScriptedPeer peer("HTTP/1.1 418 I'm a teapot\r\nX-One: a\r\nx-one: b\r\nContent-Length: 5\r\n\r\nshort");
  auto reply = Transfer(Get(peer.Url()));
  ASSERT_TRUE(reply.has_value()) << reply.error().Text;
  EXPECT_EQ(reply->Status, 418);
  EXPECT_EQ(reply->StatusText, "418 I'm a teapot");
  EXPECT_EQ(reply->Headers.at("X-One"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(reply->Body, "short");
}

TEST(Transfer, ABodyCutShortIsABodyReadFailure) {
  // Content-Length promises 100 bytes but the peer closes after 9, so the failure comes at
  // BodyRead, and the text names the stage before the underlying error.
  ScriptedPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this");
  auto reply = Transfer(Get(peer.Url()));
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().FailedAt, Stage::BodyRead);
  EXPECT_TRUE(reply.error().Text.starts_with("GET \"" + peer.Url() + "\": reading the body: ")) << reply.error().Text;
}

TEST(Transfer, ABodyOverTheCapIsABodyReadFailure) {
  ScriptedPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n01234567890123456789");
  OutgoingRequest req = Get(peer.Url());
  // A 10-byte cap against a 20-byte body: the failure text states the cap, not the length that
  // arrived.
  req.MaxBodyBytes = 10;
  auto reply = Transfer(req);
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().FailedAt, Stage::BodyRead);
  EXPECT_EQ(reply.error().Text, "GET \"" + peer.Url() + "\": response body larger than 10 bytes");
}

// A sink that keeps what it is given and refuses a piece once it holds `refuseAfter` bytes.
class KeepingSink : public BodySink {
 public:
  explicit KeepingSink(std::size_t refuseAfter = SIZE_MAX) : refuseAfter_(refuseAfter) {}
  void Announced(std::size_t bytes) override { announced = bytes; }
  // Refusal is checked before appending, so with refuseAfter 1 the first piece is kept whole and
  // the next one refused; kept can exceed refuseAfter by up to one piece.
  core::Status Take(std::string_view piece) override {
    if (kept.size() >= refuseAfter_) return core::Fail(core::NewError("refused"));
    kept += piece;
    return {};
  }
  std::optional<std::size_t> announced;
  std::string kept;

 private:
  std::size_t refuseAfter_;
};

// With a Sink and a 200 status the body goes only to the sink and Reply::Body stays empty; the
// sink is told the Content-Length through Announced.
TEST(Transfer, TheBodyOfAnOkReplyGoesToTheSink) {
  const std::string body(300000, 'x');
  ScriptedPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n\r\n" + body);
  KeepingSink sink;
  OutgoingRequest req = Get(peer.Url());
  req.Sink = &sink;
  auto reply = Transfer(req);
  ASSERT_TRUE(reply.has_value()) << reply.error().Text;
  EXPECT_EQ(reply->Status, 200);
  EXPECT_TRUE(reply->Body.empty());
  EXPECT_EQ(sink.kept, body);
  EXPECT_EQ(sink.announced, 300000u);
}

// A 500 reply with a sink waiting does not feed the sink: Body keeps only the first
// kKeptFailureBodyBytes bytes, and the 5000 extra bytes are dropped without failing the transfer.
TEST(Transfer, AFailuresBodyIsKeptOnlyInPartWhenASinkWaits) {
  const std::string body(kKeptFailureBodyBytes + 5000, 'e');
  ScriptedPeer peer("HTTP/1.1 500 Oops\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  KeepingSink sink;
  OutgoingRequest req = Get(peer.Url());
  req.Sink = &sink;
  auto reply = Transfer(req);
  ASSERT_TRUE(reply.has_value()) << reply.error().Text;
  EXPECT_EQ(reply->Status, 500);
  EXPECT_EQ(reply->Body, body.substr(0, kKeptFailureBodyBytes));
  EXPECT_TRUE(sink.kept.empty());
}

TEST(Transfer, ASinkThatRefusesStopsTheTransfer) {
  ScriptedPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n\r\n" + std::string(300000, 'x'));
  // KeepingSink(1) takes one piece and refuses the next, so Transfer stops at BodyRead; EXPECT_LT
  // only confirms the sink got less than the whole body.
  KeepingSink sink(1);
  OutgoingRequest req = Get(peer.Url());
  req.Sink = &sink;
  auto reply = Transfer(req);
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().FailedAt, Stage::BodyRead);
  EXPECT_EQ(reply.error().Text, "GET \"" + peer.Url() + "\": the body was refused as it arrived");
  EXPECT_LT(sink.kept.size(), 300000u);
}

// A body given in pieces of at most `piece` bytes that fails once `failAt` bytes were given.
class PiecewiseSource : public BodySource {
 public:
  PiecewiseSource(std::string body, std::size_t piece, std::size_t failAt = SIZE_MAX)
      : body_(std::move(body)), piece_(piece), failAt_(failAt) {}
  std::size_t Size() const override { return body_.size(); }
  // Each call gives min(room, piece, remaining) bytes, and it fails instead once at_ has reached
  // failAt. Example: with piece 1000 and failAt 3000, and room of at least 1000, three calls give
  // 1000 bytes each and the fourth fails.
  core::Result<std::size_t> Read(char* into, std::size_t room) override {
    if (at_ >= failAt_) return core::Fail(core::NewError("the records changed"));
    const std::size_t n = std::min({room, piece_, body_.size() - at_});
    body_.copy(into, n, at_);
    at_ += n;
    return n;
  }

 private:
  std::string body_;
  std::size_t piece_, failAt_, at_ = 0;
};

// Pieces of 777 bytes do not line up with the transport's own buffering; the server must see the
// exact body, with a Content-Length equal to Size().
TEST(Transfer, ABodySourceIsSentWithItsLength) {
  std::string received, length;
  auto server = httpserver::HttpServer::Start({}, [&](const httpserver::HttpRequest& r) {
    received = r.Body;
    for (const auto& [name, value] : r.Headers)
      if (name == "Content-Length") length = value;
    return httpserver::HttpResponse{200, {}, "{}", false};
  });
  ASSERT_TRUE(server.has_value());
  std::string body;
  for (int i = 0; i < 100000; ++i) body += std::to_string(i) + ",";
  PiecewiseSource source(body, 777);
  OutgoingRequest req = Get("http://127.0.0.1:" + std::to_string((*server)->Port()) + "/import");
  req.Method = "POST";
  req.Source = &source;
  auto reply = Transfer(req);
  ASSERT_TRUE(reply.has_value()) << reply.error().Text;
  EXPECT_EQ(reply->Status, 200);
  EXPECT_EQ(received, body);
  EXPECT_EQ(length, std::to_string(body.size()));
}

TEST(Transfer, ASourceThatFailsStopsTheTransfer) {
  auto server = httpserver::HttpServer::Start({}, [](const httpserver::HttpRequest&) {
    return httpserver::HttpResponse{200, {}, "{}", false};
  });
  ASSERT_TRUE(server.has_value());
  // The source fails after 3000 of its 500000 bytes; this is reported at Transport, not BodyRead,
  // with the source's own text after "sending the body: ".
  PiecewiseSource source(std::string(500000, 'x'), 1000, 3000);
  const std::string url = "http://127.0.0.1:" + std::to_string((*server)->Port()) + "/import";
  OutgoingRequest req = Get(url);
  req.Method = "POST";
  req.Source = &source;
  auto reply = Transfer(req);
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().FailedAt, Stage::Transport);
  EXPECT_EQ(reply.error().Text, "POST \"" + url + "\": sending the body: the records changed");
}

TEST(Transfer, AnEmptyReplyIsATransportFailure) {
  // An empty reply makes the peer close without sending anything, which counts as a Transport
  // failure rather than a body problem.
  ScriptedPeer peer("");
  auto reply = Transfer(Get(peer.Url()));
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().FailedAt, Stage::Transport);
}

// The 100 Continue head has no body and is passed over; Status, StatusText and Body all come from
// the 200 reply that follows it.
TEST(Transfer, AnInterimReplyIsSkipped) {
  ScriptedPeer peer("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  auto reply = Transfer(Get(peer.Url()));
  ASSERT_TRUE(reply.has_value()) << reply.error().Text;
  EXPECT_EQ(reply->Status, 200);
  EXPECT_EQ(reply->StatusText, "200 OK");
  EXPECT_EQ(reply->Body, "ok");
}

TEST(Transfer, ANonPositiveDeadlineHasAlreadyRunOut) {
  // A Timeout of zero counts as a deadline already expired, giving "deadline exceeded" at the
  // Transport stage.
  OutgoingRequest req = Get("http://127.0.0.1:9/");
  req.Timeout = 0ms;
  auto reply = Transfer(req);
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().FailedAt, Stage::Transport);
  EXPECT_EQ(reply.error().Text, "GET \"http://127.0.0.1:9/\": deadline exceeded");
}

TEST(Transfer, RefusesWhatCannotBeARequest) {
  // The braces fill the method, the URL and the headers in that order, with the timeout last. Each
  // case breaks one part (a space in the URL, an empty method, a colon in a header name), and each
  // is caught at the Build stage.
  const std::pair<OutgoingRequest, std::string_view> cases[] = {
      {OutgoingRequest{"GET", "http://127.0.0.1:9/a b", {}, std::nullopt, 5s},
       "invalid URL \"http://127.0.0.1:9/a b\": "},
      {OutgoingRequest{"", "http://127.0.0.1:9/", {}, std::nullopt, 5s}, "invalid method \"\""},
      {OutgoingRequest{"GET", "http://127.0.0.1:9/", {{"a:b", "c"}}, std::nullopt, 5s},
       "invalid header field name \"a:b\""},
  };
  for (const auto& [req, want] : cases) {
    auto reply = Transfer(req);
    ASSERT_FALSE(reply.has_value()) << want;
    EXPECT_EQ(reply.error().FailedAt, Stage::Build) << want;
    EXPECT_TRUE(reply.error().Text.starts_with(want)) << reply.error().Text;
  }
}

TEST(Transfer, AUrlWithoutSchemeOrHostReachesNoServer) {
  // URLs without a scheme or a host pass Build but fail at Transport, and the message still begins
  // with the URL exactly as given.
  for (const std::string url : {"/health", "health", "http:///health"}) {
    auto reply = Transfer(Get(url));
    ASSERT_FALSE(reply.has_value()) << url;
    EXPECT_EQ(reply.error().FailedAt, Stage::Transport) << url;
    EXPECT_TRUE(reply.error().Text.starts_with("GET \"" + url + "\": ")) << reply.error().Text;
  }
}

TEST(Transfer, VerifiesTheServerCertificate) {
  // The client does not accept this self-signed certificate, so Transfer fails at Transport and
  // the handler never runs, as reached staying false shows.
  const auto identity = platform::MakeSelfSignedIdentity("127.0.0.1");
  httpserver::HttpServerOptions options;
  options.Tls = httpserver::TlsIdentity{identity.CertificatePem, identity.PrivateKeyPem};
  bool reached = false;
  auto server = httpserver::HttpServer::Start(options, [&](const httpserver::HttpRequest&) {
    reached = true;
    return httpserver::HttpResponse{200, {}, "secret", false};
  });
  ASSERT_TRUE(server.has_value());
  auto reply = Transfer(Get("https://127.0.0.1:" + std::to_string((*server)->Port()) + "/"));
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().FailedAt, Stage::Transport);
  EXPECT_FALSE(reached);
}

}  // namespace
}  // namespace dz::client
