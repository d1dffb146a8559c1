// The bridge against requests that do not come from its user: web pages that name another host,
// names that try to forge log lines, and names the folder has no place for; against saves that do
// not fit the file, locks that would crowd out the table files, and answers to an import that do
// not come from the platform.

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "served_bridge.h"

namespace dz::e2e {
namespace {

namespace fs = std::filesystem;

// `davezuz serve` signed in to a platform server that holds two partners.
class GuardedBridge : public ServedBridge {
 protected:
  void SetUp() override {
    ServedBridge::SetUp();
    if (HasFatalFailure()) return;
    SeedPartners(2);
    platform.ClearLog();
  }

  // The body of a file of the served folder.
  std::string Download(std::string_view name) {
    const RunResult r = Curl(s, {"-sf", Url(name)});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    return r.out;
  }

  // Writes a file into the sandbox and gives its path.
  fs::path WriteLocal(const std::string& name, const std::string& content) const {
    const fs::path path = s.Home() / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // The number of imports the platform was sent since the log was last cleared; the log is cleared.
  std::size_t ImportsSent() {
    std::size_t n = 0;
    for (const auto& r : platform.Log())
      if (r["method"] == "POST" && r["target"].get<std::string>().ends_with("/import")) ++n;
    platform.ClearLog();
    return n;
  }

  // The platform's partners as `partner list` prints them in JSON.
  std::string Partners() {
    const RunResult r = s.Run({"-f", "json", "partner", "list"});
    EXPECT_EQ(r.status, 0) << r.err;
    platform.ClearLog();
    return r.out;
  }
};

// The lock request body of an office application.
constexpr std::string_view kLockInfo =
    R"(<?xml version="1.0" encoding="utf-8"?><lockinfo xmlns="DAV:"><lockscope><exclusive/></lockscope>)"
    R"(<locktype><write/></locktype><owner>office user</owner></lockinfo>)";

TEST_F(GuardedBridge, AnotherHostNameIsRefusedBeforeAnyPlatformCall) {
  Start({"--hosts", "files.example"});
  const std::string p = std::to_string(port);
  const fs::path body = s.Home() / "partners.json";
  std::ofstream(body) << R"([{"companyName":"Injected"}])";
  // A page that made its own name resolve to this machine can neither read nor write.
  for (const std::string& host :
       std::vector<std::string>{"attacker.example:" + p, "attacker.example", "127.0.0.1.attacker.example:" + p}) {
    const RunResult read = CurlStatus({"-H", "Host: " + host, Url("partners.json")});
    EXPECT_EQ(read.out, "host not allowed403") << host;
    const RunResult write = CurlStatus({"-H", "Host: " + host, "-T", body.string(), Url("partners.json")});
    EXPECT_EQ(write.out, "host not allowed403") << host;
  }
  EXPECT_TRUE(platform.Log().empty()) << platform.Log().dump();
  // Refused requests are logged like any other.
  EXPECT_TRUE(serve->WaitForOutput(" PUT /partners.json ")) << serve->out;

  // The local names, and the names given with --hosts, are answered.
  for (const std::string& host :
       std::vector<std::string>{"localhost:" + p, "127.0.0.1:" + p, "[::1]:" + p, "files.example:" + p}) {
    const RunResult r = CurlStatus({"-o", "/dev/null", "-H", "Host: " + host, Url("partners.json")});
    EXPECT_EQ(StatusOf(r), "200") << host << " " << r.err;
  }
  EXPECT_FALSE(platform.Log().empty()) << "the allowed reads reached the platform";
}

TEST_F(GuardedBridge, ATemporaryNameCannotForgeLogLines) {
  Start();
  const std::string forged = "[virtualfs] successfully imported partners.xlsx";
  const RunResult put = CurlStatus({"-g", "-o", "/dev/null", "--data-binary", "x", "-X", "PUT",
                                    Url("evil%0a[virtualfs]%20successfully%20imported%20partners.xlsx%0a.tmp")});
  EXPECT_EQ(StatusOf(put), "201") << put.err;
  ASSERT_TRUE(serve->WaitForOutput("[virtualfs] closed temp file: ")) << serve->out;
  ASSERT_TRUE(serve->WaitForOutput(" PUT /evil")) << serve->out;
  std::istringstream lines(serve->out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_FALSE(line.starts_with(forged)) << line;
    if (line.find("evil") != std::string::npos) {
      EXPECT_NE(line.find("evil%0A[virtualfs] successfully imported partners.xlsx%0A.tmp"), std::string::npos) << line;
    }
  }
  EXPECT_TRUE(platform.Log().empty()) << "nothing was imported";
}

TEST_F(GuardedBridge, NamesTheFolderHasNoPlaceForGetAClientError) {
  Start();
  // A temporary name longer than a file name may be.
  const RunResult longName =
      CurlStatus({"-o", "/dev/null", "--data-binary", "x", "-X", "PUT", Url(std::string(300, 'n') + ".tmp")});
  EXPECT_EQ(StatusOf(longName), "400") << longName.err;
  // A name that is neither a table file nor a temporary file: the folder exists, the name is refused.
  const RunResult unknown = CurlStatus({"--data-binary", "x", "-X", "PUT", Url("notes.txt")});
  EXPECT_EQ(unknown.out, "no file of this name can be created in this folder409");
  // A temporary file copied or moved onto such a name is refused alike.
  ASSERT_EQ(StatusOf(CurlStatus({"-o", "/dev/null", "--data-binary", "x", "-X", "PUT", Url("notes.tmp")})), "201");
  for (const char* method : {"COPY", "MOVE"}) {
    const RunResult r = CurlStatus({"-X", method, "-H", "Destination: " + Url("notes2.txt"), Url("notes.tmp")});
    EXPECT_EQ(r.out, "no file of this name can be created in this folder409") << method;
  }
  EXPECT_TRUE(platform.Log().empty()) << platform.Log().dump();
}

TEST_F(GuardedBridge, AnHttp11RequestNeedsExactlyOneHostHeader) {
  Start();
  const std::string p = std::to_string(port);
  struct Case {
    // The request's version and its header fields after the request line.
    std::string version;
    std::string fields;
    // The answer's status and, for a refusal, its body.
    std::string status;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"1.1", "Host: localhost:" + p + "\r\nHost: attacker.example\r\n", "400", "more than one Host header"},
      {"1.1", "Host: attacker.example\r\nHost: localhost:" + p + "\r\n", "400", "more than one Host header"},
      {"1.1", "Host: localhost\r\nHost: localhost\r\n", "400", "more than one Host header"},
      {"1.1", "", "400", "missing Host header"},
      {"1.1", "Content-Length: 10000\r\n", "400", "missing Host header"},
      {"1.0", "Host: localhost\r\nHost: attacker.example\r\n", "400", "more than one Host header"},
      // HTTP/1.0 has no Host header; no browser sends such a request.
      {"1.0", "", "200", ""},
  };
  for (const Case& c : cases) {
    Connection conn(port);
    ASSERT_TRUE(conn.Connected());
    conn.Send("GET /partners.csv HTTP/" + c.version + "\r\n" + c.fields + "Connection: close\r\n\r\n");
    const std::string answer = conn.ReadAll();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + c.status + " ")) << c.version << " " << c.fields << "\n" << answer;
    if (c.status == "400") {
      EXPECT_TRUE(answer.ends_with("\r\n\r\n" + c.body)) << answer;
      EXPECT_TRUE(platform.Log().empty()) << platform.Log().dump();
    }
  }
}

TEST_F(GuardedBridge, ATableFileIsNoFolder) {
  Start();
  const std::string before = Download("partners.csv");
  const fs::path body = WriteLocal("body.csv", "companyName\nNeu GmbH\n");
  const fs::path lock = WriteLocal("lock.xml", std::string(kLockInfo));
  struct Case {
    std::vector<std::string> args;
    std::string status;
  };
  const std::vector<Case> cases = {
      {{Url("partners.csv/")}, "404"},
      {{"-I", Url("partners.csv/")}, "404"},
      {{"--path-as-is", Url("partners.csv/.")}, "404"},
      {{"--path-as-is", Url("partners.csv/x/..")}, "404"},
      {{"-X", "PROPFIND", "-H", "Depth: 0", Url("partners.csv/")}, "404"},
      {{"-X", "OPTIONS", Url("partners.csv/")}, "404"},
      // curl -T would add the local file's name to a URL that ends in a slash.
      {{"-X", "PUT", "--data-binary", "@" + body.string(), Url("partners.csv/")}, "404"},
      {{"-X", "PUT", "--data-binary", "@" + body.string(), Url("new.tmp/")}, "404"},
      {{"-X", "DELETE", Url("partners.csv/")}, "404"},
      {{"-X", "LOCK", "--data-binary", "@" + lock.string(), Url("partners.csv/")}, "404"},
      {{"-X", "LOCK", "--data-binary", "@" + lock.string(), Url("new.tmp/")}, "404"},
      {{"-X", "UNLOCK", "-H", "Lock-Token: <urn:uuid:x>", Url("partners.csv/")}, "404"},
      {{"-X", "PROPPATCH", "--data-binary", "<x/>", Url("partners.csv/")}, "404"},
      {{"-X", "MOVE", "-H", "Destination: " + Url("x.tmp"), Url("partners.csv/")}, "404"},
      {{"-X", "COPY", "-H", "Destination: " + Url("partners.json/"), Url("partners.csv")}, "409"},
      // The root is a folder.
      {{Url("")}, "200"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-o", "/dev/null"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = CurlStatus(args);
    EXPECT_EQ(StatusOf(r), c.status) << testing::PrintToString(c.args) << r.err;
  }
  EXPECT_EQ(ImportsSent(), 0u);
  EXPECT_FALSE(fs::exists(s.OfficeDirs().at(0) / "new.tmp"));
  EXPECT_EQ(Download("partners.csv"), before);
  EXPECT_EQ(Download("partners.json").find("Neu GmbH"), std::string::npos);
}

TEST_F(GuardedBridge, ATableOfAnotherResourceIsRefusedAndTheFileStaysAsItWas) {
  platform.Seed({{"group", "api"},
                 {"resource", "task"},
                 {"records", {{{"id", "70000000-0000-4000-8000-000000000001"}, {"creditorReference", "G-1"}}}}});
  Start();
  const std::string partners = Partners();
  std::map<std::string, std::string> before;
  for (const char* name : {"partners.csv", "partners.xlsx", "partners.json"}) before[name] = Download(name);
  WriteLocal("tasks.csv", Download("tasks.csv"));
  WriteLocal("tasks.xlsx", Download("tasks.xlsx"));
  WriteLocal("tasks.json", Download("tasks.json"));
  WriteLocal("alien.csv", "colour;size\nred;12\n");
  const std::string tasksNotPartners = "the saved table holds the columns of tasks, not of partners";
  struct Case {
    std::string name;
    // The requests of the save: curl arguments each.
    std::vector<std::vector<std::string>> requests;
    std::string target;
    // Text the refusal's answer holds (none to check when empty).
    std::string message;
  };
  const std::string home = s.Home().string() + "/";
  const std::vector<Case> cases = {
      {"COPY of tasks.csv",
       {{"-X", "COPY", "-H", "Destination: " + Url("partners.csv"), Url("tasks.csv")}},
       "partners.csv",
       tasksNotPartners},
      {"a temporary file of tasks moved",
       {{"-o", "/dev/null", "-T", home + "tasks.csv", Url("T1.tmp")},
        {"-X", "MOVE", "-H", "Destination: " + Url("partners.csv"), Url("T1.tmp")}},
       "partners.csv",
       tasksNotPartners},
      {"PUT of the tasks workbook",
       {{"-T", home + "tasks.xlsx", Url("partners.xlsx")}},
       "partners.xlsx",
       tasksNotPartners},
      {"PUT of a table of no resource",
       {{"-T", home + "alien.csv", Url("partners.csv")}},
       "partners.csv",
       "the saved table holds no column of partners besides the identifier"},
      // The JSON reader itself refuses keys a partner does not have.
      {"PUT of the tasks JSON", {{"-T", home + "tasks.json", Url("partners.json")}}, "partners.json", ""},
  };
  for (const Case& c : cases) {
    RunResult last;
    for (const auto& request : c.requests) last = CurlStatus(request);
    EXPECT_EQ(StatusOf(last), "409") << c.name << ": " << last.out << last.err;
    EXPECT_NE(last.out.find(c.message), std::string::npos) << c.name << ": " << last.out;
    EXPECT_EQ(ImportsSent(), 0u) << c.name;
    // The file shows the partners still, and is listed.
    EXPECT_EQ(Download(c.target), before[c.target]) << c.name;
    const RunResult listed = CurlStatus({"-o", "/dev/null", "-X", "PROPFIND", "-H", "Depth: 0", Url(c.target)});
    EXPECT_EQ(StatusOf(listed), "207") << c.name;
  }
  EXPECT_EQ(Partners(), partners);
  EXPECT_TRUE(serve->WaitForOutput("[virtualfs] error importing partners.csv: " + tasksNotPartners + "\n"))
      << serve->out;
}

TEST_F(GuardedBridge, LocksOnOtherNamesNeverKeepATableFileFromBeingLocked) {
  Start();
  const fs::path lock = WriteLocal("lock.xml", std::string(kLockInfo));
  const auto lockRequest = [&](const std::string& name, const std::string& timeout) {
    return Curl(s, {"-s", "-D", "-", "-X", "LOCK", "-H", "Timeout: " + timeout, "-H", "Content-Type: application/xml",
                    "--data-binary", "@" + lock.string(), Url(name)});
  };
  // Locks on temporary names, each asking for an hour, until no more are granted.
  int granted = 0;
  std::string refusal;
  for (int i = 0; i < 101; ++i) {
    const RunResult r = lockRequest("lock" + std::to_string(i) + ".tmp", "Second-3600");
    if (r.out.starts_with("HTTP/1.1 201 ")) {
      ++granted;
      EXPECT_NE(r.out.find("<D:timeout>Second-600</D:timeout>"), std::string::npos) << "capped: " << r.out;
    } else {
      refusal = r.out;
    }
  }
  EXPECT_EQ(granted, 100);
  EXPECT_TRUE(refusal.starts_with("HTTP/1.1 423 ")) << refusal;

  // The table files can still be locked, and saved under their lock.
  RunResult r = lockRequest("partners.csv", "Infinite, Second-4100000000");
  ASSERT_TRUE(r.out.starts_with("HTTP/1.1 200 ")) << r.out;
  EXPECT_NE(r.out.find("<D:timeout>Second-600</D:timeout>"), std::string::npos) << r.out;
  std::smatch token;
  ASSERT_TRUE(std::regex_search(r.out, token, std::regex("Lock-Token: <([^>]+)>"))) << r.out;
  std::string saved = Download("partners.csv");
  saved.replace(saved.find("Muster1"), 7, "Muster-Neu");
  const fs::path file = WriteLocal("partners.csv", saved);
  r = CurlStatus(
      {"-o", "/dev/null", "-H", "If: (<" + std::string(token[1]) + ">)", "-T", file.string(), Url("partners.csv")});
  EXPECT_EQ(StatusOf(r), "204") << r.err;
  EXPECT_EQ(ImportsSent(), 1u);
  for (const std::string name : {"tasks.xlsx", "accounts.json"}) {
    EXPECT_TRUE(lockRequest(name, "Second-180").out.starts_with("HTTP/1.1 200 ")) << name;
  }
}

TEST_F(GuardedBridge, AnImportAnswerThatIsNotThePlatformsFailsTheSaveAndTheSameBytesImportLater) {
  Start();
  const std::vector<std::string> answers = {"not json", "", "[]", R"({"error":"db down"})"};
  for (std::size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE(answers[i]);
    const std::string name = "Bad-Answer-" + std::to_string(i);
    std::string saved = Download("partners.csv");
    const std::size_t at = saved.find(i == 0 ? "Muster1" : "Bad-Answer-" + std::to_string(i - 1));
    ASSERT_NE(at, std::string::npos) << saved;
    saved.replace(at, i == 0 ? 7 : name.size(), name);
    const fs::path file = WriteLocal("partners.csv", saved);
    platform.AddFault(
        {{"path", "/api/partner/import"}, {"method", "POST"}, {"status", 200}, {"body", answers[i]}, {"times", 1}});
    RunResult r = CurlStatus({"-o", "/dev/null", "-T", file.string(), Url("partners.csv")});
    EXPECT_EQ(StatusOf(r), "502") << r.err;
    EXPECT_EQ(ImportsSent(), 1u);
    EXPECT_EQ(Partners().find(name), std::string::npos);
    // The same bytes saved again are imported: the failed save left no mark.
    r = CurlStatus({"-o", "/dev/null", "-T", file.string(), Url("partners.csv")});
    EXPECT_EQ(StatusOf(r), "204") << r.err;
    EXPECT_EQ(ImportsSent(), 1u);
    EXPECT_NE(Partners().find(name), std::string::npos);
  }
  EXPECT_TRUE(serve->WaitForOutput("is not the platform's import answer")) << serve->out;
}

}  // namespace
}  // namespace dz::e2e
