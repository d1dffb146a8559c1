/*
 * End-to-end tests of the account token, session expire and prolong, sync and updates commands
 * against a seeded platform. Each test seeds records or faults on `platform`, runs the command
 * through `s.Run` or `Ok`, and checks the exit status, standard output, standard error and the
 * requests the platform logged (Log, Requests, Targets).
 */
#include <gtest/gtest.h>

#include <string>

#include "signed_in.h"

namespace dz::e2e {
namespace {

// The first two identifiers share the prefix "3f2a", so a lookup of that prefix is ambiguous when
// both are seeded; the third starts with "def".
constexpr const char* k3f2a1 = "3f2a0000-0000-4000-8000-000000000001";
constexpr const char* k3f2a2 = "3f2a0000-0000-4000-8000-000000000002";
constexpr const char* kDef = "def00000-0000-4000-8000-000000000003";

class AdminAndData : public SignedIn {
 protected:
  // Seeds the admin session resource with one record per identifier, each holding only its id.
  void SeedSessions(std::initializer_list<const char*> ids) {
    nlohmann::json records = nlohmann::json::array();
    for (const char* id : ids) records.push_back({{"id", id}});
    platform.Seed({{"group", "admin"}, {"resource", "session"}, {"records", records}});
  }
};

TEST_F(AdminAndData, AccountTokenForAUniquePrefix) {
  platform.Seed({{"group", "admin"}, {"resource", "account"}, {"records", {{{"id", k3f2a1}}}}});
  RunResult r = Ok({"account", "token", "3f2a"});
  EXPECT_TRUE(r.out.starts_with("New token created as rt-")) << r.out;
  EXPECT_TRUE(r.out.ends_with(std::string(" for account ") + k3f2a1 + "\n")) << r.out;
  EXPECT_EQ(r.err, "");
  const auto log = platform.Log();
  // There are two requests: first the list that the prefix is resolved against, then the token
  // request on the full identifier, with an empty body and an authorization header in either
  // spelling.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1]["target"], std::string("/admin/account/") + k3f2a1 + "/token");
  EXPECT_EQ(log[1]["body"], "");
  EXPECT_TRUE(log[1]["headers"].contains("Authorization") || log[1]["headers"].contains("authorization"));
}

TEST_F(AdminAndData, AmbiguousPrefixCreatesNoTokenAndFails) {
  platform.Seed({{"group", "admin"}, {"resource", "account"}, {"records", {{{"id", k3f2a1}}, {{"id", k3f2a2}}}}});
  RunResult r = s.Run({"account", "token", "3f2a"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string("ID lookup failed for '3f2a': prefix '3f2a' is ambiguous (matches: ") + k3f2a1 + ", " +
                       k3f2a2 + ")\n");
  // The ambiguity is found from the list alone, so no token request is sent.
  EXPECT_EQ(Targets(), std::vector<std::string>{"GET /admin/account/list"});
}

TEST_F(AdminAndData, ATokenReply201IsASuccess) {
  platform.Seed({{"group", "admin"}, {"resource", "account"}, {"records", {{{"id", k3f2a1}}}}});
  platform.AddFault({{"path", std::string("/admin/account/") + k3f2a1 + "/token"},
                     {"status", 201},
                     {"body", R"({"id":"rt-fixed","accountId":")" + std::string(k3f2a1) + R"("})"}});
  // A 201 reply counts as success, and the id in its body is printed as the new token's name.
  RunResult r = Ok({"account", "token", k3f2a1});
  EXPECT_EQ(r.out, std::string("New token created as rt-fixed for account ") + k3f2a1 + "\n");
}

TEST_F(AdminAndData, ExpireGoesOnAfterAnIdentifierThatIsNoUuid) {
  SeedSessions({kDef});
  // "abc" fails its lookup, but "def" is still resolved and expired; the one failure makes the
  // exit status 1.
  RunResult r = s.Run({"session", "expire", "abc", "def"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("ID lookup failed for 'abc': ")) << r.err;
  // The failure must be exactly one line, ending the output.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one failure line: " << r.err;
  EXPECT_EQ(r.out, std::string("Session ") + kDef + " expired\n");
  EXPECT_EQ(Targets(), (std::vector<std::string>{"GET /admin/session/list",
                                                 "POST /admin/session/" + std::string(kDef) + "/expire"}));
}

TEST_F(AdminAndData, ProlongOfAFullIdentifierThatNoListHolds) {
  SeedSessions({k3f2a1});
  Ok({"session", "list"});
  SeedSessions({kDef});
  RunResult r = Ok({"session", "prolong", kDef});
  EXPECT_EQ(r.out, std::string("Session ") + kDef + " prolonged\n");
  // A full identifier that the earlier listing did not hold still gets a list request before the
  // prolong.
  EXPECT_EQ(Targets(), (std::vector<std::string>{"GET /admin/session/list",
                                                 "POST /admin/session/" + std::string(kDef) + "/prolong"}));
}

TEST_F(AdminAndData, ProlongAnswered200IsAFailure) {
  SeedSessions({k3f2a1});
  // A 200 reply to prolong counts as a failure and is reported with the reply's status text.
  platform.AddFault({{"path", std::string("/admin/session/") + k3f2a1 + "/prolong"}, {"status", 200}, {"body", "{}"}});
  RunResult r = s.Run({"session", "prolong", k3f2a1});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string("error prolonging session ") + k3f2a1 + ": prolong failed: 200 OK\n");
}

TEST_F(AdminAndData, ServerFailureOfOneSessionLeavesTheOthers) {
  SeedSessions({k3f2a1, kDef});
  Ok({"session", "list"});
  platform.AddFault({{"path", std::string("/admin/session/") + k3f2a1 + "/expire"},
                     {"status", 500},
                     {"body", R"({"error":"boom"})"}});
  // The 500 on the first session's expire is reported on standard error, and the second prefix's
  // session is still expired.
  RunResult r = s.Run({"session", "expire", "3f", "de"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with(std::string("error expiring session ") + k3f2a1 + ": HTTP POST /admin/session/" +
                                k3f2a1 + "/expire: "))
      << r.err;
  EXPECT_EQ(r.out, std::string("Session ") + kDef + " expired\n");
}

TEST_F(AdminAndData, WithoutASessionNothingIsSent) {
  SeedSessions({k3f2a1});
  Ok({"session", "list"});
  Ok({"logout"});
  // The log is cleared after logout, so an empty Targets means that none of the commands below
  // sent a request.
  platform.ClearLog();
  RunResult r = s.Run({"session", "expire", k3f2a1});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string("error expiring session ") + k3f2a1 + ": expire failed: Unauthorized\n");
  EXPECT_TRUE(Targets().empty());

  r = s.Run({"sync"}, "{}");
  EXPECT_EQ(r.status, 1);
  // Sync and updates report their refusal on standard output, not standard error.
  EXPECT_EQ(r.out, "Global sync failed: Unauthorized (No session available)\n");
  r = s.Run({"updates"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Global updates failed: Unauthorized (No session available)\n");
  EXPECT_TRUE(Targets().empty());
}

TEST_F(AdminAndData, ActionsNeedAnIdentifier) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"account", "token"}, {"session", "expire"}, {"session", "prolong"}}) {
    RunResult r = s.Run(args);
    EXPECT_EQ(r.status, 1);
    // Each action without an identifier is refused for its argument count.
    EXPECT_NE(r.err.find("requires at least 1 arg(s), only received 0"), std::string::npos) << r.err;
  }
}

TEST_F(AdminAndData, SyncSendsTheFileAsOneBase64Text) {
  // The input has bytes that are not valid UTF-8 and is not JSON, so it has to be sent as opaque
  // bytes.
  const std::string input = "id;name\n1;\xff\xfe not json\n";
  RunResult r = Ok({"-f", "json", "sync"}, input);
  EXPECT_EQ(nlohmann::json::parse(r.out)["received"], input.size());
  const auto log = platform.Requests("/api/sync");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["method"], "POST");
  // The whole input goes as one base64 text in a JSON string, and the reply's "received" equals
  // the input's byte count.
  EXPECT_EQ(log[0]["body"], "\"aWQ7bmFtZQoxO//+IG5vdCBqc29uCg==\"");

  r = Ok({"-f", "yaml", "sync"}, "{}");
  // In YAML the reply's keys are printed in the order shown.
  EXPECT_EQ(r.out, "received: 2\nstatus: synchronized\n");
}

TEST_F(AdminAndData, QuietSyncAndUpdatesAskButWriteNothing) {
  for (const char* word : {"sync", "updates"}) {
    RunResult r = s.Run({"-q", word}, "{}");
    EXPECT_EQ(r.status, 1);
    // -q selects the format "quiet", which the output refuses only after the request was sent, so
    // both requests still appear.
    EXPECT_EQ(r.out, "unknown format: quiet\n");
  }
  EXPECT_EQ(Targets(), (std::vector<std::string>{"POST /api/sync", "GET /api/updates"}));
}

TEST_F(AdminAndData, UpdatesSinceAGermanDate) {
  platform.Seed({{"group", "api"}, {"resource", "partner"}, {"count", 2}});
  RunResult r = Ok({"-f", "json", "updates", "--since", "01.10.2025"});
  EXPECT_EQ(nlohmann::json::parse(r.out)["api/partner"].size(), 2u) << r.out;
  Ok({"-f", "json", "updates", "--since", "1722729600000"});
  r = Ok({"-f", "json", "updates", "--since", "4102444800000"});
  EXPECT_EQ(r.out, "{}");
  // A day.month.year date is sent as milliseconds, a number is passed through unchanged, and a
  // reply with no updates prints "{}".
  EXPECT_EQ(Targets(),
            (std::vector<std::string>{"GET /api/updates?since=1759276800000", "GET /api/updates?since=1722729600000",
                                      "GET /api/updates?since=4102444800000"}));

  r = s.Run({"updates", "--since", "yesterday"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.starts_with("invalid time format: ")) << r.out;
  // A word that is no time fails before any request.
  EXPECT_TRUE(Targets().empty());
}

TEST_F(AdminAndData, DryUpdatesSendsNothing) {
  RunResult r = Ok({"--dry", "-f", "json", "updates"});
  // A dry run prints its marker and a dry-run message without sending anything.
  EXPECT_EQ(r.out, "DRY RUN\n{\"message\":\"dry-run\"}");
  EXPECT_TRUE(Targets().empty());
}

TEST_F(AdminAndData, UpdatesReplyThatIsNoJson) {
  platform.AddFault({{"path", "/api/updates"}, {"status", 200}, {"body", "{not json"}});
  RunResult r = s.Run({"updates"});
  EXPECT_EQ(r.status, 1);
  // A 200 reply whose body is no JSON fails with the unmarshal error on standard output.
  EXPECT_TRUE(r.out.starts_with("JSON unmarshal: ")) << r.out;
}

}  // namespace
}  // namespace dz::e2e
