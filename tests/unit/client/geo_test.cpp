/*
 * Tests the address lookup against a throwaway loopback HTTP server that answers one request with
 * a fixed reply and keeps what it received. Each test builds a reply with Reply, points
 * GetCoordinatesFrom at the server's URL, and then checks the decoded point, the error text or the
 * raw request line. The server's destructor joins its thread, so the recorded request is complete
 * once the server's scope has closed. The last test checks how the record writers and reader treat
 * GeoPoint's keys.
 */
#include "client/geo.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "recordio/json_reader.h"
#include "recordio/json_writer.h"
#include "recordio/yaml_writer.h"

namespace dz::client {
namespace {

// A loopback HTTP server that answers one request with a fixed reply and keeps the request.
class OneShotServer {
 public:
  // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back into
  // port_. The serving thread starts last, after listen, so its accept finds a listening socket.
  explicit OneShotServer(std::string reply) : reply_(std::move(reply)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listener_, 1);
    socklen_t len = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  // The join comes before the close, so the listener stays open while Serve may still be inside
  // accept or answering.
  ~OneShotServer() {
    thread_.join();
    close(listener_);
  }

  // The base URL of the server.
  std::string URL() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The request as received (valid after the exchange).
  const std::string& Request() const { return request_; }

 private:
  void Serve() {
    const int conn = accept(listener_, nullptr, nullptr);
    if (conn < 0) return;
    char buf[4096];
    // Reads only until the blank line that ends the headers. Any request body is left unread,
    // which is enough for the GET requests these tests expect.
    while (request_.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = read(conn, buf, sizeof buf);
      if (n <= 0) break;
      request_.append(buf, static_cast<std::size_t>(n));
    }
    std::size_t sent = 0;
    while (sent < reply_.size()) {
      const ssize_t n = write(conn, reply_.data() + sent, reply_.size() - sent);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    close(conn);
  }

  std::string reply_;
  int listener_ = -1;
  int port_ = 0;
  std::string request_;
  std::thread thread_;
};

// Content-Length counts the body's bytes, so "[]" gives 2. Connection: close tells the client that
// the reply ends when the socket closes.
std::string Reply(std::string_view status, std::string_view body) {
  return "HTTP/1.1 " + std::string(status) +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + std::string(body);
}

TEST(GeoTest, ReturnsThePointOfTheFirstResult) {
  core::Result<GeoPoint> point = core::Fail(core::NewError("not run"));
  std::string request;
  {
    // The first result spells LATITUDE in capitals, and the second lacks a longitude. The expected
    // point shows that keys match without regard to case and that only the first result is used.
    OneShotServer server(Reply("200 OK", R"([{"place_id":1,"LATITUDE":50.94,"longitude":6.96},{"latitude":1}])"));
    point = GetCoordinatesFrom(server.URL(), "Domkloster 4, Köln");
    request = server.Request();
  }
  ASSERT_TRUE(point.has_value()) << point.error().Text();
  EXPECT_EQ(*point, (GeoPoint{50.94, 6.96}));
  // The query is form-encoded: spaces become +, the comma becomes %2C and the UTF-8 bytes of ö
  // become %C3%B6. No Authorization header may be sent to this service.
  EXPECT_TRUE(request.starts_with("GET /search?format=json&limit=1&q=Domkloster+4%2C+K%C3%B6ln HTTP/1.1\r\n"))
      << request;
  EXPECT_NE(request.find("User-Agent: "), std::string::npos);
  EXPECT_EQ(request.find("Authorization"), std::string::npos);
}

TEST(GeoTest, Failures) {
  struct Case {
    const char* status;
    const char* body;
    const char* error;
  };
  // The cases cover an empty result list, a failing status, a JSON object where a list belongs,
  // and a latitude sent as text. Each case expects its own error text.
  for (const Case& c :
       {Case{"200 OK", "[]", "no results for address 'Nowhere 1'"},
        Case{"503 Service Unavailable", "[]", "error calling OpenStreetMap API: 503 Service Unavailable"},
        Case{"200 OK", R"({"latitude":1})", "an object where a list of geo points was expected"},
        Case{"200 OK", R"([{"latitude":"1"}])",
             "a text where the number member latitude of a geo point was expected"}}) {
    // A fresh server per case, because each one answers exactly one request and is joined at the
    // end of the iteration.
    OneShotServer server(Reply(c.status, c.body));
    const auto point = GetCoordinatesFrom(server.URL(), "Nowhere 1");
    ASSERT_FALSE(point.has_value()) << c.status;
    EXPECT_EQ(point.error().Text(), c.error);
  }
}

TEST(GeoTest, UnreachableServiceIsAnError) {
  int port = 0;
  {
    // Take a free port, serve its one request and release it, so nothing listens there.
    OneShotServer server(Reply("200 OK", "[]"));
    port = std::stoi(server.URL().substr(server.URL().rfind(':') + 1));
    EXPECT_FALSE(GetCoordinatesFrom(server.URL(), "x").has_value());
  }
  // The listener has been closed by now, so this connection is refused. The error starts with the
  // method and the quoted URL.
  const auto point = GetCoordinatesFrom("http://127.0.0.1:" + std::to_string(port), "x");
  ASSERT_FALSE(point.has_value());
  EXPECT_TRUE(point.error().Text().starts_with("GET \"http://127.0.0.1:")) << point.error().Text();
}

TEST(GeoTest, PointKeysByMemberName) {
  // JSON writes the member names as they stand, while YAML writes them in lower case. Reading
  // matches keys without regard to case.
  EXPECT_EQ(recordio::ToJSON(GeoPoint{1.5, -2}).value(), R"({"Latitude":1.5,"Longitude":-2})");
  EXPECT_EQ(recordio::ToYAML(GeoPoint{1.5, -2}).value(), "latitude: 1.5\nlongitude: -2\n");
  EXPECT_EQ(recordio::FromJSON<GeoPoint>(R"({"latitude":3,"LONGITUDE":4})").value(), (GeoPoint{3, 4}));
}

}  // namespace
}  // namespace dz::client
