#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness.h"
#include "platform_process.h"
#include "serve_process.h"

namespace dz::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTableFiles[] = {
    "accounts.xlsx", "accounts.json", "accounts.yaml", "accounts.csv", "partners.xlsx", "partners.json",
    "partners.yaml", "partners.csv",  "clients.xlsx",  "clients.json",  "clients.yaml",  "clients.csv",
    "tasks.xlsx",    "tasks.json",    "tasks.yaml",    "tasks.csv"};

// `davezuz serve` signed in to a platform server that holds records of the four published
// resources: two partners and one account, client and task.
class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(s.Run({"--url", platform.Url(), "register", "demo-token"}).status, 0);
    ASSERT_EQ(s.Run({"login"}).status, 0);
    platform.Seed({{"group", "api"}, {"resource", "partner"}, {"count", 2}, {"first", 1}});
    platform.Seed({{"group", "admin"},
                   {"resource", "account"},
                   {"records", {{{"id", "a0000000-0000-4000-8000-000000000001"}, {"name", "anna"}}}}});
    platform.Seed({{"group", "api"},
                   {"resource", "client"},
                   {"records", {{{"id", "c0000000-0000-4000-8000-000000000001"}, {"companyName", "Kunde AG"}}}}});
    platform.Seed({{"group", "api"},
                   {"resource", "task"},
                   {"records", {{{"id", "70000000-0000-4000-8000-000000000001"}, {"creditorReference", "G-1"}}}}});
    platform.ClearLog();
  }

  void TearDown() override {
    if (HasFailure() && serve) std::cout << "serve out:\n" << serve->out << "serve err:\n" << serve->err;
  }

  // Starts serve with `args` on a free port and waits until it accepts connections.
  void Start(std::vector<std::string> args = {}) {
    port = FreePort();
    args.insert(args.begin(), {"-p", std::to_string(port)});
    serve = std::make_unique<ServeProcess>(s, args);
    ASSERT_TRUE(serve->WaitUntilServing(port)) << serve->out << serve->err;
  }

  // The URL of a file of the served folder over plain HTTP.
  std::string Url(std::string_view name) const { return "http://127.0.0.1:" + std::to_string(port) + "/" + std::string(name); }

  // Runs curl with `args` and then prints the status code last.
  RunResult CurlStatus(std::vector<std::string> args) {
    args.insert(args.begin(), {"-w", "%{http_code}"});
    return Curl(s, args);
  }

  // The method and target of each logged platform request, oldest first; the log is cleared.
  std::vector<std::string> Requests() {
    std::vector<std::string> out;
    for (const auto& r : platform.Log()) out.push_back(r["method"].get<std::string>() + " " + r["target"].get<std::string>());
    platform.ClearLog();
    return out;
  }

  // The logged import requests to `path` (their bodies parsed); the log is cleared.
  std::vector<nlohmann::json> Imports(const std::string& path) {
    std::vector<nlohmann::json> out;
    for (const auto& r : platform.Log())
      if (r["method"] == "POST" && r["target"] == path) out.push_back(nlohmann::json::parse(r["body"].get<std::string>()));
    platform.ClearLog();
    return out;
  }

  // The company names of the partners the platform server holds now.
  std::set<std::string> PartnerNames() {
    std::set<std::string> names;
    const RunResult r = Curl(s, {Url("partners.json")});
    for (const auto& p : nlohmann::json::parse(r.out)) names.insert(p.value("companyName", ""));
    platform.ClearLog();
    return names;
  }

  // Writes a file into the sandbox and gives its path.
  fs::path WriteLocal(const std::string& name, const std::string& content) const {
    const fs::path path = s.Home() / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  PlatformProcess platform;
  ServeSandbox s;
  int port = 0;
  std::unique_ptr<ServeProcess> serve;
};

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

  // The first listing exports each resource once per format; the next one within the cache time none.
  std::vector<std::string> requests = Requests();
  for (const char* path : {"GET /admin/account", "GET /api/partner", "GET /api/client", "GET /api/task"})
    EXPECT_EQ(std::count(requests.begin(), requests.end(), path), 4) << path;
  EXPECT_EQ(requests.size(), 16u) << testing::PrintToString(requests);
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
  EXPECT_EQ(Requests(), std::vector<std::string>{"GET /api/partner"});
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
  EXPECT_EQ(PartnerNames(),
            (std::set<std::string>{"Firma 1 GmbH & Co. KG", "Firma 2 GmbH & Co. KG", "Neue Partner GmbH", "Zweite KG"}));
  EXPECT_TRUE(serve->WaitForOutput("[virtualfs] successfully imported partners.csv\n")) << serve->out;
}

TEST_F(Bridge, OfficeSaveSequenceImportsOnceAndStopRemovesTheTempFolder) {
  Start();
  const auto dirs = s.OfficeDirs();
  ASSERT_EQ(dirs.size(), 1u);
  // The workbook as the office application has it: the platform's records plus one of its own.
  RunResult r = Curl(s, {"-o", (s.Home() / "book.xlsx").string(), Url("partners.xlsx")});
  ASSERT_EQ(r.status, 0) << r.err;
  platform.ClearLog();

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
  ASSERT_EQ(imports[0].size(), 2u) << imports[0];
  EXPECT_EQ(imports[0][0]["companyName"], "Firma 1 GmbH & Co. KG");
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
  platform.AddFault({{"path", "/api/partner/import"}, {"method", "POST"}, {"status", 500}, {"body", R"({"error":"db down"})"}});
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
  const std::string script = "ls\nget partners.csv " + download.string() + "\nput " + upload.string() +
                             " partners.csv\nquit\n";
  const RunResult r = RunProcess("/usr/bin/cadaver", {Url("")}, s.Env(), script);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (std::string_view name : kTableFiles) EXPECT_NE(r.out.find(std::string(name)), std::string::npos) << name << "\n" << r.out;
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

}  // namespace
}  // namespace dz::e2e
