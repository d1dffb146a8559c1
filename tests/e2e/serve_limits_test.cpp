// The bridge against request bodies that would hold its memory: a request that its header refuses
// is answered before its body is read, a body that stops arriving ends its connection, and the
// bodies being received or saved share a budget.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "served_bridge.h"

namespace dz::e2e {
namespace {

using namespace std::chrono_literals;

// The largest PUT body serve takes, and the memory all bodies in flight may take together.
constexpr std::size_t kMaxPutBytes = 64u << 20;
constexpr std::size_t kBodiesInFlightBytes = 256u << 20;

class BodyLimits : public ServedBridge {
 protected:
  void SetUp() override {
    ServedBridge::SetUp();
    if (HasFatalFailure()) return;
    SeedPartners(2);
    platform.ClearLog();
  }

  // The header of a PUT of partners.csv that declares `length` bytes of body, with `fields` (each
  // ending in a line break) after the Host header.
  static std::string PutHeader(std::size_t length, const std::string& fields = "") {
    return "PUT /partners.csv HTTP/1.1\r\nHost: localhost\r\n" + fields + "Content-Length: " + std::to_string(length) +
           "\r\n\r\n";
  }

  // Whether the platform was sent an import since its log was last cleared.
  bool ImportSent() {
    for (const auto& r : platform.Log())
      if (r["target"].get<std::string>().ends_with("/import")) return true;
    return false;
  }
};

TEST_F(BodyLimits, ARefusedRequestIsAnsweredWithoutWaitingForItsBody) {
  const std::string alice = "Authorization: Basic YWxpY2U6czNjcmV0\r\n";    // alice:s3cret
  const std::string mallory = "Authorization: Basic YWxpY2U6Z3Vlc3M=\r\n";  // alice:guess
  struct Case {
    std::string name;
    // The request: a header that declares a large body, and only the start of that body.
    std::string request;
    // The answer's status and body.
    std::string status;
    std::string body;
  };
  struct Setting {
    std::vector<std::string> args;
    std::vector<Case> cases;
  };
  const std::string start(1024, 'x');
  const std::vector<Setting> settings = {
      {{"--user", "alice", "--pass", "s3cret"},
       {
           {"no credentials", PutHeader(60u << 20) + start, "401", "Unauthorized"},
           {"wrong password", PutHeader(60u << 20, mallory) + start, "401", "Unauthorized"},
           {"no credentials, asking to continue", PutHeader(60u << 20, "Expect: 100-continue\r\n"), "401",
            "Unauthorized"},
           {"too large", PutHeader(kMaxPutBytes + 1, alice) + start, "413", "request body too large"},
           {"no Host", "PUT /partners.csv HTTP/1.1\r\n" + alice + "Content-Length: 1000000\r\n\r\n" + start, "400",
            "missing Host header"},
       }},
      {{"--read-only"},
       {
           {"read-only", PutHeader(60u << 20) + start, "403", "read-only"},
           {"another host",
            "PUT /partners.csv HTTP/1.1\r\nHost: attacker.example\r\nContent-Length: 62914560\r\n\r\n" + start, "403",
            "host not allowed"},
       }},
  };
  for (const Setting& setting : settings) {
    Start(setting.args);
    if (HasFatalFailure()) return;
    for (const Case& c : setting.cases) {
      Connection conn(port);
      ASSERT_TRUE(conn.Connected());
      conn.Send(c.request);
      // Had serve waited for the body, nothing would come before it gave up on the body.
      const std::string answer = conn.ReadAll();
      EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + c.status + " ")) << c.name << "\n" << answer;
      EXPECT_TRUE(answer.ends_with("\r\n\r\n" + c.body)) << c.name << "\n" << answer;
      EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << c.name << "\n" << answer;
      EXPECT_TRUE(conn.ClosedByPeer()) << c.name;
    }
    // Refusals by the access rules are logged like any other request.
    EXPECT_TRUE(serve->WaitForOutput(" PUT /partners.csv ")) << serve->out;
  }
  EXPECT_FALSE(ImportSent());
}

TEST_F(BodyLimits, BodiesThatStopArrivingHoldTheBudgetOnlyUntilTheirConnectionsEnd) {
  Start();
  // Bodies of the largest size that all stop after their first kibibyte fill the budget. Each
  // waits to be asked for its body, which serve does once the body has its room.
  std::vector<std::unique_ptr<Connection>> stalled;
  for (std::size_t held = 0; held < kBodiesInFlightBytes; held += kMaxPutBytes) {
    stalled.push_back(std::make_unique<Connection>(port));
    ASSERT_TRUE(stalled.back()->Connected());
    stalled.back()->Send(PutHeader(kMaxPutBytes, "Expect: 100-continue\r\n"));
    ASSERT_TRUE(stalled.back()->ReadUntil("\r\n\r\n").starts_with("HTTP/1.1 100 Continue\r\n"));
    stalled.back()->Send(std::string(1024, 'x'));
  }
  // A save now gets 503 before its body is sent; reads go on.
  const std::string saved = Curl(s, {"-sf", Url("partners.csv")}).out;
  ASSERT_NE(saved.find("Muster1"), std::string::npos) << saved;
  {
    Connection conn(port);
    conn.Send(PutHeader(saved.size()));
    const std::string answer = conn.ReadAll();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 503 ")) << answer;
    EXPECT_TRUE(answer.ends_with("too many request bodies in progress, try again later")) << answer;
  }
  // serve ends the stalled connections without an answer, and their budget comes back.
  for (const auto& conn : stalled) {
    conn->WaitAtMost(120s);
    EXPECT_EQ(conn->ReadAll(), "");
    EXPECT_TRUE(conn->ClosedByPeer());
  }
  Connection conn(port);
  conn.Send(PutHeader(saved.size(), "Connection: close\r\n") + saved);
  const std::string answer = conn.ReadAll();
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 204 ")) << answer;
  EXPECT_FALSE(ImportSent()) << "the unchanged file imports nothing";
}

}  // namespace
}  // namespace dz::e2e
