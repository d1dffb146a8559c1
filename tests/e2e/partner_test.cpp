/*
 * End-to-end tests of the partner command against a real platform server process. Each test starts
 * signed in through the SignedIn fixture, runs the command line through s.Run or Ok and checks the
 * exit status, standard output and error, the requests the server logged, and the identifier cache
 * file under the config directory. Each Targets() expectation lists only the requests of the steps
 * since the previous call, so Targets() is also called where its result is dropped, to start the
 * next step with an empty list. Prefixes of identifiers resolve through the cache that a listing
 * writes, so several tests list first and clear the server's log after.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "signed_in.h"

namespace dz::e2e {
namespace {

// The two identifiers share the prefix "a1" and part at the third character: "a1" matches both,
// while "a1b" and "a1c" each match one.
constexpr std::string_view kA1b2 = "a1b20000-0000-4000-8000-000000000001";
constexpr std::string_view kA1c3 = "a1c30000-0000-4000-8000-000000000002";

// The partner resource, signed in against a fresh platform server.
class Partner : public SignedIn {
 protected:
  // The cache file is named after the server's host and port and after the resource, so each
  // server and each resource keeps its own list of identifiers.
  std::filesystem::path CacheFile() const { return s.ConfigDir() / (platform.CacheName() + ".partner.idcache"); }
};

TEST_F(Partner, EveryStepOfARecordsLife) {
  RunResult r = Ok({"-f", "json", "partner", "create"}, R"({"companyName":"Alpha GmbH","city":"Köln","Capacity":3})");
  ASSERT_TRUE(r.err.starts_with("new partner created with ID ")) << r.err;
  // The identifier is the 36 characters after the fixed text, the length of a dashed UUID; the
  // next check proves that only a newline follows it.
  const std::string id = r.err.substr(std::string("new partner created with ID ").size(), 36);
  EXPECT_EQ(r.err, "new partner created with ID " + id + "\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Targets(), std::vector<std::string>{"POST /api/partner"});

  // The list form shows the identifier column only.
  r = Ok({"partner", "list"});
  // The ID column is as wide as an identifier: the header "ID" is padded to 36 characters and each
  // row adds a two-space gap, so both lines are 38 characters before the newline.
  EXPECT_EQ(r.out, "ID                                    \n" + id + "  \n");
  EXPECT_EQ(Targets(), std::vector<std::string>{"GET /api/partner/list"});
  // The listing writes every identifier it received as a JSON array; later prefixes are resolved
  // against this file.
  std::ifstream cache(CacheFile());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(cache), {}), "[\"" + id + "\"]\n");

  // A six-character prefix resolves from the cache alone: the only request is the GET of the whole
  // identifier, with no new listing.
  r = Ok({"-f", "json", "partner", "read", id.substr(0, 6)});
  EXPECT_NE(r.out.find(R"("companyName":"Alpha GmbH")"), std::string::npos) << r.out;
  EXPECT_EQ(Targets(), std::vector<std::string>{"GET /api/partner/" + id});

  // The update takes the record's identifier from the JSON body and sends a PUT to that
  // identifier's path.
  r = Ok({"-f", "json", "partner", "update"}, R"({"id":")" + id + R"(","companyName":"Alpha AG"})");
  EXPECT_EQ(r.err, "partner updated\n");
  EXPECT_EQ(Targets(), std::vector<std::string>{"PUT /api/partner/" + id});
  r = Ok({"-f", "json", "partner", "get", id});
  EXPECT_NE(r.out.find(R"("companyName":"Alpha AG")"), std::string::npos) << r.out;
  Targets();

  // After one create and one update the history holds two entries, and the later one names the
  // record and the signed-in account.
  r = Ok({"-f", "json", "partner", "history", id.substr(0, 4)});
  const auto history = nlohmann::json::parse(r.out);
  ASSERT_EQ(history.size(), 2u) << r.out;
  EXPECT_EQ(history[0]["type"], 1);
  EXPECT_EQ(history[1]["type"], 2);
  EXPECT_EQ(history[1]["entityId"], id);
  EXPECT_EQ(history[1]["accountDisplayName"], "demo");
  EXPECT_EQ(Targets(), std::vector<std::string>{"GET /api/partner/" + id + "/history"});

  // Removal is a reversible state, not a deletion: it is a POST to the record's remove path, the
  // record then shows under removed and no longer under list, and restore brings it back.
  r = Ok({"partner", "rm", id.substr(0, 8)});
  EXPECT_EQ(r.err, "partner " + id + " removed\n");
  EXPECT_EQ(r.out, "");
  r = Ok({"-f", "json", "partner", "removed"});
  EXPECT_EQ(nlohmann::json::parse(r.out).size(), 1u) << r.out;
  EXPECT_EQ(nlohmann::json::parse(Ok({"-f", "json", "partner", "list"}).out).size(), 0u);
  r = Ok({"partner", "restore", id});
  EXPECT_EQ(r.err, "partner " + id + " restored\n");
  EXPECT_EQ(Targets(), (std::vector<std::string>{"POST /api/partner/" + id + "/remove", "GET /api/partner/removed",
                                                 "GET /api/partner/list", "POST /api/partner/" + id + "/restore"}));

  // Archiving follows the same pattern as removal, with its own list of archived records.
  r = Ok({"partner", "archive", id});
  EXPECT_EQ(r.err, "partner " + id + " archived\n");
  r = Ok({"-f", "json", "partner", "archived"});
  EXPECT_EQ(nlohmann::json::parse(r.out).size(), 1u) << r.out;
  r = Ok({"partner", "unarchive", id});
  EXPECT_EQ(r.err, "partner " + id + " unarchived\n");
  EXPECT_EQ(Targets(), (std::vector<std::string>{"POST /api/partner/" + id + "/archive", "GET /api/partner/archived",
                                                 "POST /api/partner/" + id + "/unarchive"}));

  // Only del sends a DELETE; afterwards the full export is empty.
  r = Ok({"partner", "del", id});
  EXPECT_EQ(r.err, "partner " + id + " deleted\n");
  EXPECT_EQ(Targets(), std::vector<std::string>{"DELETE /api/partner/" + id});
  EXPECT_EQ(nlohmann::json::parse(Ok({"-f", "json", "partner", "export"}).out).size(), 0u);
}

// Export turns its filter options into query parameters and reports its count on standard error.
TEST_F(Partner, ExportSendsSinceAndStatus) {
  platform.Seed({{"group", "api"}, {"resource", "partner"}, {"count", 3}});
  // The --since day is sent as milliseconds since the epoch at midnight UTC, and the German status
  // name is sent as the server's "cancelled"; none of the three seeded records match this filter.
  RunResult r = Ok({"-f", "json", "partner", "export", "--since", "2024-08-04", "--status", "Storniert"});
  EXPECT_EQ(Targets(), std::vector<std::string>{"GET /api/partner?since=1722729600000&status=cancelled"});
  EXPECT_EQ(r.err, "0 partners exported\n");

  // Without the status filter, all three seeded records come back.
  r = Ok({"-f", "json", "partner", "export", "--since", "2024-08-04"});
  EXPECT_EQ(nlohmann::json::parse(r.out).size(), 3u);
  EXPECT_EQ(r.err, "3 partners exported\n");
  EXPECT_EQ(Targets(), std::vector<std::string>{"GET /api/partner?since=1722729600000"});

  const auto file = s.Home() / "out.csv";
  // With a file argument the records go to that file and nothing is written to standard output.
  r = Ok({"partner", "export", file.string()});
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(r.out, "");

  // A time or status the command cannot parse fails before any request, so the only target logged
  // since the last check is the file export's GET.
  r = s.Run({"partner", "export", "--since", "yesterday-ish"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "invalid time format: cannot parse time string: \"yesterday-ish\"\n");
  r = s.Run({"partner", "export", "--status", "nonsense"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.starts_with("invalid status parameter: ")) << r.out;
  EXPECT_EQ(Targets(), std::vector<std::string>{"GET /api/partner"});
}

// A JSON import reports validation and sending on standard error; at 1001 records it adds the
// notice about a large number of objects, and all records still go to the server in one request.
TEST_F(Partner, ImportOf1001RecordsPrintsProgress) {
  nlohmann::json records = nlohmann::json::array();
  for (int i = 0; i < 1001; ++i) records.push_back({{"companyName", "Firma " + std::to_string(i)}});
  RunResult r =
      Ok({"-f", "json", "partner", "import", "--client", "123e4567-e89b-12d3-a456-426614174000"}, records.dump());
  EXPECT_EQ(r.err,
            "Validating 1001 partner objects\nSending 1001 valid partner objects to server\n"
            "Importing a large number of objects (1001). This may take some time.\n1001 partners imported\n");
  const auto log = platform.Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["target"], "/api/partner/import");
  // The request body is a JSON array that holds every record.
  EXPECT_EQ(nlohmann::json::parse(log[0]["body"].get<std::string>()).size(), 1001u);
  platform.ClearLog();

  // -c is the short form of --client; a client identifier that is not a UUID fails before anything
  // is sent.
  r = s.Run({"-f", "json", "partner", "import", "-c", "not-a-uuid"}, "[]");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Invalid Client ID format: not-a-uuid\n");
  EXPECT_TRUE(Targets().empty());
}

TEST_F(Partner, AmbiguousPrefixIsReportedAndTheRestGoesOn) {
  platform.Seed({{"group", "api"}, {"resource", "partner"}, {"records", {{{"id", kA1b2}}, {{"id", kA1c3}}}}});
  // The listing fills the cache, and clearing the log afterwards keeps only the remove requests in
  // the check below.
  Ok({"partner", "list"});
  platform.ClearLog();
  // "a1" matches both cached identifiers and is reported with its matches, while "a1c" still
  // removes its record; the exit status is 1 because one argument failed.
  RunResult r = s.Run({"partner", "remove", "a1", "a1c"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ID lookup failed for 'a1': prefix 'a1' is ambiguous (matches: " + std::string(kA1b2) + ", " +
                       std::string(kA1c3) + ")\npartner " + std::string(kA1c3) + " removed\n");
  EXPECT_EQ(Targets(), std::vector<std::string>{"POST /api/partner/" + std::string(kA1c3) + "/remove"});

  // An unknown identifier fails on the server; the others are still handled.
  r = s.Run({"partner", "archive", "zz", "a1b"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "HTTP POST /api/partner/zz/archive: http error 404: partner zz not found\npartner " +
                       std::string(kA1b2) + " archived\n");
}

// A prefix that matches no cached identifier fetches a fresh listing, which then resolves it and
// rewrites the cache with both records.
TEST_F(Partner, APrefixOfARecordMadeSinceTheListingIsFoundInAFreshList) {
  platform.Seed({{"group", "api"}, {"resource", "partner"}, {"records", {{{"id", kA1b2}}}}});
  Ok({"partner", "list"});
  platform.Seed({{"group", "api"}, {"resource", "partner"}, {"records", {{{"id", kA1c3}}}}});
  platform.ClearLog();
  Ok({"partner", "read", "a1c"});
  EXPECT_EQ(Targets(), (std::vector<std::string>{"GET /api/partner/list", "GET /api/partner/" + std::string(kA1c3)}));
  std::ifstream cache(CacheFile());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(cache), {}),
            "[\"" + std::string(kA1b2) + "\",\"" + std::string(kA1c3) + "\"]\n");
  // A whole identifier the cache lacks is sent as it stands.
  RunResult r = s.Run({"partner", "read", "a1d40000-0000-4000-8000-000000000003"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Targets(), std::vector<std::string>{"GET /api/partner/a1d40000-0000-4000-8000-000000000003"});
}

// With an empty cache the listing is fetched first; a prefix that still matches nothing is sent
// unchanged, and the server's message becomes the output.
TEST_F(Partner, NotFoundExitsWithTheServersMessage) {
  RunResult r = s.Run({"partner", "read", "zz"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "HTTP GET /api/partner/zz: http error 404: partner zz not found\n");
  EXPECT_EQ(Targets(), (std::vector<std::string>{"GET /api/partner/list", "GET /api/partner/zz"}));
}

TEST_F(Partner, TwoServersOnOneHostKeepTheirOwnIdentifierCaches) {
  // A second server process on another port; it is stopped when `other` leaves scope.
  PlatformProcess other;
  platform.Seed({{"group", "api"}, {"resource", "partner"}, {"records", {{{"id", kA1b2}}}}});
  other.Seed({{"group", "api"}, {"resource", "partner"}, {"records", {{{"id", kA1c3}}}}});
  Ok({"partner", "list"});
  // From here the commands go to the other server, as the request counts below show.
  ASSERT_EQ(s.Run({"--url", other.Url(), "register", "demo-token"}).status, 0);
  ASSERT_EQ(s.Run({"login"}).status, 0);
  Ok({"partner", "list"});
  platform.ClearLog();
  other.ClearLog();

  // Each server's prefix resolves among its own identifiers, without asking for a list again.
  Ok({"partner", "read", "a1"});
  EXPECT_EQ(other.Requests("/api/partner/" + std::string(kA1c3)).size(), 1u);
  EXPECT_EQ(other.Log().size(), 1u);
  // After switching back, the same prefix resolves to the first server's record.
  Ok({"server", platform.Url()});
  Ok({"partner", "read", "a1"});
  EXPECT_EQ(Targets(), std::vector<std::string>{"GET /api/partner/" + std::string(kA1b2)});

  const auto text = [](const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Each cache file holds only its own server's identifier.
  EXPECT_EQ(text(CacheFile()), "[\"" + std::string(kA1b2) + "\"]\n");
  EXPECT_EQ(text(s.ConfigDir() / (other.CacheName() + ".partner.idcache")), "[\"" + std::string(kA1c3) + "\"]\n");
}

TEST_F(Partner, ListFailureNamesTheRequestedPath) {
  // The fault makes the listing answer 500 with the body "{", which is printed as received after
  // the method and path.
  platform.AddFault({{"path", "/api/partner/list"}, {"status", 500}, {"body", "{"}});
  RunResult r = s.Run({"-f", "json", "partner", "list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "HTTP GET /api/partner/list: http error 500: {\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(Partner, DecodingErrorsSayWhatWasFoundWhereAndWhatWasExpected) {
  // A dry run's answer is an object, where the list command expects a list of partners.
  RunResult r = s.Run({"-d", "partner", "list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "DRY RUN\nJSON unmarshal: an object where a list of partners was expected\n");
  // A string where an integer member is expected is named with the member and the record type.
  r = s.Run({"-f", "json", "partner", "import"}, R"([{"companyName":"Typ GmbH","capacity":"viel"}])");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "Error reading: invalid JSON: a text where the whole number member capacity of a partner was expected\n");
  // 1e400 is beyond the range of a double; the message quotes the number as it was written.
  r = s.Run({"-f", "json", "partner", "import"}, R"([{"companyName":"Typ GmbH","capacity":1e400}])");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "Error reading: invalid JSON: \"1e400\" is out of range for the whole number member capacity of a "
            "partner\n");
  // Input that fails to decode is never sent.
  EXPECT_TRUE(Targets().empty());
  // The platform's answers are read alike.
  platform.AddFault({{"path", "/api/partner/list"}, {"status", 200}, {"body", R"([{"capacity":1.5}])"}});
  r = s.Run({"-f", "json", "partner", "list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "JSON unmarshal: the number 1.5 where the whole number member capacity of a partner was expected\n");
}

TEST_F(Partner, DryCreateFails) {
  // A dry create sends nothing, and its simulated answer counts as a failure.
  RunResult r = s.Run({"--dry", "-f", "json", "partner", "create"}, R"({"companyName":"X"})");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "DRY RUN\ncreate failed: 200 OK (dry-run)\n");
  EXPECT_TRUE(Targets().empty());
}

TEST_F(Partner, ResourceCommandAlonePrintsTheExport) {
  platform.Seed({{"group", "api"}, {"resource", "partner"}, {"count", 2}});
  // "p" alone runs the export and prints it as a console table that ends in a blank line.
  RunResult r = Ok({"p"});
  EXPECT_NE(r.out.find("Firma 1 GmbH"), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with("\n\n")) << r.out;
  EXPECT_EQ(Targets(), std::vector<std::string>{"GET /api/partner"});
  // The workbook format is refused for console output before any request is made.
  r = s.Run({"-f", "xlsx", "partner"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "xlsx is only available for export\n");
  EXPECT_TRUE(Targets().empty());
  // Only the exact name is refused: the console lower-cases the name and writes the workbook.
  r = s.Run({"-f", "XLSX", "partner"});
  EXPECT_EQ(r.status, 0);
  // An xlsx workbook is a ZIP archive, so its bytes begin with "PK".
  EXPECT_TRUE(r.out.starts_with("PK")) << r.out.substr(0, 80);
}

TEST_F(Partner, LineBreaksInARecordShowEscapedInTheConsoleForms) {
  platform.Seed({{"group", "api"},
                 {"resource", "partner"},
                 {"records", {{{"id", kA1b2}, {"companyName", "Zeile1\nINJECTED-LINE\r"}}}}});
  // Three console forms: the read table, the wide list and the bare command's export.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"partner", "read", std::string(kA1b2)}, {"-f", "wide", "partner", "list"}, {"partner"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult r = Ok(args);
    EXPECT_NE(r.out.find("Zeile1\\nINJECTED-LINE\\r"), std::string::npos) << r.out;
    // No raw line break may be followed by the injected text, so a record cannot forge an output
    // line.
    EXPECT_EQ(r.out.find("\nINJECTED-LINE"), std::string::npos) << r.out;
  }
  const RunResult json = Ok({"-f", "json", "partner", "read", std::string(kA1b2)});
  // JSON output keeps its own escaping of the same characters.
  EXPECT_NE(json.out.find(R"("companyName":"Zeile1\nINJECTED-LINE\r")"), std::string::npos) << json.out;
}

TEST_F(Partner, AServerErrorShowsItsBidirectionalControlsAndTabsEscaped) {
  // The body's JSON string holds a right-to-left override and, after decoding, a tab; the error
  // line shows both as escapes so that neither reorders nor splits the terminal text.
  platform.AddFault(
      {{"path", "/api/partner/list"}, {"status", 500}, {"body", "{\"error\":\"Bob \u202egpj.exe\\tcol2\"}"}});
  const RunResult r = s.Run({"partner", "list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "HTTP GET /api/partner/list: http error 500: Bob \\u202egpj.exe\\tcol2\n");
}

}  // namespace
}  // namespace dz::e2e
