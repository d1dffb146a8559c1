#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <zip.h>
#include <nlohmann/json.hpp>

#include "bridge_fixtures.h"
#include "harness.h"
#include "platform_process.h"
#include "serve_process.h"
#include "served_bridge.h"

namespace dz::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTableFiles[] = {"accounts.xlsx", "accounts.json", "accounts.yaml", "accounts.csv",
                                            "partners.xlsx", "partners.json", "partners.yaml", "partners.csv",
                                            "clients.xlsx",  "clients.json",  "clients.yaml",  "clients.csv",
                                            "tasks.xlsx",    "tasks.json",    "tasks.yaml",    "tasks.csv"};

// Records whose members the table formats cannot all show: times with milliseconds, a task's
// partner, results and display names, an account's registration tokens.
void SeedRichRecords(const PlatformProcess& platform) {
  platform.Seed({{"group", "admin"},
                 {"resource", "account"},
                 {"records",
                  {{{"id", "a0000000-0000-4000-8000-000000000001"},
                    {"name", "anna"},
                    {"fullName", "Anna Alt"},
                    {"registrationTokens", {"rt-1", "rt-2"}},
                    {"roles", {"admin"}},
                    {"enabled", true},
                    {"lastLogin", 1700000000123}}}}});
  platform.Seed(
      {{"group", "api"},
       {"resource", "client"},
       {"records", {{{"id", "c0000000-0000-4000-8000-000000000001"}, {"companyName", "Kunde AG"}, {"city", "Köln"}}}}});
  // A task with every member its rules ask for.
  const auto task = [](std::string id, std::string reference) {
    return nlohmann::json{{"id", id},
                          {"creditorReference", reference},
                          {"clientReference", "K-" + reference},
                          {"auftragsart", "inkasso"},
                          {"hauptforderung", 100},
                          {"kosten", 10},
                          {"zinsen", 5},
                          {"zahlungen", 0},
                          {"gesamtforderung", 115},
                          {"tageszinsen", 1},
                          {"sStrasse", "Weg 1"},
                          {"sPLZ", "10115"},
                          {"sOrt", "Berlin"},
                          {"gPLZ", "50667"},
                          {"gOrt", "Köln"},
                          {"sName1", "Muster"},
                          {"gName1", "Kunde AG"},
                          {"eKontoinhaber", "Kunde AG"},
                          {"eBIC", "COBADEFFXXX"},
                          {"eIBAN", "DE89370400440532013000"}};
  };
  nlohmann::json first = task("70000000-0000-4000-8000-000000000001", "G-0001");
  first.update({{"einstelldatum", 1700000000123},
                {"partnerId", "00000000-0000-4000-8000-000000000001"},
                {"partnerDisplayName", "Firma 1"},
                {"clientDisplayName", "Kunde AG"},
                {"results", {{"vqr", {{"score", 1.5}, {"text", "ok"}}}}},
                {"meta", {{"created", 1700000000456}, {"modified", 1700000000789}, {"tags", {"eilig"}}}}});
  platform.Seed({{"group", "api"},
                 {"resource", "task"},
                 {"records", {first, task("70000000-0000-4000-8000-000000000002", "G-0002")}}});
}

// The count of `what` in `text`.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

TEST_F(Bridge, PropfindListsTheSixteenFilesAndASecondListingUsesTheCache) {
  Start();
  const RunResult r = CurlStatus({"-X", "PROPFIND", "-H", "Depth: 1", Url("")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(StatusOf(r), "207") << r.out;
  std::set<std::string> hrefs;
  const std::regex href("<D:href>([^<]*)</D:href>");
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), href); it != std::sregex_iterator(); ++it)
    hrefs.insert((*it)[1]);
  std::set<std::string> expected{"/"};
  for (std::string_view name : kTableFiles) expected.insert("/" + std::string(name));
  EXPECT_EQ(hrefs, expected) << r.out;
  // Every file was generated: none is listed empty.
  EXPECT_EQ(Count(r.out, "<D:getcontentlength>0</D:getcontentlength>"), 0u) << r.out;

  // The first listing exports each resource once for its four files; the next one within the cache time none.
  std::vector<std::string> requests = Requests();
  for (const char* path : {"GET /admin/account", "GET /api/partner", "GET /api/client", "GET /api/task"})
    EXPECT_EQ(std::count(requests.begin(), requests.end(), path), 1) << path;
  EXPECT_EQ(requests.size(), 4u) << testing::PrintToString(requests);
  EXPECT_EQ(StatusOf(CurlStatus({"-o", "/dev/null", "-X", "PROPFIND", "-H", "Depth: 1", Url("")})), "207");
  EXPECT_TRUE(Requests().empty());
}

TEST_F(Bridge, GetServesThePlatformsRecordsWithOneExportEach) {
  Start();
  RunResult r = CurlStatus({Url("partners.json")});
  ASSERT_EQ(StatusOf(r), "200") << r.out << r.err;
  const auto partners = nlohmann::json::parse(r.out.substr(0, r.out.size() - 3));
  ASSERT_EQ(partners.size(), 2u) << r.out;
  EXPECT_EQ(partners[0]["companyName"], "Firma 1 GmbH & Co. KG");
  EXPECT_EQ(partners[1]["iban"], "DE89370400440532013000");
  EXPECT_EQ(Requests(), std::vector<std::string>{"GET /api/partner"});

  r = CurlStatus({"-D", "-", Url("partners.csv")});
  EXPECT_TRUE(r.out.starts_with("HTTP/1.1 200 ")) << r.out;
  const std::string body = r.out.substr(r.out.find("\r\n\r\n") + 4);
  EXPECT_NE(body.find("companyName"), std::string::npos) << body;
  EXPECT_NE(body.find("Firma 1 GmbH & Co. KG"), std::string::npos) << body;
  EXPECT_NE(body.find("Firma 2 GmbH & Co. KG"), std::string::npos) << body;
  EXPECT_TRUE(Requests().empty()) << "encoded from the records the first read fetched";
  // Within the cache time the same file is served without asking the platform again.
  EXPECT_EQ(StatusOf(CurlStatus({"-o", "/dev/null", Url("partners.csv")})), "200");
  EXPECT_TRUE(Requests().empty());

  EXPECT_TRUE(serve->WaitForOutput("[virtualfs] generated partners.csv with 2 partners from server\n")) << serve->out;
  EXPECT_EQ(StatusOf(CurlStatus({"-o", "/dev/null", Url("Partners.csv")})), "404");
}

TEST_F(Bridge, PutOfACsvFileImportsItsRecordsOnce) {
  Start();
  const fs::path csv = WriteLocal("new.csv", "companyName,city\nNeue Partner GmbH,Köln\nZweite KG,Bonn\n");
  const RunResult r = CurlStatus({"-T", csv.string(), Url("partners.csv")});
  EXPECT_TRUE(StatusOf(r) == "204" || StatusOf(r) == "201") << r.out << r.err;
  const auto imports = Imports("/api/partner/import");
  ASSERT_EQ(imports.size(), 1u);
  ASSERT_EQ(imports[0].size(), 2u) << imports[0];
  EXPECT_EQ(imports[0][0]["companyName"], "Neue Partner GmbH");
  EXPECT_EQ(imports[0][1]["city"], "Bonn");
  EXPECT_EQ(PartnerNames(), (std::set<std::string>{"Firma 1 GmbH & Co. KG", "Firma 2 GmbH & Co. KG",
                                                   "Neue Partner GmbH", "Zweite KG"}));
  EXPECT_TRUE(serve->WaitForOutput("[virtualfs] successfully imported partners.csv\n")) << serve->out;
}

TEST_F(Bridge, OfficeSaveSequenceImportsOnceAndStopRemovesTheTempFolder) {
  Start();
  const auto dirs = s.OfficeDirs();
  ASSERT_EQ(dirs.size(), 1u);
  // The workbook as the office application stores it: one cell edited.
  const std::string book = EditCell(s.Home() / "edit.xlsx", Download("partners.xlsx"), "Muster1", "Muster-Neu");
  ASSERT_FALSE(book.empty());
  WriteLocal("book.xlsx", book);
  RunResult r;

  // Lock file, temporary file, delete of the document, rename of the temporary file onto it.
  const fs::path lock = WriteLocal("lock", "owner");
  EXPECT_EQ(StatusOf(CurlStatus({"-o", "/dev/null", "-T", lock.string(), Url("~$partners.xlsx")})), "201");
  EXPECT_EQ(StatusOf(CurlStatus({"-o", "/dev/null", "-T", (s.Home() / "book.xlsx").string(), Url("A1B2C3D4.tmp")})),
            "201");
  EXPECT_EQ(StatusOf(CurlStatus({"-o", "/dev/null", "-X", "DELETE", Url("partners.xlsx")})), "204");
  r = CurlStatus({"-o", "/dev/null", "-X", "MOVE", "-H", "Destination: " + Url("partners.xlsx"), "-H", "Overwrite: T",
                  Url("A1B2C3D4.tmp")});
  EXPECT_TRUE(StatusOf(r) == "201" || StatusOf(r) == "204") << r.out;

  const auto imports = Imports("/api/partner/import");
  ASSERT_EQ(imports.size(), 1u);
  ASSERT_EQ(imports[0].size(), 1u) << imports[0];
  EXPECT_EQ(imports[0][0]["companyName"], "Firma 1 GmbH & Co. KG");
  EXPECT_EQ(imports[0][0]["lastName"], "Muster-Neu");
  EXPECT_TRUE(fs::exists(dirs[0] / "~$partners.xlsx"));
  // The document is back and exported afresh.
  r = CurlStatus({"-o", "/dev/null", "-X", "PROPFIND", "-H", "Depth: 0", Url("partners.xlsx")});
  EXPECT_EQ(StatusOf(r), "207");
  EXPECT_TRUE(serve->WaitForOutput("[virtualfs] successfully imported partners.xlsx from temp file A1B2C3D4.tmp\n"))
      << serve->out;

  serve->Signal(SIGTERM);
  EXPECT_EQ(serve->Wait(), 0);
  EXPECT_NE(serve->out.find("Shutting down...\n[virtualfs] cleaned up temp dir: " + dirs[0].string() + "\n"),
            std::string::npos)
      << serve->out;
  EXPECT_FALSE(fs::exists(dirs[0]));
}

TEST_F(Bridge, ASaveThatTheImportRefusesIsAnsweredWithAnError) {
  Start();
  platform.AddFault(
      {{"path", "/api/partner/import"}, {"method", "POST"}, {"status", 500}, {"body", R"({"error":"db down"})"}});
  struct Case {
    std::string name;
    std::string file;
    std::string content;
    std::string status;
    std::size_t imports;
  };
  const std::vector<Case> cases = {
      {"the platform fails", "partners.csv", "companyName\nNeu GmbH\n", "502", 1},
      {"records break the rules", "tasks.csv", "clientReference\nK-1\n", "409", 0},
      {"no records", "partners.json", "[]", "409", 0},
      {"not a workbook", "clients.xlsx", "this is no workbook", "409", 0},
  };
  for (const Case& c : cases) {
    const fs::path file = WriteLocal("upload", c.content);
    const RunResult r = CurlStatus({"-T", file.string(), Url(c.file)});
    EXPECT_EQ(StatusOf(r), c.status) << c.name << ": " << r.out;
    std::size_t imports = 0;
    for (const auto& line : Requests())
      if (line.ends_with("/import")) ++imports;
    EXPECT_EQ(imports, c.imports) << c.name;
  }
  // An office save whose rename fails to import is refused as well.
  const fs::path bad = WriteLocal("bad.tmp", "companyName\nNeu GmbH\n");
  EXPECT_EQ(StatusOf(CurlStatus({"-o", "/dev/null", "-T", bad.string(), Url("X.tmp")})), "201");
  const RunResult moved = CurlStatus({"-X", "MOVE", "-H", "Destination: " + Url("partners.csv"), Url("X.tmp")});
  EXPECT_EQ(StatusOf(moved), "502") << moved.out;
  EXPECT_EQ(PartnerNames(), (std::set<std::string>{"Firma 1 GmbH & Co. KG", "Firma 2 GmbH & Co. KG"}));
}

TEST_F(Bridge, HttpsWithTheServedCertificate) {
  Start({"--http=false"});
  const std::string pem = ServedCertificate(s, port);
  ASSERT_FALSE(pem.empty());
  const fs::path ca = WriteLocal("served.pem", pem);
  const std::string base = "https://localhost:" + std::to_string(port) + "/";
  const std::string resolve = "localhost:" + std::to_string(port) + ":127.0.0.1";
  RunResult r = CurlStatus({"--cacert", ca.string(), "--resolve", resolve, base + "partners.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(StatusOf(r), "200");
  EXPECT_NE(r.out.find("Firma 2 GmbH & Co. KG"), std::string::npos) << r.out;
  const fs::path csv = WriteLocal("new.csv", "companyName\nSicher GmbH\n");
  r = CurlStatus({"--cacert", ca.string(), "--resolve", resolve, "-T", csv.string(), base + "partners.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Imports("/api/partner/import").size(), 1u);
}

TEST_F(Bridge, CadaverListsDownloadsAndUploads) {
  Start();
  const fs::path upload = WriteLocal("upload.csv", "companyName,city\nCadaver GmbH,Hamburg\n");
  const fs::path download = s.Home() / "download.csv";
  const std::string script =
      "ls\nget partners.csv " + download.string() + "\nput " + upload.string() + " partners.csv\nquit\n";
  const RunResult r = RunProcess("/usr/bin/cadaver", {Url("")}, s.Env(), script);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (std::string_view name : kTableFiles)
    EXPECT_NE(r.out.find(std::string(name)), std::string::npos) << name << "\n" << r.out;
  std::ifstream in(download);
  const std::string downloaded((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(downloaded.find("Firma 1 GmbH & Co. KG"), std::string::npos) << downloaded;
  const auto imports = Imports("/api/partner/import");
  ASSERT_EQ(imports.size(), 1u) << r.out;
  EXPECT_EQ(imports[0][0]["companyName"], "Cadaver GmbH");
}

TEST_F(Bridge, ReadOnlyServesFilesAndRefusesSaves) {
  Start({"--read-only"});
  EXPECT_NE(CurlStatus({Url("partners.csv")}).out.find("Firma 1 GmbH & Co. KG"), std::string::npos);
  const fs::path csv = WriteLocal("new.csv", "companyName\nNeu GmbH\n");
  const RunResult r = CurlStatus({"-T", csv.string(), Url("partners.csv")});
  EXPECT_EQ(r.out, "read-only403");
  EXPECT_TRUE(Imports("/api/partner/import").empty());
}

TEST_F(Bridge, BasicAuthenticationGuardsTheFiles) {
  Start({"--user", "a", "--pass", "b"});
  RunResult r = Curl(s, {"-i", Url("partners.json")});
  EXPECT_TRUE(r.out.starts_with("HTTP/1.1 401")) << r.out;
  EXPECT_NE(r.out.find("\r\nWWW-Authenticate: Basic realm=\"WebDAV\"\r\n"), std::string::npos) << r.out;
  EXPECT_TRUE(Requests().empty()) << "a refused request reaches no platform";
  r = Curl(s, {"-u", "a:b", Url("partners.json")});
  EXPECT_EQ(nlohmann::json::parse(r.out).size(), 2u) << r.out;
}

// A save through the bridge changes on the platform exactly what the user changed: saving a file
// as exported changes no record, and one changed cell changes that member only.
class BridgeSaves : public Bridge {
 protected:
  void SetUp() override {
    Bridge::SetUp();
    SeedRichRecords(platform);
    platform.ClearLog();
  }
};

TEST_F(BridgeSaves, EveryFileSavedAsExportedLeavesTheRecordsAsTheyWere) {
  Start();
  const auto before = Listings();
  for (std::string_view name : kTableFiles) {
    const std::string exported = Download(name);
    ASSERT_FALSE(exported.empty()) << name;
    EXPECT_EQ(Upload(name, exported), "204") << name;
    for (const std::string& request : Requests()) EXPECT_FALSE(request.ends_with("/import")) << name << ": " << request;
  }
  EXPECT_EQ(Listings(), before);
  EXPECT_TRUE(serve->WaitForOutput("[virtualfs] nothing to import: the saved tasks are those on the server\n"));
}

TEST_F(BridgeSaves, OneChangedCellChangesThatMemberOnly) {
  Start();
  for (const Resource& resource : kResources) {
    std::string value = resource.value;
    for (std::string_view format : {"xlsx", "json", "yaml", "csv"}) {
      const std::string name = resource.base + "." + std::string(format);
      SCOPED_TRACE(name);
      const std::string before = Listing(resource.word);
      ASSERT_NE(before.find('"' + value + '"'), std::string::npos) << before;
      // The other files of the resource show the previous save at once.
      const std::string exported = Download(name);
      const std::string edited = value + " " + std::string(format);
      std::string saved = exported;
      if (format == "xlsx") {
        saved = EditCell(s.Home() / "edit.xlsx", exported, value, edited);
      } else {
        const std::size_t at = saved.find(value);
        ASSERT_NE(at, std::string::npos) << saved;
        saved.replace(at, value.size(), edited);
      }
      ASSERT_FALSE(saved.empty());
      EXPECT_EQ(Upload(name, saved), "204");
      // A client that checks its upload finds the bytes it sent.
      EXPECT_EQ(Download(name), saved);
      std::string expected = before;
      expected.replace(expected.find('"' + value + '"'), value.size() + 2, '"' + edited + '"');
      EXPECT_EQ(Listing(resource.word), expected);
      value = edited;
    }
  }
}

// The requests an office suite's own WebDAV access sends to open, edit one cell of and store the
// tasks workbook: it locks the document, keeps a lock file beside it, stores the document under
// its lock and removes the lock file when it closes.
TEST_F(BridgeSaves, AnOfficeSuiteStoresTheTasksWorkbookWithOneEditedCell) {
  Start();
  const std::string before = Listing("task");
  RunResult r = CurlStatus({"-o", "/dev/null", "-X", "PROPFIND", "-H", "Depth: 0", Url("tasks.xlsx")});
  EXPECT_EQ(StatusOf(r), "207");
  r = Curl(s, {"-s", "-D", "-", "-o", "/dev/null", "-X", "LOCK", "-H", "Timeout: Second-180", "-H",
               "Content-Type: application/xml", "--data-binary", kLockInfo, Url("tasks.xlsx")});
  const std::smatch match = [&] {
    std::smatch m;
    std::regex_search(r.out, m, std::regex("Lock-Token: (<[^>]+>)"));
    return m;
  }();
  ASSERT_FALSE(match.empty()) << r.out;
  const std::string token = match[1];
  const std::string exported = Download("tasks.xlsx");
  EXPECT_EQ(Upload(".~lock.tasks.xlsx%23", ",office user,host,14.12.2026 23:00,file:///;"), "201");
  const std::string saved = EditCell(s.Home() / "edit.xlsx", exported, "G-0002", "G-0002 geprüft");
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(Upload("tasks.xlsx", saved, {"-H", "If: (" + token + ")"}), "204");
  EXPECT_EQ(StatusOf(CurlStatus({"-o", "/dev/null", "-X", "UNLOCK", "-H", "Lock-Token: " + token, Url("tasks.xlsx")})),
            "204");
  EXPECT_EQ(StatusOf(CurlStatus({"-o", "/dev/null", "-X", "DELETE", Url(".~lock.tasks.xlsx%23")})), "204");

  const auto imports = Imports("/api/task/import");
  ASSERT_EQ(imports.size(), 1u);
  ASSERT_EQ(imports[0].size(), 1u) << imports[0];
  EXPECT_EQ(imports[0][0]["creditorReference"], "G-0002 geprüft");
  std::string expected = before;
  expected.replace(expected.find("\"G-0002\""), 8, "\"G-0002 geprüft\"");
  EXPECT_EQ(Listing("task"), expected);
  EXPECT_TRUE(s.OfficeDirs().size() == 1 && !fs::exists(s.OfficeDirs()[0] / ".~lock.tasks.xlsx#"));
}

// The same edit stored through a mounted folder: temporary file, delete of the document, rename.
TEST_F(BridgeSaves, AMountedFolderStoresTheTasksWorkbookWithOneEditedCell) {
  Start();
  const std::string before = Listing("task");
  const std::string saved = EditCell(s.Home() / "edit.xlsx", Download("tasks.xlsx"), "G-0001", "G-0001 neu");
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(Upload("lu123.tmp", saved), "201");
  EXPECT_EQ(StatusOf(CurlStatus({"-o", "/dev/null", "-X", "DELETE", Url("tasks.xlsx")})), "204");
  const RunResult r =
      CurlStatus({"-o", "/dev/null", "-X", "MOVE", "-H", "Destination: " + Url("tasks.xlsx"), Url("lu123.tmp")});
  EXPECT_EQ(StatusOf(r), "201");
  std::string expected = before;
  expected.replace(expected.find("\"G-0001\""), 8, "\"G-0001 neu\"");
  EXPECT_EQ(Listing("task"), expected);
  EXPECT_EQ(Download("tasks.xlsx"), saved);
}

TEST_F(Bridge, AnEmptyResourceIsAnEmptyTableThatIsCached) {
  ASSERT_EQ(s.Run({"account", "delete", "a0000000-0000-4000-8000-000000000001"}).status, 0);
  platform.ClearLog();
  Start();
  RunResult r = CurlStatus({"-X", "PROPFIND", "-H", "Depth: 1", Url("")});
  EXPECT_EQ(StatusOf(r), "207");
  EXPECT_EQ(Download("accounts.json"), "[]");
  EXPECT_EQ(Download("accounts.csv").substr(0, 3), "id;");
  EXPECT_EQ(Download("accounts.csv").find('\n'), Download("accounts.csv").size() - 1) << "the header row alone";
  EXPECT_EQ(Requests().size(), 4u) << "one export per resource";
  EXPECT_EQ(StatusOf(CurlStatus({"-o", "/dev/null", "-X", "PROPFIND", "-H", "Depth: 1", Url("")})), "207");
  EXPECT_TRUE(Requests().empty());
}

// `csv` (separated by ";") without the column headed `column`.
std::string WithoutColumn(const std::string& csv, const std::string& column) {
  std::istringstream in(csv);
  std::string line, out;
  std::optional<std::size_t> drop;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::istringstream row(line);
    for (std::string cell; std::getline(row, cell, ';');) cells.push_back(cell);
    if (line.ends_with(';')) cells.emplace_back();
    if (!drop) drop = std::ranges::find(cells, column) - cells.begin();
    if (*drop < cells.size()) cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(*drop));
    for (std::size_t i = 0; i < cells.size(); ++i) out += (i > 0 ? ";" : "") + cells[i];
    out += '\n';
  }
  return out;
}

TEST_F(BridgeMerges, AnOldCopySavedAfterANewerEditKeepsThatEdit) {
  struct Case {
    const char* name;
    const char* member;  // the member of the second partner edited in the old copy; none when empty
    const char* from;
    const char* to;
    bool ifMatch;  // the save names the old copy by its entity tag
  };
  const Case cases[] = {
      {"saved unchanged", "", "", "", false},
      {"one cell edited", "phone", "+49 30 2", "+49 30 222", false},
      {"one cell edited, If-Match naming the copy", "lastName", "Muster2", "Muster2 neu", true},
  };
  Start();
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [old, tag] = DownloadWithTag("partners.csv");
    ASSERT_FALSE(tag.empty());
    // Another client changes the first partner's street; a listing makes every file current.
    const std::string street = "Ring " + std::to_string(++round);
    EditThroughJson(kFirst, "street", street);
    EXPECT_EQ(StatusOf(CurlStatus({"-o", "/dev/null", "-X", "PROPFIND", "-H", "Depth: 1", Url("")})), "207");
    // Another client sees the newer street; the old copy's client has not fetched it.
    EXPECT_NE(Curl(s, {"-sf", "-A", "another client", Url("partners.json")}).out.find(street), std::string::npos);
    EXPECT_EQ(old.find(street), std::string::npos);
    platform.ClearLog();

    const std::string saved = ReplacedAll(old, c.from, c.to);
    std::vector<std::string> extra;
    if (c.ifMatch) extra = {"-H", "If-Match: " + tag};
    EXPECT_EQ(Upload("partners.csv", saved, extra), "204");
    const auto imports = Imports("/api/partner/import");
    const auto partners = Partners();
    EXPECT_EQ(partners.at(std::string(kFirst))["street"], street) << "the newer edit stays";
    if (std::string_view(c.member).empty()) {
      EXPECT_TRUE(imports.empty()) << imports.size();
    } else {
      ASSERT_EQ(imports.size(), 1u);
      ASSERT_EQ(imports[0].size(), 1u) << imports[0];
      EXPECT_EQ(partners.at(std::string(kSecond))[c.member], c.to);
    }
  }
  // An If-Match that names no kept content still fails.
  EXPECT_EQ(Upload("partners.csv", Download("partners.csv"), {"-H", R"(If-Match: "0123")"}), "412");
}

TEST_F(BridgeMerges, ARowWithoutIdentifierSavedTwiceBecomesOneRecord) {
  Start();
  const std::string served = Download("partners.csv");
  std::string row = served.substr(served.find(std::string(kSecond)));
  row = row.substr(0, row.find('\n') + 1);
  row = ReplacedAll(ReplacedAll(ReplacedAll(row, std::string(kSecond), ""), "Firma 2", "Neue Firma"), "Muster2",
                    "Neumann");
  const std::string first = served + row;
  EXPECT_EQ(Upload("partners.csv", first), "204");
  ASSERT_EQ(Partners().size(), 3u);

  // The same copy saved again with the new row and another partner edited, and then once more.
  const std::string second = ReplacedAll(ReplacedAll(first, "Neumann", "Neumann-Schulz"), "Muster1", "Muster1a");
  EXPECT_EQ(Upload("partners.csv", second), "204");
  EXPECT_EQ(Upload("partners.csv", second), "204");
  const auto partners = Partners();
  ASSERT_EQ(partners.size(), 3u) << "the row is one partner";
  std::set<std::string> lastNames;
  for (const auto& [id, p] : partners) lastNames.insert(p.value("lastName", ""));
  EXPECT_EQ(lastNames, (std::set<std::string>{"Muster1a", "Muster2", "Neumann-Schulz"}));
}

TEST_F(BridgeMerges, NewRowsSavedAgainWithOneEditedKeepTheirRecords) {
  Start();
  // Three new rows that share their city, as an office suite stores them below the served ones.
  const std::string served = Download("partners.csv");
  const std::string header = served.substr(0, served.find_first_of("\r\n"));
  const auto row = [&](const std::string& name) {
    std::string cells;
    std::istringstream columns(header);
    bool first = true;
    for (std::string column; std::getline(columns, column, ';'); first = false) {
      if (!first) cells += ';';
      if (column == "companyName") cells += name;
      if (column == "city") cells += "Halle";
    }
    return cells + "\n";
  };
  const std::string first = served + row("Neu 1") + row("Neu 2") + row("Neu 3");
  EXPECT_EQ(Upload("partners.csv", first), "204");
  ASSERT_EQ(Partners().size(), 5u);
  // The same copy with the second new row edited: it renames its partner, the others stay.
  platform.ClearLog();
  EXPECT_EQ(Upload("partners.csv", ReplacedAll(first, "Neu 2;", "Neu 2 GmbH;")), "204");
  const auto imports = Imports("/api/partner/import");
  ASSERT_EQ(imports.size(), 1u);
  ASSERT_EQ(imports[0].size(), 1u) << imports[0];
  EXPECT_EQ(imports[0][0]["companyName"], "Neu 2 GmbH");
  EXPECT_FALSE(imports[0][0].value("id", "").empty()) << imports[0];
  EXPECT_EQ(PartnerNames(),
            (std::set<std::string>{"Firma 1 GmbH & Co. KG", "Firma 2 GmbH & Co. KG", "Neu 1", "Neu 2 GmbH", "Neu 3"}));
}

TEST_F(BridgeMerges, AMemberTheSavedFileLacksStaysAsItIs) {
  struct Case {
    const char* name;
    const char* file;
    std::function<std::string(const std::string&)> save;
    const char* member;  // the first partner's member the save changes, to "Leipzig"
  };
  const Case cases[] = {
      {"partners.csv without the email column", "partners.csv",
       [](const std::string& csv) { return ReplacedAll(WithoutColumn(csv, "email"), "Hauptstraße 1", "Leipzig"); },
       "street"},
      {"partners.json without the phone key", "partners.json",
       [](const std::string& text) {
         nlohmann::json partners = nlohmann::json::parse(text);
         for (auto& p : partners) {
           p.erase("phone");
           if (p["id"] == std::string(kFirst)) p["lastName"] = "Leipzig";
         }
         return partners.dump();
       },
       "lastName"},
      {"id;city PUT to partners.csv", "partners.csv",
       [](const std::string&) { return "id;city\n" + std::string(kFirst) + ";Leipzig\n"; }, "city"},
  };
  Start();
  // No case downloads the file the case before saved, which would show the saved bytes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto expected = Partners();
    const std::string saved = c.save(Download(c.file));
    ASSERT_NE(saved.find("Leipzig"), std::string::npos);
    EXPECT_EQ(Upload(c.file, saved), "204");
    expected.at(std::string(kFirst))[c.member] = "Leipzig";
    EXPECT_EQ(Partners(), expected);
  }
}

TEST_F(BridgeMerges, ASavedFileKeepsItsBytesWhenASiblingsSaveChangesTheRecords) {
  Start();
  // The records indented and without the phone key: a save that changes nothing.
  nlohmann::json partners = nlohmann::json::parse(Download("partners.json"));
  for (auto& p : partners) p.erase("phone");
  const std::string saved = partners.dump(2);
  platform.ClearLog();
  ASSERT_EQ(Upload("partners.json", saved), "204");
  EXPECT_TRUE(Imports("/api/partner/import").empty());
  // Each save through partners.csv changes a record, one that partners.json leaves out and one it
  // shows; within the ten seconds after its save partners.json shows the bytes saved either way
  // (what it shows after them is tested with a test clock).
  struct Case {
    const char* name;
    const char* column;
    const char* value;
  };
  const Case cases[] = {
      {"a member the saved file leaves out", "phone", "+49 30 999"},
      {"a member the saved file shows", "lastName", "Muster1 neu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Upload("partners.csv", WithCell(Download("partners.csv"), kFirst, c.column, c.value)), "204");
    EXPECT_EQ(Partners().at(std::string(kFirst))[c.column], c.value);
    EXPECT_EQ(Download("partners.json"), saved);
  }
}

TEST_F(BridgeMerges, MembersTheProgramDoesNotKnowAreKept) {
  platform.Seed({{"group", "admin"},
                 {"resource", "account"},
                 {"records",
                  {{{"id", "a0000000-0000-4000-8000-000000000002"},
                    {"name", "bert"},
                    {"fullName", "Bert Bauer"},
                    {"email", "bert@example.com"},
                    {"preferences", {{"theme", "dark"}}}}}}});
  platform.ClearLog();
  Start();
  const std::string csv = Download("accounts.csv");
  EXPECT_EQ(csv.find("bert@example.com"), std::string::npos) << "the account type has no e-mail";
  EXPECT_EQ(Upload("accounts.csv", ReplacedAll(csv, "Bert Bauer", "Bert Berger")), "204");
  const auto imports = Imports("/admin/account/import");
  ASSERT_EQ(imports.size(), 1u);
  ASSERT_EQ(imports[0].size(), 1u) << imports[0];
  EXPECT_EQ(imports[0][0]["fullName"], "Bert Berger");
  EXPECT_EQ(imports[0][0]["email"], "bert@example.com");
  EXPECT_EQ(imports[0][0]["preferences"], (nlohmann::json{{"theme", "dark"}}));
}

TEST_F(BridgeMerges, NumberLikeTextsASpreadsheetWroteBackAreUnchanged) {
  struct Case {
    const char* member;
    const char* stored;
    const char* saved;  // as a spreadsheet's Standard column type writes it back
    const char* after;  // what the platform holds after the save
  };
  const Case cases[] = {
      {"zip", "04109", "4109", "04109"},
      {"accountNumber", "0012345678", "12345678", "0012345678"},
      {"phone", "+493419876543", "493419876543", "+493419876543"},
      {"ref", "12E3", "12000", "12E3"},
      {"bankIdentifier", "1.10", "1.1", "1.10"},
      {"commercialRegister", "1234567890123456789", "1.23456789012346E+018", "1234567890123456789"},
      // Another number, or a text that is no number, is a change.
      {"districtCourt", "04109", "4110", "4110"},
      {"holder", "+49 341 9876543", "4.93419876543E+011", "4.93419876543E+011"},
  };
  nlohmann::json ost = {
      {"id", "00000000-0000-4000-8000-000000000003"}, {"companyName", "Ost GmbH"}, {"lastName", "Ost"}};
  for (const Case& c : cases) ost[c.member] = c.stored;
  platform.Seed({{"group", "api"}, {"resource", "partner"}, {"records", {ost}}});
  platform.ClearLog();
  Start();
  // As an office suite's default CSV import reads and saves them, with one other cell edited.
  std::string csv = WithCell(Download("partners.csv"), ost["id"].get<std::string>(), "companyName", "Ost AG");
  for (const Case& c : cases) csv = WithCell(csv, ost["id"].get<std::string>(), c.member, c.saved);
  EXPECT_EQ(Upload("partners.csv", csv), "204");
  const nlohmann::json after = Partners().at(ost["id"].get<std::string>());
  EXPECT_EQ(after["companyName"], "Ost AG");
  for (const Case& c : cases) EXPECT_EQ(after[c.member], c.after) << c.member;
}

TEST_F(BridgeBases, ARowAddedToAFreshCopyIsANewRecord) {
  struct Case {
    const char* name;
    const char* creator;  // the client that saves Gamma's row
    const char* fetcher;  // the client that fetches the fresh copy
    const char* saver;    // the client that saves the fresh copy with Delta's row
  };
  const Case cases[] = {
      {"the client that created the record", "curl", "curl", "curl"},
      {"another client", "curl", "office", "office"},
      {"a client never seen, whose fresh copy another client fetched", "curl", "office 2", "never seen"},
  };
  Start();
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string gamma = "Gamma GmbH " + std::to_string(++round);
    const std::string delta = "Delta AG " + std::to_string(round);
    ASSERT_EQ(Upload("partners.csv", "id;companyName;city\n;" + gamma + ";Gera " + std::to_string(round) + "\n",
                     {"-A", c.creator}),
              "204");
    auto names = CompanyNames();
    ASSERT_EQ(names.count(gamma), 1u);
    // A change through another file follows; within ten seconds of Gamma's save partners.csv still
    // shows the bytes saved, Gamma's row without its id, which stands for Gamma.
    EditThroughJson(kSecond, "city", "Halle " + std::to_string(round));
    const std::string fresh = DownloadAs(c.fetcher, "partners.csv");
    ASSERT_NE(fresh.find(gamma), std::string::npos);
    EXPECT_EQ(Upload("partners.csv", WithRow(fresh, {{"companyName", delta}, {"city", "Dresden"}}), {"-A", c.saver}),
              "204");
    names.insert(delta);
    EXPECT_EQ(CompanyNames(), names) << "Gamma stays, Delta is new";
  }
}

TEST_F(BridgeBases, AnEditBackToAnOlderValueIsSaved) {
  enum class Access { Plain, IfMatch, Lock };
  struct Case {
    const char* name;
    Access access;
    bool otherEdit;  // another client changes the city between the two saves
  };
  const Case cases[] = {
      {"back to the value before the own save", Access::Plain, false},
      {"back to the own save's value after another client's", Access::Plain, true},
      {"with If-Match, back to the value before the own save", Access::IfMatch, false},
      {"with If-Match, back to the own save's value after another client's", Access::IfMatch, true},
      {"under a lock, back to the value before the own save", Access::Lock, false},
      {"under a lock, back to the value before the own save after another client's", Access::Lock, true},
  };
  Start();
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string n = std::to_string(++round);
    std::string token;
    if (c.access == Access::Lock) {
      const RunResult r = Curl(s, {"-s", "-D", "-", "-o", "/dev/null", "-X", "LOCK", "-H", "Timeout: Second-180", "-H",
                                   "Content-Type: application/xml", "--data-binary", kLockInfo, Url("partners.csv")});
      std::smatch m;
      ASSERT_TRUE(std::regex_search(r.out, m, std::regex("Lock-Token: (<[^>]+>)"))) << r.out;
      token = m[1];
    }
    // The client's save with the headers its access mode adds, naming the copy it was made from.
    const auto save = [&](const std::string& bytes, const std::string& tag) {
      std::vector<std::string> extra = {"-A", "office"};
      if (c.access == Access::IfMatch) extra.insert(extra.end(), {"-H", "If-Match: " + tag});
      if (c.access == Access::Lock) extra.insert(extra.end(), {"-H", "If: (" + token + ")"});
      return Upload("partners.csv", bytes, extra);
    };
    auto [served, tag] = DownloadWithTag("partners.csv", "office");
    const std::string before = Partners().at(std::string(kFirst))["city"];
    const std::string own = "Lübeck " + n;
    ASSERT_EQ(save(WithCell(served, kFirst, "city", own), tag), "204");
    // The other client saves partners.csv, which then shows its bytes; under the lock, which
    // refuses that, it saves partners.json, and partners.csv goes on showing the own save's bytes.
    const bool othersShown = c.otherEdit && c.access != Access::Lock;
    if (othersShown) {
      const RunResult other = Curl(s, {"-sf", "-A", "another client", Url("partners.csv")});
      ASSERT_EQ(Upload("partners.csv", WithCell(other.out, kFirst, "city", "Kiel " + n), {"-A", "another client"}),
                "204");
    } else if (c.otherEdit) {
      const RunResult other = Curl(s, {"-sf", "-A", "another client", Url("partners.json")});
      nlohmann::json partners = nlohmann::json::parse(other.out);
      for (auto& p : partners)
        if (p["id"] == kFirst) p["city"] = "Kiel " + n;
      ASSERT_EQ(Upload("partners.json", partners.dump(), {"-A", "another client"}), "204");
    }
    // A fresh copy: it shows the other client's city when that client saved partners.csv, else the
    // own save.
    std::tie(served, tag) = DownloadWithTag("partners.csv", "office");
    const std::string shown = othersShown ? "Kiel " + n : own;
    ASSERT_NE(served.find(shown), std::string::npos) << served;
    const std::string back = othersShown ? own : before;
    const std::string email = "neu" + n + "@example.com";
    platform.ClearLog();
    ASSERT_EQ(save(WithCell(WithCell(served, kFirst, "city", back), kSecond, "email", email), tag), "204");
    const auto partners = Partners();
    EXPECT_EQ(partners.at(std::string(kFirst))["city"], back);
    EXPECT_EQ(partners.at(std::string(kSecond))["email"], email);
    if (c.access == Access::Lock) {
      EXPECT_EQ(
          StatusOf(CurlStatus({"-o", "/dev/null", "-X", "UNLOCK", "-H", "Lock-Token: " + token, Url("partners.csv")})),
          "204");
    }
  }
}

TEST_F(BridgeBases, ARecordRemovedOnThePlatformIsNotBroughtBack) {
  platform.Seed({{"group", "api"}, {"resource", "partner"}, {"count", 2}, {"first", 3}});
  platform.ClearLog();
  const std::string third = "00000000-0000-4000-8000-000000000003";
  const std::string fourth = "00000000-0000-4000-8000-000000000004";
  Start();
  const std::string copy = Download("partners.csv");
  ASSERT_EQ(s.Run({"partner", "remove", std::string(kFirst)}).status, 0);
  ASSERT_EQ(s.Run({"partner", "delete", std::string(kSecond)}).status, 0);
  ASSERT_EQ(s.Run({"partner", "archive", third}).status, 0);
  platform.ClearLog();

  // The records the copy holds unchanged stay as the platform has them; the edited one changes.
  EXPECT_EQ(Upload("partners.csv", WithCell(copy, fourth, "city", "Jena")), "204");
  const auto imports = Imports("/api/partner/import");
  ASSERT_EQ(imports.size(), 1u);
  ASSERT_EQ(imports[0].size(), 1u) << imports[0];
  EXPECT_EQ(imports[0][0]["id"], fourth);
  auto partners = Partners();
  ASSERT_EQ(partners.size(), 1u);
  EXPECT_EQ(partners.at(fourth)["city"], "Jena");
  const std::string removed = s.Run({"-f", "json", "partner", "removed"}).out;
  const std::string archived = s.Run({"-f", "json", "partner", "archived"}).out;
  EXPECT_NE(removed.find(std::string(kFirst)), std::string::npos);
  EXPECT_NE(archived.find(third), std::string::npos);
  EXPECT_EQ(archived.find(std::string(kFirst)), std::string::npos);

  // An edit of a record the platform no longer lists refuses the save, and nothing is imported.
  for (const std::string& gone : {std::string(kFirst), std::string(kSecond), third}) {
    SCOPED_TRACE(gone);
    platform.ClearLog();
    const fs::path file =
        WriteLocal("gone.csv", WithCell(WithCell(copy, fourth, "city", "Gera"), gone, "city", "Suhl"));
    const RunResult r = CurlStatus({"-T", file.string(), Url("partners.csv")});
    EXPECT_EQ(StatusOf(r), "409");
    EXPECT_NE(r.out.find("no longer lists " + gone), std::string::npos) << r.out;
    EXPECT_TRUE(Imports("/api/partner/import").empty());
  }
  partners = Partners();
  ASSERT_EQ(partners.size(), 1u);
  EXPECT_EQ(partners.at(fourth)["city"], "Jena");
}

TEST_F(BridgeBases, TheSameNewRowsSavedTwiceAtOnceAreCreatedOnce) {
  Start();
  const std::string served = Download("partners.csv");
  std::size_t expected = 2;
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    const std::string n = std::to_string(round);
    const std::string saved = WithRow(WithRow(served, {{"companyName", "Neu A" + n}}), {{"companyName", "Neu B" + n}});
    const fs::path file = WriteLocal("twice" + n + ".csv", saved);
    const auto put = [&] { return CurlStatus({"-o", "/dev/null", "-T", file.string(), Url("partners.csv")}); };
    // The platform takes a moment over the first import, so that the second save arrives meanwhile.
    platform.AddFault({{"path", "/api/partner/import"}, {"method", "POST"}, {"delayMs", 500}, {"times", 1}});
    auto first = std::async(std::launch::async, put);
    auto second = std::async(std::launch::async, put);
    EXPECT_EQ(StatusOf(first.get()), "204");
    EXPECT_EQ(StatusOf(second.get()), "204");
    expected += 2;
    const auto names = CompanyNames();
    EXPECT_EQ(names.size(), expected);
    EXPECT_EQ(names.count("Neu A" + n), 1u);
    EXPECT_EQ(names.count("Neu B" + n), 1u);
  }
}

TEST_F(BridgeBases, AClientThatGivesUpWhileThePlatformIsSlowAndSavesAgainCreatesTheRowsOnce) {
  Start();
  const std::string saved =
      WithRow(WithRow(Download("partners.csv"), {{"companyName", "Langsam A"}}), {{"companyName", "Langsam B"}});
  const fs::path file = WriteLocal("slow.csv", saved);
  platform.AddFault({{"path", "/api/partner/import"}, {"method", "POST"}, {"delayMs", 3000}, {"times", 1}});
  platform.ClearLog();
  const RunResult gaveUp = CurlStatus({"-o", "/dev/null", "--max-time", "1", "-T", file.string(), Url("partners.csv")});
  EXPECT_NE(gaveUp.status, 0) << "the first save outlasts the client's patience";
  EXPECT_EQ(StatusOf(CurlStatus({"-o", "/dev/null", "-T", file.string(), Url("partners.csv")})), "204");
  EXPECT_EQ(Imports("/api/partner/import").size(), 1u) << "the second save finds the first one's rows";
  const auto names = CompanyNames();
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(names.count("Langsam A"), 1u);
  EXPECT_EQ(names.count("Langsam B"), 1u);
}

TEST_F(BridgeBases, TwoFilesSavedAtOnceWithoutChangesKeepTheirBytes) {
  Start();
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    // The same records written otherwise: the JSON indented, the workbook packed anew.
    const std::string json = nlohmann::json::parse(Download("partners.json")).dump(round);
    const std::string xlsx = EditCell(s.Home() / "same.xlsx", Download("partners.xlsx"), "Muster1", "Muster1");
    ASSERT_FALSE(xlsx.empty());
    ASSERT_NE(json, Download("partners.json"));
    const fs::path jsonFile = WriteLocal("same.json", json);
    const fs::path xlsxFile = WriteLocal("same-upload.xlsx", xlsx);
    platform.ClearLog();
    auto jsonPut = std::async(std::launch::async, [&] {
      return CurlStatus({"-o", "/dev/null", "-T", jsonFile.string(), Url("partners.json")});
    });
    auto xlsxPut = std::async(std::launch::async, [&] {
      return CurlStatus({"-o", "/dev/null", "-T", xlsxFile.string(), Url("partners.xlsx")});
    });
    EXPECT_EQ(StatusOf(jsonPut.get()), "204");
    EXPECT_EQ(StatusOf(xlsxPut.get()), "204");
    EXPECT_TRUE(Imports("/api/partner/import").empty());
    EXPECT_EQ(Download("partners.json"), json);
    EXPECT_EQ(Download("partners.xlsx"), xlsx);
  }
}

// Partners whose texts hold commas, as addresses, firm names and notes do.
class BridgeCommas : public BridgeMerges {
 protected:
  static constexpr std::string_view kCommas = "00000000-0000-4000-8000-000000000003";

  void SetUp() override {
    BridgeMerges::SetUp();
    platform.Seed({{"group", "api"},
                   {"resource", "partner"},
                   {"records",
                    {{{"id", kCommas},
                      {"companyName", "Schulz, Weber & Partner mbB"},
                      {"email", "kanzlei@example.com"},
                      {"street", "Am Markt 2, Hinterhaus"},
                      {"city", "Am Markt 9"},
                      {"zip", "01069"},
                      {"notes", "Termine: Mo, Mi"},
                      {"acceptMinors", true},
                      {"iban", "DE89370400440532013000"},
                      {"generalManager", "Eva Schulz"},
                      {"Capacity", 3}}}}});
    platform.ClearLog();
  }
};

TEST_F(BridgeCommas, ACsvReadWithAnOfficeSuitesDefaultImportKeepsEveryRecordsCells) {
  Start();
  const std::string served = Download("partners.csv");
  for (const char* cell : {"\"Schulz, Weber & Partner mbB\"", "\"Am Markt 2, Hinterhaus\"", "\"Termine: Mo, Mi\""})
    EXPECT_NE(served.find(cell), std::string::npos) << cell << " is quoted in\n" << served;
  // The copy opened once and stored twice, with either separator.
  int round = 0;
  for (const char separator : {';', ','}) {
    SCOPED_TRACE(std::string("stored with ") + separator);
    // One phone edited in the first partner; the office suite stores every row back.
    OfficeTable table = OpenInOffice(served, "phone", kFirst);
    ASSERT_GT(table.row, 0u);
    for (const auto& row : table.rows) ASSERT_EQ(row.size(), table.rows[0].size()) << "no cell was split";
    const std::string phone = "+49 351 " + std::to_string(++round);
    table.rows[table.row][table.column] = phone;
    auto expected = Partners();
    EXPECT_EQ(Upload("partners.csv", OfficeStore(table.rows, separator, false)), "204");
    const auto imports = Imports("/api/partner/import");
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].size(), 1u) << imports[0];
    expected.at(std::string(kFirst))["phone"] = phone;
    EXPECT_EQ(Partners(), expected);
  }
}

TEST_F(BridgeCommas, ARowWithMoreCellsThanItsHeaderIsRefusedBeforeAnythingIsImported) {
  Start();
  // The file as it was served before cells with a comma were quoted, opened with the office
  // suite's default import: the row of the partner with commas has three cells too many.
  std::string unquoted = Download("partners.csv");
  for (const char* cell : {"Schulz, Weber & Partner mbB", "Am Markt 2, Hinterhaus", "Termine: Mo, Mi"})
    unquoted = ReplacedAll(unquoted, '"' + std::string(cell) + '"', cell);
  OfficeTable table = OpenInOffice(unquoted, "phone", kFirst);
  ASSERT_GT(table.row, 0u);
  table.rows[table.row][table.column] = "+49 351 1";
  const std::size_t header = table.rows[0].size();
  const auto split = std::ranges::find_if(table.rows, [&](const auto& row) { return row[0] == kCommas; });
  ASSERT_NE(split, table.rows.end());
  ASSERT_EQ(split->size(), header + 3);
  const std::string row = std::to_string(split - table.rows.begin() + 1);
  const auto before = Partners();

  struct Case {
    const char* name;
    char separator;
    bool pad;  // every row, the header included, as wide as the widest
  };
  const Case cases[] = {
      {"stored with semicolons", ';', false},
      {"stored with commas", ',', false},
      {"every row padded to the widest", ';', true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = WriteLocal("split.csv", OfficeStore(table.rows, c.separator, c.pad));
    const RunResult r = CurlStatus({"-T", file.string(), Url("partners.csv")});
    EXPECT_EQ(StatusOf(r), "409");
    EXPECT_NE(r.out.find("row " + row + " has " + std::to_string(header + 3) + " cells, more than the " +
                         std::to_string(header) + " of the header (row 1)"),
              std::string::npos)
        << r.out;
    for (const std::string& request : Requests()) EXPECT_FALSE(request.ends_with("/import")) << request;
    EXPECT_EQ(Partners(), before);
  }
}

TEST_F(BridgeMerges, ACellSplitWhereTheRowsLastCellIsEmptyIsRefused) {
  // A partner without capacity, the last column, whose street holds a comma.
  constexpr std::string_view kMarkt = "00000000-0000-4000-8000-000000000003";
  platform.Seed({{"group", "api"},
                 {"resource", "partner"},
                 {"records",
                  {{{"id", kMarkt},
                    {"companyName", "Markt GmbH"},
                    {"street", "Am Markt 2, Hinterhaus"},
                    {"city", "Leipzig"},
                    {"zip", "04109"},
                    {"country", "DE"}}}}});
  platform.ClearLog();
  Start();
  // The street saved unquoted as "Am Markt 2; Hinterhaus": read as it is, every cell after it
  // would move one column right, and the empty capacity cell would go past the header.
  const std::string split = WithCell(Download("partners.csv"), kMarkt, "street", "Am Markt 2; Hinterhaus");
  std::istringstream lines(split);
  std::string header, row;
  std::size_t number = 1;  // the header's line
  ASSERT_TRUE(std::getline(lines, header));
  do {
    ASSERT_TRUE(std::getline(lines, row));
    ++number;
  } while (!row.starts_with(kMarkt));
  ASSERT_TRUE(row.ends_with(";")) << row;
  const std::size_t columns = CsvCells(header).size();
  ASSERT_EQ(CsvCells(row).size(), columns + 1);
  const auto before = Partners();
  const RunResult r = CurlStatus({"-T", WriteLocal("split.csv", split).string(), Url("partners.csv")});
  EXPECT_EQ(StatusOf(r), "409");
  EXPECT_NE(r.out.find("row " + std::to_string(number) + " has " + std::to_string(columns + 1) +
                       " cells, more than the " + std::to_string(columns) + " of the header (row 1)"),
            std::string::npos)
      << r.out;
  for (const std::string& request : Requests()) EXPECT_FALSE(request.ends_with("/import")) << request;
  EXPECT_EQ(Partners(), before);
}

// Partners whose cities begin with an apostrophe, as Dutch place names do.
class BridgeApostrophes : public BridgeMerges {
 protected:
  static constexpr std::string_view kNoord = "00000000-0000-4000-8000-000000000003";
  static constexpr std::string_view kZuid = "00000000-0000-4000-8000-000000000004";

  void SetUp() override {
    BridgeMerges::SetUp();
    platform.Seed({{"group", "api"},
                   {"resource", "partner"},
                   {"records",
                    {{{"id", kNoord}, {"companyName", "Noord BV"}, {"city", "'s-Hertogenbosch"}},
                     {{"id", kZuid}, {"companyName", "Zuid BV"}, {"city", "'t Zandt"}}}}});
    platform.ClearLog();
  }
};

TEST_F(BridgeApostrophes, ASaveWithTheCitiesUnquotedKeepsEveryRow) {
  Start();
  const std::string served = Download("partners.csv");
  for (const char* cell : {";\"'s-Hertogenbosch\";", ";\"'t Zandt\";"})
    EXPECT_NE(served.find(cell), std::string::npos) << cell << " is quoted in\n" << served;
  // An office suite stores such cells without quotes; a phone is edited in both rows.
  OfficeTable table = OpenInOffice(served, "phone", kNoord);
  ASSERT_GT(table.row, 0u);
  table.rows[table.row][table.column] = "+31 73 1";
  const auto zuid = std::ranges::find_if(table.rows, [](const auto& row) { return row[0] == kZuid; });
  ASSERT_NE(zuid, table.rows.end());
  (*zuid)[table.column] = "+31 13 2";
  const std::string stored = OfficeStore(table.rows, ';', false);
  ASSERT_NE(stored.find(";'s-Hertogenbosch;"), std::string::npos) << stored;
  auto expected = Partners();
  EXPECT_EQ(Upload("partners.csv", stored), "204");
  const auto imports = Imports("/api/partner/import");
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(imports[0].size(), 2u) << imports[0];
  expected.at(std::string(kNoord))["phone"] = "+31 73 1";
  expected.at(std::string(kZuid))["phone"] = "+31 13 2";
  EXPECT_EQ(Partners(), expected);
}

TEST_F(BridgeApostrophes, ANameThatBeginsWithAnApostropheSavedUnquotedKeepsItsRow) {
  // Firm names that begin with an apostrophe in rows whose streets end in one, the first with a
  // row after it, the second last.
  constexpr std::string_view kHooft = "00000000-0000-4000-8000-000000000005";
  constexpr std::string_view kNext = "00000000-0000-4000-8000-000000000006";
  constexpr std::string_view kZandt = "00000000-0000-4000-8000-000000000007";
  platform.Seed(
      {{"group", "api"},
       {"resource", "partner"},
       {"records",
        {{{"id", kHooft},
          {"companyName", "'t Hooft"},
          {"phone", "030 1234"},
          {"street", "Jens'"},
          {"city", "Utrecht"},
          {"zip", "3511"}},
         {{"id", kNext}, {"companyName", "Next BV"}, {"street", "Weg 1"}, {"city", "Gouda"}, {"zip", "2801"}},
         {{"id", kZandt}, {"companyName", "'t Zandt BV"}, {"street", "Dorp'"}, {"city", "Zandt"}, {"zip", "9987"}}}}});
  platform.ClearLog();
  Start();
  // An office suite stores the cells unquoted; the phone of the row after the first is edited.
  OfficeTable table = OpenInOffice(Download("partners.csv"), "phone", kNext);
  ASSERT_GT(table.row, 0u);
  table.rows[table.row][table.column] = "+31 182 1";
  const std::string stored = OfficeStore(table.rows, ';', false);
  ASSERT_NE(stored.find(";'t Hooft;"), std::string::npos) << stored;
  auto expected = Partners();
  EXPECT_EQ(Upload("partners.csv", stored), "204");
  const auto imports = Imports("/api/partner/import");
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(imports[0].size(), 1u) << imports[0];
  expected.at(std::string(kNext))["phone"] = "+31 182 1";
  EXPECT_EQ(Partners(), expected);
}

TEST_F(BridgeApostrophes, CellsInApostrophesAreReadAsPartnerImportReadsThem) {
  Start();
  // Every cell in apostrophes, and one whose apostrophes hold a separator in a row that ends in a
  // separator, as its last cell is empty.
  const fs::path quoted =
      WriteLocal("quoted.csv", "companyName;city;zip\n'Apo Eins GmbH';'Leipzig';'04109'\n'Apo Vier; Sohn';Kassel;\n");
  RunResult r = CurlStatus({"-T", quoted.string(), Url("partners.csv")});
  EXPECT_TRUE(StatusOf(r) == "204" || StatusOf(r) == "201") << r.out << r.err;
  const auto imports = Imports("/api/partner/import");
  ASSERT_EQ(imports.size(), 1u);
  ASSERT_EQ(imports[0].size(), 2u) << imports[0];
  EXPECT_EQ(imports[0][0]["companyName"], "Apo Eins GmbH");
  EXPECT_EQ(imports[0][0]["city"], "Leipzig");
  EXPECT_EQ(imports[0][0]["zip"], "04109");
  EXPECT_EQ(imports[0][1]["companyName"], "Apo Vier; Sohn");
  EXPECT_EQ(imports[0][1]["city"], "Kassel");
  // Read so, a row with an empty cell past the header's still has a cell too many for a save.
  const auto before = Partners();
  platform.ClearLog();
  const fs::path surplus = WriteLocal("surplus.csv", "companyName;city\n'Apo Fünf; Sohn';Kassel;\n");
  r = CurlStatus({"-T", surplus.string(), Url("partners.csv")});
  EXPECT_EQ(StatusOf(r), "409");
  EXPECT_NE(r.out.find("row 2 has 3 cells, more than the 2 of the header (row 1)"), std::string::npos) << r.out;
  for (const std::string& request : Requests()) EXPECT_FALSE(request.ends_with("/import")) << request;
  EXPECT_EQ(Partners(), before);
}

TEST_F(BridgeCommas, TheWorkbooksTextColumnsKeepWhatIsTypedAsText) {
  Start();
  const std::string workbook = Download("partners.xlsx");
  const std::string sheet = WorkbookPart(s.Home() / "read.xlsx", workbook, "xl/worksheets/sheet1.xml");
  const std::string styles = WorkbookPart(s.Home() / "read.xlsx", workbook, "xl/styles.xml");
  // Style 1 is the Text number format.
  EXPECT_NE(styles.find("<cellXfs count=\"2\"><xf numFmtId=\"0\""), std::string::npos) << styles;
  EXPECT_NE(styles.find("<xf numFmtId=\"49\""), std::string::npos) << styles;
  // The header cells by name: their column and whether they carry style 1.
  std::map<std::string, std::pair<std::string, bool>> headers;
  const std::regex headerCell(R"re(<c r="([A-Z]+)1"( s="1")? t="inlineStr"><is><t>([^<]*)</t>)re");
  for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), headerCell); it != std::sregex_iterator(); ++it)
    headers[(*it)[3]] = {(*it)[1], (*it)[2].matched};
  // The columns (from 1) that carry style 1.
  std::set<int> textColumns;
  const std::regex col(R"re(<col min="([0-9]+)" max="([0-9]+)" width="[0-9.]+" style="1"/>)re");
  for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), col); it != std::sregex_iterator(); ++it) {
    for (int c = std::stoi((*it)[1]); c <= std::stoi((*it)[2]); ++c) textColumns.insert(c);
  }
  const auto number = [](const std::string& letters) {
    int n = 0;
    for (const char l : letters) n = n * 26 + (l - 'A' + 1);
    return n;
  };
  struct Case {
    const char* member;
    bool text;
  };
  const Case cases[] = {{"zip", true},           {"companyName", true}, {"accountNumber", true}, {"phone", true},
                        {"acceptMinors", false}, {"capacity", false},   {"iban", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    ASSERT_TRUE(headers.contains(c.member)) << sheet.substr(0, 3000);
    const auto& [letters, styled] = headers.at(c.member);
    EXPECT_EQ(styled, c.text);
    EXPECT_EQ(textColumns.contains(number(letters)), c.text);
    // A data cell of the column carries the column's format too.
    const std::string row3 = "<c r=\"" + letters + "3\"";
    const std::size_t at = sheet.find(row3);
    if (at != std::string::npos) {
      EXPECT_EQ(sheet.compare(at + row3.size(), 6, " s=\"1\"") == 0, c.text);
    }
  }
  // A postcode typed as text is stored as text and keeps its zero.
  const std::string saved = EditCell(s.Home() / "edit.xlsx", workbook, "10115", "01067");
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(Upload("partners.xlsx", saved), "204");
  EXPECT_EQ(Partners().at(std::string(kFirst))["zip"], "01067");
}

// While the platform fails, a file that needs its records is answered with 502 and the platform's
// error, never as an empty or earlier content with a success status, and a listing is never made
// without it: a client that mirrors the folder keeps its copies.
TEST_F(Bridge, AnOutageIsAnErrorNeverAFile) {
  Start();
  // The partners' files were served and then made stale by a save of another of their files; the
  // clients' files were never served.
  ASSERT_NE(Download("partners.csv").find("Firma 1"), std::string::npos);
  ASSERT_FALSE(Download("partners.xlsx").empty());
  nlohmann::json partners = nlohmann::json::parse(Download("partners.json"));
  partners[0]["phone"] = "+49 30 999";
  ASSERT_EQ(Upload("partners.json", partners.dump()), "204");
  for (const char* path : {"/api/partner", "/api/client"})
    platform.AddFault({{"path", path}, {"method", "GET"}, {"status", 503}, {"body", R"({"error":"maintenance"})"}});

  struct Case {
    const char* file;
    const char* plural;
  };
  const Case cases[] = {
      {"partners.csv", "partners"},
      {"partners.xlsx", "partners"},
      {"clients.csv", "clients"},
      {"clients.yaml", "clients"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    RunResult r = CurlStatus({Url(c.file)});
    ASSERT_TRUE(r.out.ends_with("502")) << r.out;
    EXPECT_TRUE(r.out.starts_with("failed to export " + std::string(c.plural) + " from server: ")) << r.out;
    EXPECT_NE(r.out.find("maintenance"), std::string::npos) << r.out;
    r = CurlStatus({"-o", "/dev/null", "-I", Url(c.file)});
    EXPECT_EQ(StatusOf(r), "502");
    r = CurlStatus({"-o", "/dev/null", "-X", "PROPFIND", "-H", "Depth: 0", Url(c.file)});
    EXPECT_EQ(StatusOf(r), "502");
  }
  const RunResult listing = CurlStatus({"-X", "PROPFIND", "-H", "Depth: 1", Url("")});
  EXPECT_EQ(StatusOf(listing), "502") << listing.out;
  EXPECT_EQ(listing.out.find("getcontentlength"), std::string::npos) << listing.out;
  // The other resources are served as ever.
  EXPECT_EQ(StatusOf(CurlStatus({"-o", "/dev/null", Url("tasks.csv")})), "200");
}

}  // namespace
}  // namespace dz::e2e
