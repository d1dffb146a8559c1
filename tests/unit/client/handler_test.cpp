/*
 * Exercises ClientHandler, the typed client for one REST resource, against the in-process platform
 * server that PlatformTest starts. SetUp registers and logs in so that requests carry a session,
 * then clears the request log, so each test can use Only to fetch the single request a call made.
 * The tests check the method, target, body and headers that go out; the error texts built from
 * method and path; the identifier cache file that List writes and LookupIDPrefix reads; the import
 * checks and progress output; and the local answers given in dry-run mode or without a session.
 */
#include "client/handler.h"

#include <filesystem>
#include <fstream>
#include <functional>

#include "client/auth.h"
#include "client/config.h"
#include "client/settings.h"
#include "core/types/uuid.h"
#include "http_platform_fixture.h"
#include "model/export.h"
#include "recordio/json_writer.h"

namespace dz::client {
namespace {

// A small record with an identifier.
struct Item {
  std::string ID;
  std::string Name;
  // An unset ClientID is written as null, as the create body shows.
  std::optional<core::UUID> ClientID;
  // This is the member that lets the handler collect identifiers from a listing. Plain lacks it,
  // and its listing fails once it holds a record.
  std::string GetID() const { return ID; }
};
void describe(recordio::RecordBuilder<Item>& b) {
  // The fields are named in this order, and a written body lists its keys in the same order: id,
  // name, clientId.
  b.field<&Item::ID>(R"(json:"id")").field<&Item::Name>(R"(json:"name")").field<&Item::ClientID>(R"(json:"clientId")");
}

// A record that cannot tell its identifier.
struct Plain {
  std::string Name;
};
void describe(recordio::RecordBuilder<Plain>& b) { b.field<&Plain::Name>(R"(json:"name")"); }

class HandlerTest : public PlatformTest {
 protected:
  // Registration and login must both succeed, otherwise every call would get an Unauthorized
  // answer. Clearing the log afterwards drops their requests.
  void SetUp() override {
    PlatformTest::SetUp();
    ASSERT_TRUE(Register(platform::kDemoToken));
    ASSERT_TRUE(Login());
    platform_->Control().ClearLog();
  }
  // The one logged request (fails the test when there is not exactly one).
  platform::LoggedRequest Only() {
    // The log is cleared after it is read, so each call to Only sees only the requests made since
    // the previous call. When the log is empty, an empty LoggedRequest is returned so the checks
    // that follow fail instead of reading out of range.
    auto log = Log();
    EXPECT_EQ(log.size(), 1u);
    platform_->Control().ClearLog();
    return log.empty() ? platform::LoggedRequest{} : log.front();
  }
  std::string CacheText() const {
    // Reads the whole cache file as bytes. A missing file gives an empty string.
    std::ifstream in(items.getIDCachePath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Requests of this handler go under /api/item, except the account moves, which go under
  // /admin/account.
  ClientHandler<Item> items{"item", "api", "item"};
};

TEST_F(HandlerTest, CreateReadUpdateAndTheMoves) {
  // An empty ID leaves the choice to the server. The returned identifier is 36 characters long,
  // the text form of a UUID.
  auto id = items.Create(Item{"", "first", std::nullopt});
  ASSERT_TRUE(id.has_value()) << id.error().Text();
  EXPECT_EQ(id->size(), 36u);
  auto r = Only();
  EXPECT_EQ(r.Method, "POST");
  EXPECT_EQ(r.Target, "/api/item");
  EXPECT_EQ(r.Body, R"({"id":"","name":"first","clientId":null})");
  EXPECT_EQ(HeaderOf(r, "Content-Type"), "application/json");
  EXPECT_EQ(HeaderOf(r, "Accept-Language"), "en");
  // The session from the login goes out as a Bearer token, and the device ID goes out in its own
  // deviceId header.
  EXPECT_EQ(HeaderOf(r, "Authorization"), "Bearer " + GetSessionId());
  EXPECT_EQ(HeaderOf(r, "deviceId"), GetDeviceID());

  auto got = items.GetByID(*id);
  ASSERT_TRUE(got.has_value()) << got.error().Text();
  EXPECT_EQ(got->Name, "first");
  r = Only();
  EXPECT_EQ(r.Target, "/api/item/" + *id);
  EXPECT_EQ(HeaderOf(r, "Accept"), "application/json");

  got->Name = "second";
  // Update sends the whole record with PUT. The read that follows confirms that the new name was
  // stored.
  ASSERT_TRUE(items.Update(*got, *id));
  r = Only();
  EXPECT_EQ(r.Method, "PUT");
  EXPECT_EQ(items.GetByID(*id)->Name, "second");
  platform_->Control().ClearLog();

  const struct {
    // Pointers to ResourceHandler members let one loop run all four state moves. Each move is a
    // bodyless POST to the record's path plus its suffix.
    core::Status (ResourceHandler::*op)(std::string_view) const;
    std::string suffix;
  } moves[] = {{&ResourceHandler::Remove, "/remove"},
               {&ResourceHandler::Restore, "/restore"},
               {&ResourceHandler::Archive, "/archive"},
               {&ResourceHandler::Unarchive, "/unarchive"}};
  for (const auto& m : moves) {
    // The call (items.*m.op)(*id) invokes the member through the pointer on items.
    ASSERT_TRUE((items.*m.op)(*id)) << m.suffix;
    r = Only();
    EXPECT_EQ(r.Method, "POST");
    EXPECT_EQ(r.Target, "/api/item/" + *id + m.suffix);
    EXPECT_EQ(r.Body, "");
  }
  ASSERT_TRUE(items.Delete(*id));
  EXPECT_EQ(Only().Method, "DELETE");
  const auto gone = items.GetByID(*id);
  ASSERT_FALSE(gone.has_value());
  // A failed call puts the method and path before the HTTP status and the server's message.
  EXPECT_EQ(gone.error().Text(), "HTTP GET /api/item/" + *id + ": http error 404: item " + *id + " not found");
}

TEST_F(HandlerTest, WriteErrorsNameTheOperation) {
  EXPECT_EQ(items.Delete("nope").error().Text(), "HTTP DELETE /api/item/nope: http error 404: item nope not found");
  EXPECT_EQ(items.Remove("nope").error().Text(),
            "HTTP POST /api/item/nope/remove: http error 404: item nope not found");
  EXPECT_EQ(items.Update(Item{"nope", "", {}}, "nope").error().Text(),
            "HTTP PUT /api/item/nope: http error 404: item nope not found");
  // Enable works on /admin/account rather than on the resource's own path, as both the error and
  // the logged target show.
  EXPECT_EQ(items.Enable("nope").error().Text(),
            "HTTP POST /admin/account/nope/enable: http error 404: account nope not found");
  EXPECT_EQ(Log().back().Target, "/admin/account/nope/enable");
}

TEST_F(HandlerTest, RequestErrorsNameThePathAsRequested) {
  // Turns any result into its error text, or into the word success.
  const auto text = [](const auto& got) { return got.has_value() ? std::string("success") : got.error().Text(); };
  const struct {
    std::string method, path;
    std::function<std::string()> call;
  } cases[] = {
      {"GET", "/api/item/list", [&] { return text(items.List()); }},
      {"GET", "/api/item", [&] { return text(items.Export()); }},
      {"GET", "/api/item/archived", [&] { return text(items.ExportArchived()); }},
      {"GET", "/api/item/removed", [&] { return text(items.ExportRemoved()); }},
      {"GET", "/api/item/a%20b", [&] { return text(items.GetByID("a b")); }},
      {"GET", "/api/item/a1/history", [&] { return text(items.History("a1")); }},
      {"GET", "/api/item/updates", [&] { return text(items.Updates("")); }},
      {"POST", "/api/item",
       [&] {
         return text(items.Create(Item{"", "n", std::nullopt}));
       }},
      {"POST", "/api/item/import",
       [&] {
         return text(items.Import({Item{"", "n", std::nullopt}}));
       }},
      {"POST", "/api/item/sync", [&] { return text(items.Sync("{}")); }},
      {"POST", "/api/item/a1/archive", [&] { return text(items.Archive("a1")); }},
      {"DELETE", "/api/item/a1", [&] { return text(items.Delete("a1")); }},
      {"POST", "/admin/account/a1/disable", [&] { return text(items.Disable("a1")); }},
  };
  // Each fault makes the server answer one method and path with 500 and the malformed body "{".
  // The error must still quote the raw body and the path as it was requested, for example with the
  // space in "a b" written as %20.
  for (const auto& c : cases) {
    platform::Fault fault;
    fault.Path = c.path;
    fault.Method = c.method;
    fault.Status = 500;
    fault.Body = "{";
    platform_->Control().AddFault(std::move(fault));
    ::testing::internal::CaptureStderr();
    // Stderr is captured around the call because some operations, such as Import, print progress
    // there.
    const std::string got = c.call();
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, "HTTP " + c.method + " " + c.path + ": http error 500: {") << c.path;
    // The faults are cleared each round so that a later case is not answered by an earlier fault.
    platform_->Control().ClearFaults();
  }
}

TEST_F(HandlerTest, IdentifiersAreOnePathSegment) {
  (void)items.GetByID("a/b?c#d %e");
  // Slash, ?, #, space and % are all percent-encoded, so the identifier stays a single path
  // segment. The % itself becomes %25.
  EXPECT_EQ(Only().Target, "/api/item/a%2Fb%3Fc%23d%20%25e");
  // "." and ".." are refused locally by every operation tried here, so the request log stays
  // empty.
  for (const std::string bad : {".", ".."}) {
    const auto got = items.GetByID(bad);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().Text(), "invalid identifier \"" + bad + "\"");
    EXPECT_FALSE(items.Delete(bad));
    EXPECT_FALSE(items.Enable(bad));
  }
  EXPECT_TRUE(Log().empty());
  // An empty identifier goes to the collection path followed by a slash.
  (void)items.Update(Item{}, "");
  EXPECT_EQ(Only().Target, "/api/item/");
}

TEST_F(HandlerTest, ListExportsAndTheCache) {
  // Creates three records on the server for this resource.
  platform_->Records().Seed("api", "item", 3);
  auto list = items.List();
  ASSERT_TRUE(list.has_value()) << list.error().Text();
  EXPECT_EQ(list->size(), 3u);
  EXPECT_EQ(Only().Target, "/api/item/list");
  // List rewrites the cache as a JSON array of the listed IDs, in listing order, followed by a
  // newline.
  EXPECT_EQ(CacheText(), "[\"" + (*list)[0].ID + "\",\"" + (*list)[1].ID + "\",\"" + (*list)[2].ID + "\"]\n");
  const std::string port = platform_->Url().substr(platform_->Url().rfind(':') + 1);
  // The cache file name joins the server's host and port with an underscore, then the resource
  // name and .idcache, so each server gets a separate cache.
  EXPECT_EQ(items.getIDCachePath().filename(), "127.0.0.1_" + port + ".item.idcache");

  // After one record is removed and another archived, each export returns exactly one record: the
  // removed one, the archived one and the one still active.
  ASSERT_TRUE(items.Remove((*list)[0].ID));
  ASSERT_TRUE(items.Archive((*list)[1].ID));
  platform_->Control().ClearLog();
  EXPECT_EQ(items.ExportRemoved()->size(), 1u);
  EXPECT_EQ(items.ExportArchived()->size(), 1u);
  EXPECT_EQ(items.Export()->size(), 1u);
  const auto log = Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].Target, "/api/item/removed");
  EXPECT_EQ(log[1].Target, "/api/item/archived");
  EXPECT_EQ(log[2].Target, "/api/item");
  platform_->Control().ClearLog();

  model::ExportOptions options;
  ASSERT_TRUE(options.SetSinceString("2024-08-04"));
  ASSERT_TRUE(options.SetStatusString("Storniert"));
  (void)items.Export(&options);
  // The since date goes out as epoch milliseconds, and the status name Storniert goes out as
  // cancelled.
  EXPECT_EQ(Only().Target, "/api/item?since=1722729600000&status=cancelled");
}

TEST_F(HandlerTest, LookupUsesTheCacheAndFetchesWhenItIsEmptyOrLacksThePrefix) {
  platform_->Records().Put("api", "item", {{"id", "a1b2"}});
  platform_->Records().Put("api", "item", {{"id", "a1c3"}});
  // An empty cache file forces the first lookup to fetch the list.
  std::ofstream(items.getIDCachePath()) << "[]";
  EXPECT_EQ(items.LookupIDPrefix("a1b").value(), "a1b2");
  EXPECT_EQ(Only().Target, "/api/item/list");
  // a1 matches both cached IDs, so the lookup fails and lists the matches. No request is made
  // because the refreshed cache already holds both.
  EXPECT_EQ(items.LookupIDPrefix("a1").error().Text(), "prefix 'a1' is ambiguous (matches: a1b2, a1c3)");
  EXPECT_EQ(items.LookupIDPrefix("zz99").value(), "zz99");
  EXPECT_TRUE(Log().empty());  // a whole identifier the cache lacks is sent as it stands

  // A record made since the listing is found in a fresh list, which refreshes the cache.
  platform_->Records().Put("api", "item", {{"id", "d4e5"}});
  // d4 matches nothing in the cache, so a fresh list is fetched. That list finds d4e5 and rewrites
  // the cache.
  EXPECT_EQ(items.LookupIDPrefix("d4").value(), "d4e5");
  EXPECT_EQ(Only().Target, "/api/item/list");
  EXPECT_EQ(CacheText(), "[\"a1b2\",\"a1c3\",\"d4e5\"]\n");
  // zz matches nothing even in the fresh list, so it comes back unchanged after the fetch.
  EXPECT_EQ(items.LookupIDPrefix("zz").value(), "zz");
  EXPECT_EQ(Only().Target, "/api/item/list");

  // When no fresh list can be had, the server judges the prefix.
  platform::Fault fault;
  fault.Path = "/api/item/list";
  fault.Status = 500;
  platform_->Control().AddFault(std::move(fault));
  // The list request fails, yet the prefix is still returned as it stands rather than as an error.
  EXPECT_EQ(items.LookupIDPrefix("zz").value(), "zz");
}

TEST_F(HandlerTest, RecordsWithoutIdentifierFailTheListing) {
  ClientHandler<Plain> plain{"plain", "api", "plain"};
  // An empty listing succeeds because no record has to give an identifier. A single record makes
  // the listing fail.
  EXPECT_TRUE(plain.List().has_value());
  platform_->Records().Put("api", "plain", {{"id", "x"}, {"name", "n"}});
  EXPECT_EQ(plain.List().error().Text(), "DTO type of resource plain does not implement GetID()");
}

TEST_F(HandlerTest, ImportValidatesReportsAndSends) {
  // Long enough names that the body is written in several pieces while it is sent.
  std::vector<Item> records(1001, Item{"", std::string(200, 'n'), std::nullopt});
  // A non-ASCII name and embedded quotes check that the body sent is byte for byte what ToJSON
  // produces.
  records[7].Name = "ß \"quoted\"";
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(items.Import(records));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Validating 1001 item objects\nSending 1001 valid item objects to server\n"
            "Importing a large number of objects (1001). This may take some time.\n");
  const auto r = Only();
  EXPECT_EQ(r.Target, "/api/item/import");
  EXPECT_EQ(r.Body, *recordio::ToJSON(records));
  const auto header = [&r](std::string_view name) {
    for (const auto& [n, v] : r.Headers)
      if (n == name) return v;
    return std::string();
  };
  EXPECT_EQ(header("Content-Type"), "application/json");
  // The Content-Length header must match the byte count of the body that was received.
  EXPECT_EQ(header("Content-Length"), std::to_string(r.Body.size()));
  EXPECT_EQ(items.List()->size(), 1001u);

  records.resize(1000);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(items.Import(records));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Validating 1000 item objects\nSending 1000 valid item objects to server\n");
}

TEST_F(HandlerTest, AnImportCountsOnlyWhenTheAnswerIsThePlatformsImportAnswer) {
  struct Case {
    int status;
    std::string body;
    // The error; empty when the import counts.
    std::string error;
  };
  // An import counts on a 2xx answer that has either an empty body with status 204, or a JSON
  // object whose error is absent or empty. An empty 200 body, a list, text or cut-off JSON is
  // refused. A non-empty error is reported.
  const std::vector<Case> cases = {
      {200, R"({"message":"1 imported"})", ""},
      {201, R"( {"message":"1 imported","error":""} )", ""},
      {200, "{}", ""},
      {204, "", ""},
      {200, "not json",
       R"(HTTP POST /api/item/import: the answer 200 OK "not json" is not the platform's import answer)"},
      {200, "", R"(HTTP POST /api/item/import: the answer 200 OK "" is not the platform's import answer)"},
      {200, "[]", R"(HTTP POST /api/item/import: the answer 200 OK "[]" is not the platform's import answer)"},
      {200, R"({"message":)",
       R"(HTTP POST /api/item/import: the answer 200 OK "{\"message\":" is not the platform's import answer)"},
      {200, R"({"error":"db down"})", "HTTP POST /api/item/import: the answer 200 OK reports an error: db down"},
  };
  for (const Case& c : cases) {
    platform::Fault fault;
    fault.Path = "/api/item/import";
    fault.Status = c.status;
    fault.Body = c.body;
    // With Times = 1 each fault answers a single request, so the cases need no clearing between
    // them.
    fault.Times = 1;
    platform_->Control().AddFault(fault);
    ::testing::internal::CaptureStderr();
    const core::Status imported = items.Import({Item{"", "n", std::nullopt}});
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(imported ? "" : imported.error().Text(), c.error) << c.status << " " << c.body;
  }
}

TEST_F(HandlerTest, SyncSendsBase64TextAndUpdatesSince) {
  // The input contains a NUL byte, so it is built with an explicit length of three. The body sent
  // is a JSON string holding the base64 text of those bytes.
  auto answer = items.Sync(std::string("a\0b", 3));
  ASSERT_TRUE(answer.has_value()) << answer.error().Text();
  // The platform answers with the number of bytes it received.
  EXPECT_EQ((*answer)["bytes"], 3);
  auto r = Only();
  EXPECT_EQ(r.Target, "/api/item/sync");
  EXPECT_EQ(r.Body, "\"YQBi\"");
  // A non-empty since becomes a query parameter, and an empty one leaves the query off.
  ASSERT_TRUE(items.Updates("1722729600000").has_value());
  EXPECT_EQ(Only().Target, "/api/item/updates?since=1722729600000");
  ASSERT_TRUE(items.Updates("").has_value());
  EXPECT_EQ(Only().Target, "/api/item/updates");
}

TEST_F(HandlerTest, DryRunAnswers) {
  // In dry-run mode nothing is sent, and every call gets the local 200 OK answer with a message
  // body. Create and Delete treat that answer as a failure, Update and Import as a success,
  // GetByID decodes it into an empty record, and List fails to decode it as a list.
  SetDryRun(true);
  EXPECT_EQ(items.Create(Item{}).error().Text(), "create failed: 200 OK (dry-run)");
  EXPECT_TRUE(items.Update(Item{"x", "", {}}, "x"));
  EXPECT_TRUE(items.Import({Item{}}));
  EXPECT_EQ(items.GetByID("x").value().Name, "");
  EXPECT_TRUE(items.List().error().Text().starts_with("JSON unmarshal: ")) << items.List().error().Text();
  EXPECT_EQ(items.Delete("x").error().Text(), "delete failed: 200 OK (dry-run)");
  EXPECT_TRUE(Log().empty());
}

TEST_F(HandlerTest, WithoutSessionTheLocalAnswerFails) {
  // With the stored session deleted, each call fails locally with Unauthorized before any request
  // goes out.
  EXPECT_TRUE(DeleteSessionId());
  EXPECT_EQ(items.Create(Item{}).error().Text(), "create failed: Unauthorized (No session available)");
  EXPECT_EQ(items.GetByID("x").error().Text(), "item not found: Unauthorized (No session available)");
  EXPECT_EQ(items.List().error().Text(), "list failed: Unauthorized (No session available)");
  EXPECT_TRUE(Log().empty());
}

}  // namespace
}  // namespace dz::client
