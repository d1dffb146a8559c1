// The save rules of `davezuz serve` end to end: which saved cells count as edits, how long a saved
// file shows the bytes saved, which copy a save is compared with, when a save is refused because
// its copy is too old, and how rows without identifier find their records.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "bridge_fixtures.h"
#include "harness.h"
#include "serve_process.h"

namespace dz::e2e {
namespace {

namespace fs = std::filesystem;

// The value of the response header `name` in `headers` (as curl's -D writes them), or empty.
std::string HeaderValue(const std::string& headers, const std::string& name) {
  std::smatch value;
  if (!std::regex_search(headers, value, std::regex("(^|\n)" + name + ": ([^\r\n]*)", std::regex::icase))) return "";
  return value[2];
}

// `workbook` with the sheet cells under the headers of `cells` in the row of the record `id` set
// to their texts, as typed into a spreadsheet (see EditSheet); each cell must hold a text already,
// and the texts hold no markup characters.
std::string WithSheetCells(const fs::path& scratch, const std::string& workbook, std::string_view id,
                           const std::map<std::string, std::string>& cells) {
  return EditSheet(scratch, workbook, [&](std::string& sheet) {
    std::smatch row;
    if (!std::regex_search(sheet, row, std::regex(R"re(<c r="A([0-9]+)"[^>]*><is><t>)re" + std::string(id) + "</t>")))
      return false;
    for (const auto& [column, value] : cells) {
      std::smatch header;
      if (!std::regex_search(sheet, header, std::regex(R"re(<c r="([A-Z]+)1"[^>]*><is><t>)re" + column + "</t>")))
        return false;
      const std::size_t cell = sheet.find("<c r=\"" + header[1].str() + row[1].str() + "\"");
      const std::size_t open = sheet.find("<t>", cell);
      const std::size_t close = sheet.find("</t>", open);
      if (cell == std::string::npos || open == std::string::npos || close > sheet.find("</c>", cell)) return false;
      sheet.replace(open + 3, close - open - 3, value);
    }
    return true;
  });
}

// `json` (a list of records) with the members of `members` of the record `id` set to their texts.
std::string WithJsonMembers(const std::string& json, std::string_view id,
                            const std::map<std::string, std::string>& members) {
  nlohmann::json records = nlohmann::json::parse(json);
  for (auto& record : records) {
    if (record["id"] != id) continue;
    for (const auto& [member, value] : members) record[member] = value;
  }
  return records.dump(2);
}

// `yaml` (a sequence of records, one key per line) with the members of `members` of the record
// `id` set to their texts, double-quoted so that each reads as a text.
std::string WithYamlMembers(const std::string& yaml, std::string_view id,
                            const std::map<std::string, std::string>& members) {
  std::vector<std::string> lines;
  std::istringstream in(yaml);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The lines of the record: from the item's first line to the next item.
  std::size_t begin = 0;
  bool found = false;
  for (std::size_t i = 0; i < lines.size() && !found; ++i) {
    if (lines[i].starts_with("- ")) begin = i;
    found = lines[i].ends_with("id: " + std::string(id)) || lines[i].ends_with("id: \"" + std::string(id) + "\"");
  }
  if (!found) return "";
  for (std::size_t i = begin; i < lines.size() && (i == begin || !lines[i].starts_with("- ")); ++i) {
    const std::size_t key = lines[i].find_first_not_of("- ");
    for (const auto& [member, value] : members) {
      if (lines[i].compare(key, member.size() + 2, member + ": ") == 0)
        lines[i] = lines[i].substr(0, key + member.size() + 2) + '"' + value + '"';
    }
  }
  std::string out;
  for (const std::string& line : lines) out += line + '\n';
  return out;
}

// The User-Agent of the office program whose requests some tests replay.
constexpr const char* kOfficeAgent = "LibreOffice 7.4.7.2 denylistedbackend/7.88.1 GnuTLS/3.7.9";
// The body of the office program's LOCK.
constexpr const char* kOfficeLockInfo =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lockinfo xmlns=\"DAV:\"><lockscope><exclusive/></lockscope>"
    "<locktype><write/></locktype><owner>LibreOffice - </owner></lockinfo>";

// The User-Agent of cadaver, whose `edit` some tests replay, and the body of its LOCK.
constexpr const char* kCadaverAgent = "cadaver/0.24 neon/0.32.5";
constexpr const char* kCadaverLockInfo =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<lockinfo xmlns='DAV:'>\n <lockscope><exclusive/></lockscope>\n"
    "<locktype><write/></locktype></lockinfo>\n";

// The save rules over the two generated partners of Bridge.
class BridgeSaveRules : public BridgeBases {
 protected:
  // What a request answered: the status code, the response headers and the body.
  struct Answer {
    std::string status;
    std::string headers;
    std::string body;
  };

  // Sends `args` (a method, headers, a body...) to the file `name` as the client `agent`.
  Answer Send(const std::string& agent, std::string_view name, std::vector<std::string> args) {
    const fs::path headers = s.Home() / "answer-headers.txt";
    args.insert(args.begin(), {"-A", agent, "-D", headers.string()});
    args.push_back(Url(name));
    const RunResult r = CurlStatus(args);
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    std::ifstream in(headers);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    return {StatusOf(r), std::move(text), r.out.substr(0, r.out.size() - std::min<std::size_t>(3, r.out.size()))};
  }

  // Saves `content` to the file `name` as the client `agent`, with the headers `extra`.
  Answer Save(const std::string& agent, std::string_view name, const std::string& content,
              std::vector<std::string> extra = {}) {
    const fs::path file = WriteLocal("save.bin", content);
    extra.insert(extra.end(), {"-T", file.string()});
    return Send(agent, name, extra);
  }

  // Locks the file `name` for the client `agent` with the lock body `info` (an exclusive lock by
  // default); gives the lock token with its angle brackets.
  std::string LockAs(const std::string& agent, std::string_view name, const std::string& info = kLockInfo) {
    const Answer locked =
        Send(agent, name,
             {"-X", "LOCK", "-H", "Timeout: Second-600", "-H", "Content-Type: application/xml", "--data-binary", info});
    EXPECT_EQ(locked.status, "200") << locked.body;
    return HeaderValue(locked.headers, "Lock-Token");
  }

  // Locks the file `name` as the office program does after it opened the document; gives the
  // lock token with its angle brackets.
  std::string OfficeLock(std::string_view name) {
    const Answer locked = Send(kOfficeAgent, name,
                               {"-X", "LOCK", "-H", "Depth: 0", "-H", "Timeout: Second-180", "-H",
                                "Content-Type: application/xml", "--data-binary", kOfficeLockInfo});
    EXPECT_EQ(locked.status, "200") << locked.body;
    return HeaderValue(locked.headers, "Lock-Token");
  }

  // What cadaver's `edit` sends before it reads the file `name`: a PROPFIND, the LOCK and another
  // PROPFIND; gives the lock token with its angle brackets.
  std::string CadaverLock(std::string_view name) {
    const std::vector<std::string> propfind = {"-o", "/dev/null", "-X", "PROPFIND", "-H", "Depth: 0"};
    EXPECT_EQ(Send(kCadaverAgent, name, propfind).status, "207");
    const Answer locked = Send(
        kCadaverAgent, name,
        {"-X", "LOCK", "-H", "Depth: 0", "-H", "Content-Type: application/xml", "--data-binary", kCadaverLockInfo});
    EXPECT_EQ(locked.status, "200") << locked.body;
    EXPECT_EQ(Send(kCadaverAgent, name, propfind).status, "207");
    return HeaderValue(locked.headers, "Lock-Token");
  }

  // What the office program sends when it stores a document whose file changed since it opened
  // it: a GET, whose content it only compares, between two PROPFINDs; on Cancel nothing follows.
  void OfficeChecksBeforeStoring(std::string_view name) {
    OfficePropfind(name);
    EXPECT_FALSE(DownloadAs(kOfficeAgent, name).empty());
    OfficePropfind(name);
  }

  // The office program's PROPFIND of `name`.
  void OfficePropfind(std::string_view name) {
    EXPECT_EQ(Send(kOfficeAgent, name, {"-o", "/dev/null", "-X", "PROPFIND", "-H", "Depth: 0"}).status, "207");
  }

  // Releases the lock `token` on the file `name` held by the client `agent`.
  void UnlockAs(const std::string& agent, std::string_view name, const std::string& token) {
    EXPECT_EQ(Send(agent, name, {"-o", "/dev/null", "-X", "UNLOCK", "-H", "Lock-Token: " + token}).status, "204");
  }

  // Changes members of a partner through partners.json as the client `agent`.
  void EditThroughJsonAs(const std::string& agent, std::string_view id,
                         const std::map<std::string, std::string>& members) {
    ASSERT_EQ(Save(agent, "partners.json", WithJsonMembers(DownloadAs(agent, "partners.json"), id, members)).status,
              "204");
  }

  // Sets a member of a partner on the platform itself, past serve (`partner update`).
  void UpdateOnPlatform(std::string_view id, const std::string& member, const std::string& value) {
    nlohmann::json partner = Partners().at(std::string(id));
    partner[member] = value;
    const RunResult r = s.Run({"-f", "json", "partner", "update"}, partner.dump());
    ASSERT_EQ(r.status, 0) << r.err;
    platform.ClearLog();
  }
  // Seeds a partner that holds only a company name and a city: "Alt GmbH" in Leipzig.
  void SeedPartnerInLeipzig() {
    platform.Seed({{"group", "api"},
                   {"resource", "partner"},
                   {"records", {{{"id", kLeipzig}, {"companyName", "Alt GmbH"}, {"city", "Leipzig"}}}}});
    platform.ClearLog();
  }
  static constexpr std::string_view kLeipzig = "00000000-0000-4000-8000-0000000000a1";

  // The one record of the one import request the platform got since its log was last cleared;
  // an empty object when there were other imports.
  nlohmann::json OneImportedRecord() {
    const auto imports = Imports("/api/partner/import");
    EXPECT_EQ(imports.size(), 1u);
    if (imports.size() != 1) return nlohmann::json::object();
    EXPECT_EQ(imports[0].size(), 1u) << imports[0];
    return imports[0].size() == 1 ? imports[0][0] : nlohmann::json::object();
  }
};

// A text that reads as a number counts as unchanged only in CSV and XLSX, and only when the saved
// text is a form a spreadsheet writes for the stored text's number (no leading "+" or zeros, no
// trailing decimal zeros, at most 15 significant digits plain or 17 in exponent form) that a
// spreadsheet computes equal to it: the nearest doubles, equal at 15 digits. Every other pair, and
// every pair in JSON and YAML, is an edit.
TEST_F(BridgeSaveRules, ANumberTextIsUnchangedOnlyInTheFormASpreadsheetWritesForIt) {
  struct Case {
    const char* member;
    const char* stored;
    const char* saved;
    bool tablesKeep;  // a CSV or XLSX save leaves the stored text
  };
  const Case cases[] = {
      {"phone", "+4930", "4930", true},
      {"zip", "04109", "4109", true},
      {"bankIdentifier", "1.10", "1.1", true},
      {"ref", "12E3", "12000", true},
      {"commercialRegister", "1234567890123456789", "1,23456789012346E+018", true},
      {"accountNumber", "1234567890123456789", "1.2345678901234568E+18", true},
      {"holder", "+493012345", "493012345", true},
      // 9876543210987655168 as a double, which a spreadsheet writes rounded up.
      {"additionalName", "9876543210987654321", "9.87654321098766E+018", true},
      {"firstName", "9876543210987654321", "9,87654321098765E+18", false},
      {"districtCourt", "4109", "04109", false},
      {"bankName", "4930", "+4930", false},
      {"salutation", "1.1", "1.10", false},
      {"generalManager", "1234567890123456789", "1234567890123456788", false},
      {"middleName", "12345678901234567", "12345678901234568", false},
      // A scientific format with two decimals, as a spreadsheet stores a code it read as a number.
      {"email", "12E3", "1.20E+04", true},
      {"street", "1E5", "1,00E+05", true},
      {"country", "0E0", "0.00E+00", true},
      {"city", "1.20E+04", "12E3", false},
  };
  // One partner per format, each saved through its own file.
  struct Format {
    const char* file;
    const char* id;
    bool table;
  };
  const Format formats[] = {
      {"partners.csv", "00000000-0000-4000-8000-000000000011", true},
      {"partners.xlsx", "00000000-0000-4000-8000-000000000012", true},
      {"partners.json", "00000000-0000-4000-8000-000000000013", false},
      {"partners.yaml", "00000000-0000-4000-8000-000000000014", false},
  };
  nlohmann::json seeded = nlohmann::json::array();
  for (const Format& f : formats) {
    nlohmann::json partner = {{"id", f.id}, {"companyName", std::string("Zahlen ") + f.file}, {"lastName", "Zahl"}};
    for (const Case& c : cases) partner[c.member] = c.stored;
    seeded.push_back(partner);
  }
  platform.Seed({{"group", "api"}, {"resource", "partner"}, {"records", seeded}});
  platform.ClearLog();
  Start();
  for (const Format& f : formats) {
    SCOPED_TRACE(f.file);
    // Every pair saved at once, with one other real edit.
    std::map<std::string, std::string> edits = {{"companyName", std::string("Zahlen neu ") + f.file}};
    for (const Case& c : cases) edits[c.member] = c.saved;
    const std::string served = Download(f.file);
    std::string saved;
    const std::string_view format = std::string_view(f.file).substr(9);
    if (format == "csv") {
      saved = served;
      for (const auto& [member, value] : edits) saved = WithCell(saved, f.id, member, value);
    } else if (format == "xlsx") {
      saved = WithSheetCells(s.Home() / "numbers.xlsx", served, f.id, edits);
    } else if (format == "json") {
      saved = WithJsonMembers(served, f.id, edits);
    } else {
      saved = WithYamlMembers(served, f.id, edits);
    }
    ASSERT_FALSE(saved.empty());
    ASSERT_NE(saved, served);
    platform.ClearLog();
    EXPECT_EQ(Upload(f.file, saved), "204");
    const nlohmann::json imported = OneImportedRecord();
    EXPECT_EQ(imported.value("id", ""), f.id);
    const nlohmann::json after = Partners().at(f.id);
    EXPECT_EQ(after["companyName"], edits["companyName"]);
    for (const Case& c : cases) {
      const bool kept = f.table && c.tablesKeep;
      EXPECT_EQ(after[c.member], std::string(kept ? c.stored : c.saved))
          << c.member << ": " << c.stored << " saved as " << c.saved;
    }
  }
}

// A saved file shows the bytes saved, with the size, entity tag and time of the save's answer,
// also when a save of another file of the resource changes a record it shows right after.
TEST_F(BridgeSaveRules, ASavedFileShowsTheBytesSavedWhenASiblingsSaveFollows) {
  Start();
  const std::string saved = WithCell(Download("partners.csv"), kFirst, "city", "Potsdam");
  const Answer put = Save("office", "partners.csv", saved);
  ASSERT_EQ(put.status, "204");
  const std::string tag = HeaderValue(put.headers, "ETag");
  const std::string time = HeaderValue(put.headers, "Last-Modified");
  ASSERT_FALSE(tag.empty()) << put.headers;
  // Another client changes the second partner's last name, which partners.csv shows.
  EditThroughJsonAs("another client", kSecond, {{"lastName", "Muster2 neu"}});
  ASSERT_EQ(Partners().at(std::string(kSecond))["lastName"], "Muster2 neu");

  for (const char* agent : {"office", "another client"}) {
    SCOPED_TRACE(agent);
    const Answer got = Send(agent, "partners.csv", {});
    EXPECT_EQ(got.status, "200");
    EXPECT_EQ(got.body, saved);
    EXPECT_EQ(HeaderValue(got.headers, "ETag"), tag);
    EXPECT_EQ(HeaderValue(got.headers, "Last-Modified"), time);
  }
  const Answer head = Send("rclone", "partners.csv", {"-I"});
  EXPECT_EQ(head.status, "200");
  EXPECT_EQ(HeaderValue(head.headers, "Content-Length"), std::to_string(saved.size()));
  EXPECT_EQ(HeaderValue(head.headers, "ETag"), tag);
  EXPECT_EQ(HeaderValue(head.headers, "Last-Modified"), time);
}

// LibreOffice 7.4 opens partners.csv by its URL with the default Text Import (cells split at ",",
// ";" and tab), edits a cell and stores the file under its lock with "," between cells, a ";"
// inside a cell left unquoted and numbers in its own forms; it closes the file, opens it again at
// once and stores it unchanged; then it stores it as partners.xlsx. These are its requests (its
// User-Agent, LOCK, GET, PUT with the lock's If header, UNLOCK) with the cells it reads and writes.
TEST_F(BridgeSaveRules, AnOfficeSuiteThatOpensItsStoredCsvAgainAtOnceKeepsEveryCell) {
  constexpr std::string_view kUlrich = "00000000-0000-4000-8000-000000000021";
  platform.Seed({{"group", "api"},
                 {"resource", "partner"},
                 {"records",
                  {{{"id", kUlrich},
                    {"companyName", "Ulrich GmbH"},
                    {"street", "Große Ulrichstraße 7; 2. OG"},
                    {"city", "Halle"},
                    {"zip", "06108"},
                    {"accountNumber", "9876543210987654321"}}}}});
  platform.ClearLog();
  Start();
  const std::string office = "LibreOffice 7.4.7.2 denylistedbackend/7.88.1 GnuTLS/3.7.9";
  auto expected = Partners();
  expected.at(std::string(kSecond))["phone"] = "+49 351 99";
  for (const bool edit : {true, false}) {
    SCOPED_TRACE(edit ? "opened, edited and stored" : "opened again at once and stored");
    const std::string token = LockAs(office, "partners.csv");
    const Answer got = Send(office, "partners.csv", {});
    ASSERT_EQ(got.status, "200");
    OfficeTable table = OpenInOffice(got.body, "phone", kSecond);
    ASSERT_GT(table.row, 0u);
    for (const auto& row : table.rows) ASSERT_EQ(row.size(), table.rows[0].size()) << "no cell was split";
    if (edit) table.rows[table.row][table.column] = "+49 351 99";
    // The number cells as the office suite writes the numbers it read.
    const std::vector<std::string>& header = table.rows[0];
    const auto ulrich = std::ranges::find_if(table.rows, [&](const auto& row) { return row[0] == kUlrich; });
    ASSERT_NE(ulrich, table.rows.end());
    (*ulrich)[std::ranges::find(header, "zip") - header.begin()] = "6108";
    (*ulrich)[std::ranges::find(header, "accountNumber") - header.begin()] = "9.87654321098766E+018";
    const std::string stored = OfficeStore(table.rows, ',', false);
    ASSERT_NE(stored.find(",Große Ulrichstraße 7; 2. OG,"), std::string::npos) << stored;
    EXPECT_EQ(Save(office, "partners.csv", stored, {"-H", "If: (" + token + ")"}).status, "204");
    UnlockAs(office, "partners.csv", token);
    EXPECT_EQ(Partners(), expected);
  }
  // Opened once more and stored as a workbook, the account number a number cell.
  ASSERT_EQ(Send(office, "partners.csv", {}).status, "200");
  const std::string token = LockAs(office, "partners.xlsx");
  const std::string workbook = EditSheet(s.Home() / "saved.xlsx", Download("partners.xlsx"), [](std::string& sheet) {
    const std::regex text(R"re(<c r="([A-Z]+[0-9]+)"[^>]*><is><t>9876543210987654321</t></is></c>)re");
    const std::string edited = std::regex_replace(sheet, text, R"(<c r="$1" t="n"><v>9.87654321098766E+018</v></c>)");
    if (edited == sheet) return false;
    sheet = edited;
    return true;
  });
  ASSERT_FALSE(workbook.empty());
  EXPECT_EQ(Save(office, "partners.xlsx", workbook, {"-H", "If: (" + token + ")"}).status, "204");
  UnlockAs(office, "partners.xlsx", token);
  EXPECT_EQ(Partners(), expected);
}

// An office suite writes a long number it read as a number in exponent form and gives a number it
// reads in exponent form its scientific format of two decimals, which it stores rounded: stored,
// opened again at once and stored again, partners.csv would lose the account number's digits had it
// shown the stored bytes, so it shows the records as serve writes them.
TEST_F(BridgeSaveRules, AnOfficeSuiteThatOpensItsStoredCsvAgainKeepsALongNumber) {
  constexpr std::string_view kLong = "00000000-0000-4000-8000-000000000022";
  platform.Seed(
      {{"group", "api"},
       {"resource", "partner"},
       {"records", {{{"id", kLong}, {"companyName", "Lang GmbH"}, {"accountNumber", "9876543210987654321"}}}}});
  platform.ClearLog();
  Start();
  // What the office suite stores for a cell it read.
  const std::map<std::string, std::string> stores = {{"9876543210987654321", "9.87654321098766E+018"},
                                                     {"9.87654321098766E+018", "9.88E+18"}};
  auto expected = Partners();
  expected.at(std::string(kSecond))["phone"] = "+49 351 99";
  for (const bool edit : {true, false}) {
    SCOPED_TRACE(edit ? "opened, edited and stored" : "opened again at once and stored");
    const std::string token = LockAs(kOfficeAgent, "partners.csv");
    const Answer got = Send(kOfficeAgent, "partners.csv", {});
    ASSERT_EQ(got.status, "200");
    OfficeTable table = OpenInOffice(got.body, "phone", kSecond);
    ASSERT_GT(table.row, 0u);
    if (edit) table.rows[table.row][table.column] = "+49 351 99";
    for (auto& row : table.rows) {
      for (std::string& cell : row) {
        if (auto stored = stores.find(cell); stored != stores.end()) cell = stored->second;
      }
    }
    const std::string stored = OfficeStore(table.rows, ',', false);
    ASSERT_NE(stored.find(",9.87654321098766E+018,"), std::string::npos) << stored;
    EXPECT_EQ(Save(kOfficeAgent, "partners.csv", stored, {"-H", "If: (" + token + ")"}).status, "204");
    UnlockAs(kOfficeAgent, "partners.csv", token);
    EXPECT_EQ(Partners(), expected);
  }
}

// An office suite with partners.xlsx open stores it as partners.csv: the save is compared with
// the workbook's copy, newer than the client's copy of partners.csv, so that what others changed
// between the two copies and after them stays.
TEST_F(BridgeSaveRules, ASaveAsFromTheWorkbookKeepsWhatOthersChanged) {
  Start();
  const std::string old = DownloadAs("office", "partners.csv");
  EditThroughJsonAs("another client", kFirst, {{"street", "Ring 1"}});
  const std::string book = DownloadAs("office", "partners.xlsx");
  ASSERT_NE(WorkbookPart(s.Home() / "read.xlsx", book, "xl/worksheets/sheet1.xml").find(">Ring 1<"), std::string::npos);
  // The CSV a Save As of the workbook writes: its cells, the second partner's city edited.
  const std::string saveAs = WithCell(DownloadAs("another client", "partners.csv"), kSecond, "city", "Cottbus");
  ASSERT_NE(saveAs.find("Ring 1"), std::string::npos) << saveAs;
  ASSERT_EQ(old.find("Ring 1"), std::string::npos) << old;
  // Another client changes the street again after the workbook was fetched.
  EditThroughJsonAs("another client", kFirst, {{"street", "Ring 2"}});
  platform.ClearLog();

  EXPECT_EQ(Save("office", "partners.csv", saveAs).status, "204");
  EXPECT_EQ(OneImportedRecord().value("id", ""), kSecond);
  const auto partners = Partners();
  EXPECT_EQ(partners.at(std::string(kFirst))["street"], "Ring 2");
  EXPECT_EQ(partners.at(std::string(kSecond))["city"], "Cottbus");
}

// A client with partners.csv and partners.xlsx open at once saves each with its own edit: the
// second save, made from the older copy of its file, keeps the first one's edit. Each client (in
// either order) opens both documents before any of them saves.
TEST_F(BridgeSaveRules, TwoDocumentsOpenAtOnceKeepBothEdits) {
  struct Case {
    const char* agent;
    const char* first;  // the document saved first
    const char* second;
  };
  const Case cases[] = {{"office 1", "partners.csv", "partners.xlsx"}, {"office 2", "partners.xlsx", "partners.csv"}};
  Start();
  std::map<std::string, std::string> copies;  // by client and file
  for (const Case& c : cases) {
    for (const char* file : {c.first, c.second}) copies[std::string(c.agent) + file] = DownloadAs(c.agent, file);
  }
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.agent);
    const std::string n = std::to_string(++round);
    // The client's copy of `file` with the city of the partner `id` set to `city`.
    const auto edited = [&](const std::string& file, std::string_view id, const std::string& city) {
      const std::string& copy = copies[c.agent + file];
      return file.ends_with(".csv") ? WithCell(copy, id, "city", city)
                                    : WithSheetCells(s.Home() / "edit.xlsx", copy, id, {{"city", city}});
    };
    EXPECT_EQ(Save(c.agent, c.first, edited(c.first, kFirst, "Erfurt " + n)).status, "204");
    EXPECT_EQ(Save(c.agent, c.second, edited(c.second, kSecond, "Weimar " + n)).status, "204");
    const auto partners = Partners();
    EXPECT_EQ(partners.at(std::string(kFirst))["city"], "Erfurt " + n);
    EXPECT_EQ(partners.at(std::string(kSecond))["city"], "Weimar " + n);
  }
}

// More saves by others than versions are kept (32 per file) follow a client's copy: saved with an
// edit, it is refused and nothing changes; saved unchanged, it changes nothing and succeeds.
TEST_F(BridgeSaveRules, AnEditedCopyOlderThanTheVersionsKeptIsRefused) {
  Start();
  const std::string old = DownloadAs("old", "partners.csv");
  // The other client adds a partner and changes its city 32 times, each a save of partners.csv.
  ASSERT_EQ(Save("other", "partners.csv",
                 WithRow(DownloadAs("other", "partners.csv"), {{"companyName", "Dritte GmbH"}, {"city", "Ort 100"}}))
                .status,
            "204");
  for (int n = 101; n <= 132; ++n) {
    const std::string copy = DownloadAs("other", "partners.csv");
    ASSERT_NE(copy.find("Ort " + std::to_string(n - 1)), std::string::npos) << copy;
    ASSERT_EQ(
        Save("other", "partners.csv", ReplacedAll(copy, "Ort " + std::to_string(n - 1), "Ort " + std::to_string(n)))
            .status,
        "204");
  }
  const auto before = Partners();
  ASSERT_EQ(before.size(), 3u);
  platform.ClearLog();

  // Refused also after the client read another file of the resource (as a mount reads what it
  // lists): that copy does not stand in for the one it lost.
  for (const bool readOtherFile : {false, true}) {
    SCOPED_TRACE(readOtherFile ? "after reading partners.json" : "straight away");
    if (readOtherFile) {
      ASSERT_FALSE(DownloadAs("old", "partners.json").empty());
    }
    const Answer refused = Save("old", "partners.csv", WithCell(old, kSecond, "phone", "+49 30 222"));
    EXPECT_EQ(refused.status, "409");
    EXPECT_NE(refused.body.find("older than the versions kept"), std::string::npos) << refused.body;
    EXPECT_TRUE(Imports("/api/partner/import").empty());
    EXPECT_EQ(Partners(), before);
  }

  EXPECT_EQ(Save("old", "partners.csv", old).status, "204");
  EXPECT_TRUE(Imports("/api/partner/import").empty());
  EXPECT_EQ(Partners(), before);
}

// The version a client that locked the file holds is kept while the lock lives, however many
// versions others make meanwhile: its save is compared with that copy.
TEST_F(BridgeSaveRules, ALockKeepsItsHoldersVersion) {
  Start();
  const std::string token = LockAs("locker", "partners.csv");
  ASSERT_FALSE(token.empty());
  const std::string copy = DownloadAs("locker", "partners.csv");
  // 33 saves by another client through partners.json, each fetching partners.csv afterwards, so
  // that partners.csv has a new version each time.
  for (int n = 101; n <= 133; ++n) {
    EditThroughJsonAs("other", kFirst, {{"street", "Ring " + std::to_string(n)}});
    ASSERT_NE(DownloadAs("other", "partners.csv").find("Ring " + std::to_string(n)), std::string::npos);
  }
  platform.ClearLog();

  EXPECT_EQ(
      Save("locker", "partners.csv", WithCell(copy, kSecond, "city", "Gera"), {"-H", "If: (" + token + ")"}).status,
      "204");
  EXPECT_EQ(OneImportedRecord().value("id", ""), kSecond);
  const auto partners = Partners();
  EXPECT_EQ(partners.at(std::string(kFirst))["street"], "Ring 133");
  EXPECT_EQ(partners.at(std::string(kSecond))["city"], "Gera");
  UnlockAs("locker", "partners.csv", token);
}

// An office program opens a workbook (GET, then LOCK); before it stores, it reads the file again
// (someone changed a partner meanwhile) without loading what it read, and on Cancel sends nothing;
// its next store is compared with the copy it opened, so the other person's change stays.
TEST_F(BridgeSaveRules, AReadUnderTheClientsOwnLockLeavesTheCopyItOpened) {
  Start();
  const std::string opened = DownloadAs(kOfficeAgent, "partners.xlsx");
  const std::string token = OfficeLock("partners.xlsx");
  ASSERT_FALSE(token.empty());
  EditThroughJsonAs("another person", kFirst, {{"street", "Ring 9"}});
  OfficeChecksBeforeStoring("partners.xlsx");
  platform.ClearLog();

  const std::string stored = WithSheetCells(s.Home() / "edit.xlsx", opened, kSecond, {{"city", "Gera"}});
  EXPECT_EQ(Save(kOfficeAgent, "partners.xlsx", stored, {"-H", "If: (" + token + ")"}).status, "204");
  EXPECT_EQ(OneImportedRecord().value("id", ""), kSecond);
  const auto partners = Partners();
  EXPECT_EQ(partners.at(std::string(kFirst))["street"], "Ring 9");
  EXPECT_EQ(partners.at(std::string(kSecond))["city"], "Gera");
  UnlockAs(kOfficeAgent, "partners.xlsx", token);
}

// The office program opens a CSV file by locking it first and reading it then. Reopened after it
// was closed, with the file changed since, that read is the copy it edits: a change made to the
// same cell once more while the document is open stays.
TEST_F(BridgeSaveRules, AReadRightAfterTheLockOfAReopenedDocumentIsItsCopy) {
  Start();
  const auto open = [&] {
    OfficePropfind("partners.csv");
    const std::string token = OfficeLock("partners.csv");
    EXPECT_FALSE(token.empty());
    return std::make_pair(token, DownloadAs(kOfficeAgent, "partners.csv"));
  };
  auto [token, copy] = open();
  UnlockAs(kOfficeAgent, "partners.csv", token);
  EditThroughJsonAs("another person", kSecond, {{"city", "Kassel 1"}});
  std::tie(token, copy) = open();
  ASSERT_NE(copy.find("Kassel 1"), std::string::npos);
  EditThroughJsonAs("another person", kSecond, {{"city", "Kassel 2"}});

  EXPECT_EQ(Save(kOfficeAgent, "partners.csv", WithCell(copy, kFirst, "city", "Erfurt"), {"-H", "If: (" + token + ")"})
                .status,
            "204");
  const auto partners = Partners();
  EXPECT_EQ(partners.at(std::string(kFirst))["city"], "Erfurt");
  EXPECT_EQ(partners.at(std::string(kSecond))["city"], "Kassel 2");
  UnlockAs(kOfficeAgent, "partners.csv", token);
}

// The office program has partners.csv and partners.xlsx open in two windows, each locked; the CSV
// is stored first, so the workbook's store finds the file changed and reads it again first.
TEST_F(BridgeSaveRules, TwoWindowsOfAnOfficeProgramKeepBothEdits) {
  Start();
  const std::string csv = DownloadAs(kOfficeAgent, "partners.csv");
  const std::string csvToken = OfficeLock("partners.csv");
  const std::string workbook = DownloadAs(kOfficeAgent, "partners.xlsx");
  const std::string workbookToken = OfficeLock("partners.xlsx");
  ASSERT_FALSE(csvToken.empty());
  ASSERT_FALSE(workbookToken.empty());

  EXPECT_EQ(
      Save(kOfficeAgent, "partners.csv", WithCell(csv, kFirst, "city", "Erfurt"), {"-H", "If: (" + csvToken + ")"})
          .status,
      "204");
  OfficeChecksBeforeStoring("partners.xlsx");
  const std::string stored = WithSheetCells(s.Home() / "edit.xlsx", workbook, kSecond, {{"city", "Weimar"}});
  EXPECT_EQ(Save(kOfficeAgent, "partners.xlsx", stored, {"-H", "If: (" + workbookToken + ")"}).status, "204");
  const auto partners = Partners();
  EXPECT_EQ(partners.at(std::string(kFirst))["city"], "Erfurt");
  EXPECT_EQ(partners.at(std::string(kSecond))["city"], "Weimar");
  UnlockAs(kOfficeAgent, "partners.csv", csvToken);
  UnlockAs(kOfficeAgent, "partners.xlsx", workbookToken);
}

// The office program opens a workbook (GET, LOCK); another client changes a partner; File ›
// Reload reads the workbook under the lock and loads it, then unlocks without locking again; the
// partner is changed once more on the platform. The user edits another partner and stores: after
// "Save Anyway" with a new lock, or after Cancel, a GET outside the lock, a new lock and a store
// that asks nothing. The workbook names the version it was reloaded from, so the second change
// stays.
TEST_F(BridgeSaveRules, AReloadedWorkbookIsComparedWithTheVersionItLoaded) {
  Start();
  for (const bool saveAnyway : {true, false}) {
    SCOPED_TRACE(saveAnyway ? "Save Anyway" : "Cancel, then store again");
    const std::string suffix = saveAnyway ? "a" : "b";
    ASSERT_FALSE(DownloadAs(kOfficeAgent, "partners.xlsx").empty());
    std::string token = OfficeLock("partners.xlsx");
    ASSERT_FALSE(token.empty());
    EditThroughJsonAs("another person", kSecond, {{"city", "Kassel 1" + suffix}});
    const std::string reloaded = DownloadAs(kOfficeAgent, "partners.xlsx");
    ASSERT_FALSE(reloaded.empty());
    UnlockAs(kOfficeAgent, "partners.xlsx", token);
    UpdateOnPlatform(kSecond, "city", "Kassel 2" + suffix);

    if (saveAnyway) {
      OfficePropfind("partners.xlsx");
    } else {
      OfficeChecksBeforeStoring("partners.xlsx");
      ASSERT_FALSE(DownloadAs(kOfficeAgent, "partners.xlsx").empty());
    }
    token = OfficeLock("partners.xlsx");
    ASSERT_FALSE(token.empty());
    const std::string stored = WithSheetCells(s.Home() / "edit.xlsx", reloaded, kFirst, {{"city", "Erfurt " + suffix}});
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(Save(kOfficeAgent, "partners.xlsx", stored, {"-H", "If: (" + token + ")"}).status, "204");
    const auto partners = Partners();
    EXPECT_EQ(partners.at(std::string(kFirst))["city"], "Erfurt " + suffix);
    EXPECT_EQ(partners.at(std::string(kSecond))["city"], "Kassel 2" + suffix);
    UnlockAs(kOfficeAgent, "partners.xlsx", token);
  }
}

// The reload of the test above, run twice on the same records: between the runs every change is
// set back, so the second run opens and reloads records that the first run opened and reloaded. The store of each run
// keeps its edit and the other changes: the first run's store is no base of the second's.
TEST_F(BridgeSaveRules, AWorkbookReloadedFromRecordsThatCameBackKeepsItsEdit) {
  Start();
  const auto original = Partners();
  const auto member = [&](std::string_view id, const char* name) {
    return original.at(std::string(id))[name].get<std::string>();
  };
  for (const int run : {1, 2}) {
    SCOPED_TRACE(run);
    ASSERT_FALSE(DownloadAs(kOfficeAgent, "partners.xlsx").empty());
    std::string token = OfficeLock("partners.xlsx");
    ASSERT_FALSE(token.empty());
    EditThroughJsonAs("another person", kSecond, {{"city", "Kassel 1"}});
    const std::string reloaded = DownloadAs(kOfficeAgent, "partners.xlsx");
    ASSERT_FALSE(reloaded.empty());
    UnlockAs(kOfficeAgent, "partners.xlsx", token);
    EditThroughJsonAs("another person", kSecond, {{"city", "Kassel 2"}, {"street", "Ring 2"}});
    OfficePropfind("partners.xlsx");
    ASSERT_FALSE(DownloadAs(kOfficeAgent, "partners.xlsx").empty());
    token = OfficeLock("partners.xlsx");
    ASSERT_FALSE(token.empty());
    const std::string stored = WithSheetCells(s.Home() / "edit.xlsx", reloaded, kFirst, {{"city", "Dresden"}});
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(Save(kOfficeAgent, "partners.xlsx", stored, {"-H", "If: (" + token + ")"}).status, "204");
    const auto partners = Partners();
    EXPECT_EQ(partners.at(std::string(kFirst))["city"], "Dresden");
    EXPECT_EQ(partners.at(std::string(kSecond))["city"], "Kassel 2");
    EXPECT_EQ(partners.at(std::string(kSecond))["street"], "Ring 2");
    UnlockAs(kOfficeAgent, "partners.xlsx", token);
    UpdateOnPlatform(kFirst, "city", member(kFirst, "city"));
    UpdateOnPlatform(kSecond, "city", member(kSecond, "city"));
    UpdateOnPlatform(kSecond, "street", member(kSecond, "street"));
    // The files show the records set back after 10 seconds.
    std::this_thread::sleep_for(std::chrono::seconds(11));
  }
}

// One client opens the workbook and saves an edit; a reader then gets the saved bytes, which carry
// the token of the version the saver opened. Another client changes the same cell. The reader's
// workbook, another cell edited, is uploaded by the reader or by another program (a browser's
// download put back with rclone): either way it is compared with the saved bytes, the closest of
// the versions the token names, so the other client's change stays.
TEST_F(BridgeSaveRules, AWorkbookReadAsAnothersSaveIsComparedWithThatSave) {
  Start();
  int n = 0;
  for (const std::string uploader : {"Mozilla/5.0 (X11; Linux x86_64) Firefox/115.0", "rclone/v1.60.1"}) {
    SCOPED_TRACE(uploader);
    const std::string suffix = std::to_string(++n);
    const std::string opened = DownloadAs("office B", "partners.xlsx");
    const std::string saved = WithSheetCells(s.Home() / "edit.xlsx", opened, kFirst, {{"city", "B-Stadt " + suffix}});
    ASSERT_EQ(Save("office B", "partners.xlsx", saved).status, "204");
    const std::string read = DownloadAs("Mozilla/5.0 (X11; Linux x86_64) Firefox/115.0", "partners.xlsx");
    ASSERT_EQ(read, saved);
    EditThroughJsonAs("office C", kFirst, {{"city", "C-Stadt " + suffix}});

    const std::string stored = WithSheetCells(s.Home() / "edit.xlsx", read, kSecond, {{"street", "Ring " + suffix}});
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(Save(uploader, "partners.xlsx", stored).status, "204");
    const auto partners = Partners();
    EXPECT_EQ(partners.at(std::string(kFirst))["city"], "C-Stadt " + suffix);
    EXPECT_EQ(partners.at(std::string(kSecond))["street"], "Ring " + suffix);
  }
}

// Another client saves a change between the office program's read of the document it opens and
// its lock (GET, PROPFIND, LOCK); the store that follows, when the user has edited the document,
// reads the file first. For the workbook and for the CSV file, the store is compared with the copy
// it opened: the change stays.
TEST_F(BridgeSaveRules, ASaveBetweenAnOfficeReadAndItsLockStays) {
  Start();
  for (const std::string name : {"partners.xlsx", "partners.csv"}) {
    SCOPED_TRACE(name);
    const std::string opened = DownloadAs(kOfficeAgent, name);
    EditThroughJsonAs("another person", kSecond, {{"street", "Ring 1 " + name}});
    OfficePropfind(name);
    const std::string token = OfficeLock(name);
    ASSERT_FALSE(token.empty());
    std::this_thread::sleep_for(std::chrono::seconds(4));
    OfficeChecksBeforeStoring(name);
    const std::string stored =
        name.ends_with(".xlsx") ? WithSheetCells(s.Home() / "edit.xlsx", opened, kFirst, {{"city", "Erfurt " + name}})
                                : WithCell(opened, kFirst, "city", "Erfurt " + name);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(Save(kOfficeAgent, name, stored, {"-H", "If: (" + token + ")"}).status, "204");
    const auto partners = Partners();
    EXPECT_EQ(partners.at(std::string(kFirst))["city"], "Erfurt " + name);
    EXPECT_EQ(partners.at(std::string(kSecond))["street"], "Ring 1 " + name);
    UnlockAs(kOfficeAgent, name, token);
  }
}

// A workbook fetched before serve restarted names a version the new run never kept: saved with
// an edit after others changed records, it is refused and changes nothing.
TEST_F(BridgeSaveRules, AWorkbookFromBeforeARestartIsNoLongerKept) {
  Start();
  const std::string old = DownloadAs("mount", "partners.xlsx");
  EXPECT_NE(WorkbookPart(s.Home() / "part.xlsx", old, "docProps/custom.xml").find("name=\"davezuz-version\""),
            std::string::npos);
  serve->Signal(SIGTERM);
  ASSERT_EQ(serve->Wait(), 0);
  Start();
  EditThroughJsonAs("another person", kSecond, {{"city", "Kassel"}});
  ASSERT_FALSE(DownloadAs("mount", "partners.xlsx").empty());
  platform.ClearLog();

  const Answer refused =
      Save("mount", "partners.xlsx", WithSheetCells(s.Home() / "edit.xlsx", old, kFirst, {{"city", "Erfurt"}}));
  EXPECT_EQ(refused.status, "409");
  EXPECT_NE(refused.body.find("older than the versions kept"), std::string::npos) << refused.body;
  EXPECT_TRUE(Imports("/api/partner/import").empty());
  EXPECT_EQ(Partners().at(std::string(kSecond))["city"], "Kassel");
}

// A workbook without the token (a program that drops custom properties stored it) is compared
// with the copy its client holds: another client's change made meanwhile stays.
TEST_F(BridgeSaveRules, AWorkbookWithoutTheTokenIsComparedWithTheClientsCopy) {
  Start();
  const std::string opened = DownloadAs("script", "partners.xlsx");
  EditThroughJsonAs("another person", kSecond, {{"city", "Kassel"}});
  std::string stored = WithSheetCells(s.Home() / "edit.xlsx", opened, kFirst, {{"city", "Erfurt"}});
  {
    int error = 0;
    zip_t* archive = zip_open((s.Home() / "edit.xlsx").c_str(), 0, &error);
    ASSERT_NE(archive, nullptr);
    zip_delete(archive, static_cast<zip_uint64_t>(zip_name_locate(archive, "docProps/custom.xml", 0)));
    ASSERT_EQ(zip_close(archive), 0);
    std::ifstream in(s.Home() / "edit.xlsx", std::ios::binary);
    stored.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_EQ(WorkbookPart(s.Home() / "part.xlsx", stored, "docProps/custom.xml"), "");

  EXPECT_EQ(Save("script", "partners.xlsx", stored).status, "204");
  const auto partners = Partners();
  EXPECT_EQ(partners.at(std::string(kFirst))["city"], "Erfurt");
  EXPECT_EQ(partners.at(std::string(kSecond))["city"], "Kassel");
}

// A client saved partners.csv; the platform changed it since, and nobody read the file in the
// 10 seconds after, so serve still shows the save. The client locks, then reads (as cadaver's
// `edit` does), and stores an edit under the lock after one more change on the platform: it is
// compared with what it read after locking, not with its save.
TEST_F(BridgeSaveRules, ALockAfterTheClientsOwnSaveTakesTheReadThatFollows) {
  Start();
  const std::string editor = kCadaverAgent;
  const std::string first = DownloadAs(editor, "partners.csv");
  ASSERT_EQ(
      Save(editor, "partners.csv", WithCell(WithCell(first, kFirst, "city", "Aachen"), kSecond, "city", "Kiel")).status,
      "204");
  UpdateOnPlatform(kFirst, "city", "Bremen");
  UpdateOnPlatform(kSecond, "city", "Luebeck");
  std::this_thread::sleep_for(std::chrono::seconds(11));

  const std::string token = LockAs(editor, "partners.csv");
  ASSERT_FALSE(token.empty());
  const std::string read = DownloadAs(editor, "partners.csv");
  ASSERT_NE(read.find("Bremen"), std::string::npos) << read;
  UpdateOnPlatform(kFirst, "city", "Celle");
  // The user sets the second partner's city back to what the client saved before.
  EXPECT_EQ(Save(editor, "partners.csv", WithCell(read, kSecond, "city", "Kiel"), {"-H", "If: (" + token + ")"}).status,
            "204");
  const auto partners = Partners();
  EXPECT_EQ(partners.at(std::string(kFirst))["city"], "Celle");
  EXPECT_EQ(partners.at(std::string(kSecond))["city"], "Kiel");
  UnlockAs(editor, "partners.csv", token);
}

// cadaver shows the file (`cat`: a GET); another client saves a change; seconds later `edit` locks
// the file and reads it, which shows the change; the change is made anew while the user edits,
// and the edit is stored under the lock. It is compared with the read after the lock, not with the
// one before it, so the newer change stays.
TEST_F(BridgeSaveRules, CadaversEditSecondsAfterItsCatIsComparedWithTheReadAfterItsLock) {
  Start();
  ASSERT_FALSE(DownloadAs(kCadaverAgent, "partners.csv").empty());
  EditThroughJsonAs("another person", kSecond, {{"street", "Ring 1"}});
  const std::string token = CadaverLock("partners.csv");
  ASSERT_FALSE(token.empty());
  const std::string read = DownloadAs(kCadaverAgent, "partners.csv");
  ASSERT_NE(read.find("Ring 1"), std::string::npos) << read;
  EditThroughJsonAs("another person", kSecond, {{"street", "Ring 2"}});

  EXPECT_EQ(Save(kCadaverAgent, "partners.csv", WithCell(read, kFirst, "city", "Erfurt"),
                 {"-H", "If: <" + Url("partners.csv") + "> (" + token + ")"})
                .status,
            "204");
  const auto partners = Partners();
  EXPECT_EQ(partners.at(std::string(kFirst))["city"], "Erfurt");
  EXPECT_EQ(partners.at(std::string(kSecond))["street"], "Ring 2");
  UnlockAs(kCadaverAgent, "partners.csv", token);
}

// An office program locks a CSV file first and reads it then; it stores a new row, another client
// saves a change, and before the next store the program reads the file only to compare: that
// read is not its copy, so the change stays and the row's record is updated, not made again.
TEST_F(BridgeSaveRules, TheReadBeforeAStoreUnderALockTakenFirstIsNotTheCopy) {
  Start();
  OfficePropfind("partners.csv");
  const std::string token = OfficeLock("partners.csv");
  ASSERT_FALSE(token.empty());
  const std::string opened = DownloadAs(kOfficeAgent, "partners.csv");
  const std::string stored = WithRow(opened, {{"companyName", "Neu GmbH"}, {"city", "Gotha"}, {"zip", "99867"}});
  ASSERT_EQ(Save(kOfficeAgent, "partners.csv", stored, {"-H", "If: (" + token + ")"}).status, "204");
  EditThroughJsonAs("another person", kSecond, {{"street", "Ring 7"}});
  // The stored bytes stay the file's content for 10 seconds; then the file shows the change.
  std::this_thread::sleep_for(std::chrono::seconds(11));
  OfficeChecksBeforeStoring("partners.csv");

  EXPECT_EQ(Save(kOfficeAgent, "partners.csv", ReplacedAll(stored, ";Gotha;", ";Gotha-Siebleben;"),
                 {"-H", "If: (" + token + ")"})
                .status,
            "204");
  const auto partners = Partners();
  EXPECT_EQ(partners.at(std::string(kSecond))["street"], "Ring 7");
  EXPECT_EQ(CompanyNames().count("Neu GmbH"), 1u);
  EXPECT_EQ(partners.size(), 3u);
  UnlockAs(kOfficeAgent, "partners.csv", token);
}

// A client saves a copy with a new row; 80 other clients read the file; another client changes a
// partner, and the client reads partners.json (as a mount reads what it lists); then it saves its
// copy with the row and another cell edited. It is still known: the row's record is updated, and
// the JSON copy does not stand in for its CSV copy, so the other change stays.
TEST_F(BridgeSaveRules, AClientIsNotForgottenBecauseOthersReadTheFile) {
  Start();
  const std::string client = "mount-a";
  const std::string saved =
      WithRow(DownloadAs(client, "partners.csv"), {{"companyName", "Neu GmbH"}, {"city", "Gotha"}, {"zip", "99867"}});
  ASSERT_EQ(Save(client, "partners.csv", saved).status, "204");
  for (int n = 0; n < 80; ++n) ASSERT_FALSE(DownloadAs("reader " + std::to_string(n), "partners.csv").empty());
  EditThroughJsonAs("another person", kSecond, {{"street", "Ring 8"}});
  ASSERT_FALSE(DownloadAs(client, "partners.json").empty());

  EXPECT_EQ(Save(client, "partners.csv",
                 WithCell(ReplacedAll(saved, ";Gotha;", ";Gotha-Siebleben;"), kFirst, "city", "Erfurt"))
                .status,
            "204");
  const auto partners = Partners();
  EXPECT_EQ(partners.at(std::string(kFirst))["city"], "Erfurt");
  EXPECT_EQ(partners.at(std::string(kSecond))["street"], "Ring 8");
  EXPECT_EQ(CompanyNames().count("Neu GmbH"), 1u);
  EXPECT_EQ(partners.size(), 3u);
}

// One client saves a CSV copy with an edit and a new row, then its JSON copy with another edit,
// then the same CSV document with one more edit: the third save is compared with the client's CSV
// copy, where the new row is the record it created, not with the JSON copy.
TEST_F(BridgeSaveRules, ASavedNewRowKeepsTheClientsCopyOfItsFileTheClosest) {
  Start();
  const std::string agent = "sync";
  const std::string json = DownloadAs(agent, "partners.json");
  const std::string csv =
      WithRow(WithCell(DownloadAs(agent, "partners.csv"), kFirst, "city", "Erfurt"), {{"companyName", "Neu GmbH"},
                                                                                      {"street", "Markt 1"},
                                                                                      {"city", "Gotha"},
                                                                                      {"zip", "99867"},
                                                                                      {"email", "info@neu.example"},
                                                                                      {"phone", "+49 3621 1"}});
  ASSERT_EQ(Save(agent, "partners.csv", csv).status, "204");
  ASSERT_EQ(Save(agent, "partners.json", WithJsonMembers(json, kSecond, {{"street", "Ring 5"}})).status, "204");
  EXPECT_EQ(Save(agent, "partners.csv", WithCell(csv, kFirst, "phone", "+49 30 777")).status, "204");
  const auto partners = Partners();
  EXPECT_EQ(partners.at(std::string(kFirst))["city"], "Erfurt");
  EXPECT_EQ(partners.at(std::string(kFirst))["phone"], "+49 30 777");
  EXPECT_EQ(partners.at(std::string(kSecond))["street"], "Ring 5");
  EXPECT_EQ(CompanyNames().count("Neu GmbH"), 1u);
  EXPECT_EQ(partners.size(), 3u);
}

// Two clients that never fetched the file save a new row each, alike but for the name: the second
// row is a record of its own, not the first one renamed.
TEST_F(BridgeSaveRules, NewRowsOfClientsWithoutACopyAreTheirOwnRecords) {
  Start();
  for (const char* name : {"NeuS-1 GmbH", "NeuS-2 GmbH"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Save(name, "partners.csv", "companyName;city;zip\n" + std::string(name) + ";Kassel;34119\n").status,
              "204");
  }
  const auto names = CompanyNames();
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(names.count("NeuS-1 GmbH"), 1u);
  EXPECT_EQ(names.count("NeuS-2 GmbH"), 1u);
}

// A copy with a new row saved again after serve restarted (it remembers nothing of the first
// save) leaves the row one record: the row equals the record the first save created.
TEST_F(BridgeSaveRules, ANewRowSavedAgainAfterARestartIsCreatedOnce) {
  Start();
  const std::string saved = WithRow(Download("partners.csv"), {{"companyName", "Neu GmbH"}, {"city", "Gotha"}});
  ASSERT_EQ(Upload("partners.csv", saved), "204");
  ASSERT_EQ(CompanyNames().count("Neu GmbH"), 1u);
  serve->Signal(SIGTERM);
  ASSERT_EQ(serve->Wait(), 0);
  Start();
  platform.ClearLog();

  EXPECT_EQ(Upload("partners.csv", saved), "204");
  EXPECT_TRUE(Imports("/api/partner/import").empty());
  const auto names = CompanyNames();
  EXPECT_EQ(names.size(), 3u);
  EXPECT_EQ(names.count("Neu GmbH"), 1u);
}

// Two clients that fetched the same copy save it with the same new row, one after the other.
TEST_F(BridgeSaveRules, TheSameNewRowSavedByTwoClientsIsCreatedOnce) {
  Start();
  std::map<std::string, std::string> copies;
  for (const char* agent : {"one", "two"}) copies[agent] = DownloadAs(agent, "partners.csv");
  ASSERT_EQ(copies["one"], copies["two"]);
  for (const char* agent : {"one", "two"}) {
    SCOPED_TRACE(agent);
    EXPECT_EQ(
        Save(agent, "partners.csv", WithRow(copies[agent], {{"companyName", "Neu GmbH"}, {"city", "Gotha"}})).status,
        "204");
    const auto names = CompanyNames();
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(names.count("Neu GmbH"), 1u);
  }
}

// A copy with new rows that share their other cells is saved, then saved again with every row
// edited alike, so that each row lies as close to every row saved before: each row updates the
// record it made, in file order, and none is made again. Each case is a client of its own.
TEST_F(BridgeSaveRules, NewRowsEditedAlikeUpdateTheirRecordsOnceEach) {
  using Cells = std::map<std::string, std::string>;
  struct Case {
    std::string agent;                 // the client, named for its case
    std::function<Cells(int)> row;     // the cells of new row n as saved first
    std::function<Cells(int)> edited;  // and as saved again
  };
  const auto number = [](int n) { return std::to_string(n); };
  const std::vector<Case> cases = {
      {"every name fixed",
       [&](int n) {
         return Cells{{"companyName", "Nord " + number(n) + " GmbG"}, {"zip", "04109"}, {"city", "Leipzig"}};
       },
       [&](int n) {
         return Cells{{"companyName", "Nord " + number(n) + " GmbH"}, {"zip", "04109"}, {"city", "Leipzig"}};
       }},
      {"name and street edited, two of four cells",
       [&](int n) {
         return Cells{
             {"companyName", "Sued " + number(n)}, {"street", "Weg " + number(n)}, {"zip", "06108"}, {"city", "Halle"}};
       },
       [&](int n) {
         return Cells{{"companyName", "Sued " + number(n) + " AG"},
                      {"street", "Gasse " + number(n)},
                      {"zip", "06108"},
                      {"city", "Halle"}};
       }},
  };
  constexpr int kRows = 20;
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.agent);
    std::string first = DownloadAs(c.agent, "partners.csv");
    std::string second = first;
    auto names = CompanyNames();
    for (int n = 1; n <= kRows; ++n) {
      first = WithRow(first, c.row(n));
      second = WithRow(second, c.edited(n));
      names.insert(c.edited(n).at("companyName"));
    }
    ASSERT_EQ(Save(c.agent, "partners.csv", first).status, "204");
    platform.ClearLog();
    EXPECT_EQ(Save(c.agent, "partners.csv", second).status, "204");
    const auto imports = Imports("/api/partner/import");
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].size(), std::size_t{kRows});
    for (const auto& record : imports[0]) EXPECT_FALSE(record.value("id", "").empty()) << record;
    EXPECT_EQ(CompanyNames(), names);
  }
}

// A row without identifier that agrees both ways with a partner that no other row of the file
// names by identifier (each cell it fills holds the partner's, each cell it leaves empty is empty
// there too) is that partner: nothing is created. A row that leaves empty what the partner fills
// is a new record, and the partner stays as it was. Each case is a client of its own, and those
// that fetch a copy fetch it before any case saves.
TEST_F(BridgeSaveRules, ARowWithoutIdThatEqualsAPartnerIsThatPartner) {
  const std::string firm1 = "Firma 1 GmbH & Co. KG";
  const std::string firm2 = "Firma 2 GmbH & Co. KG";
  struct Case {
    std::string agent;                                    // the client, named for its case
    bool fetches;                                         // the client fetches the served copy
    std::function<std::string(const std::string&)> save;  // from that copy
    std::string created;                                  // the company name of the record made
  };
  const std::vector<Case> cases = {
      {"the first partner's row with its id, e-mail and phone emptied", true,
       [](const std::string& csv) {
         return WithCell(WithCell(WithCell(csv, kFirst, "email", ""), kFirst, "phone", ""), kFirst, "id", "");
       },
       firm1},
      {"a file of its name and city from a client never seen", false,
       [&](const std::string&) { return "companyName;city\n" + firm1 + ";Berlin\n"; }, ""},
      {"the first partner's row with its id emptied", true,
       [](const std::string& csv) { return WithCell(csv, kFirst, "id", ""); }, ""},
      {"a row equal to a partner that the file names by id", true,
       [&](const std::string& csv) {
         return WithRow(csv, {{"companyName", firm2}, {"city", "Berlin"}});
       },
       firm2},
  };
  Start();
  std::map<std::string, std::string> copies;
  for (const Case& c : cases) {
    if (c.fetches) copies[c.agent] = DownloadAs(c.agent, "partners.csv");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.agent);
    auto names = CompanyNames();
    const auto before = Partners();
    platform.ClearLog();
    EXPECT_EQ(Save(c.agent, "partners.csv", c.save(copies[c.agent])).status, "204");
    const auto imports = Imports("/api/partner/import");
    if (!c.created.empty()) {
      ASSERT_EQ(imports.size(), 1u);
      ASSERT_EQ(imports[0].size(), 1u) << imports[0];
      names.insert(c.created);
      EXPECT_EQ(CompanyNames(), names);
      const auto after = Partners();
      for (const auto& [id, partner] : before) EXPECT_EQ(after.at(id), partner) << id;
    } else {
      EXPECT_TRUE(imports.empty()) << imports.size();
      EXPECT_EQ(Partners(), before);
    }
  }
}

// Each partner is claimed by one row without identifier at most, in file order: a second row equal
// to the same partner is a new record.
TEST_F(BridgeSaveRules, TwoRowsEqualToOnePartnerClaimItOnce) {
  Start();
  const std::string served = Download("partners.csv");
  std::string row = served.substr(served.find(std::string(kFirst)));
  row = row.substr(std::string(kFirst).size(), row.find('\n') + 1 - std::string(kFirst).size());
  const std::string saved = WithCell(served, kFirst, "id", "") + row;
  const auto before = Partners();
  platform.ClearLog();
  EXPECT_EQ(Upload("partners.csv", saved), "204");
  const nlohmann::json created = OneImportedRecord();
  EXPECT_EQ(created.value("companyName", ""), "Firma 1 GmbH & Co. KG");
  auto partners = Partners();
  ASSERT_EQ(partners.size(), 3u);
  for (const auto& [id, partner] : before) EXPECT_EQ(partners.at(id), partner) << id;
}

// A new row that fills fewer cells than a partner holds is no claim on that partner: saved as
// `;Leipzig` under the columns companyName and city, it makes a new record beside "Alt GmbH" in
// Leipzig, and the same copy saved again with a company name renames that new record only.
TEST_F(BridgeSaveRules, ARowThatLeavesEmptyWhatAPartnerFillsIsANewRecord) {
  SeedPartnerInLeipzig();
  Start();
  const auto before = Partners();
  EXPECT_EQ(Save("stranger", "partners.csv", "companyName;city\n;Leipzig\n").status, "204");
  const nlohmann::json created = OneImportedRecord();
  EXPECT_EQ(created.value("city", ""), "Leipzig");
  EXPECT_TRUE(created["companyName"].is_null()) << created;
  EXPECT_EQ(Save("stranger", "partners.csv", "companyName;city\nNeue Firma;Leipzig\n").status, "204");
  const auto after = Partners();
  ASSERT_EQ(after.size(), before.size() + 1);
  for (const auto& [id, partner] : before) EXPECT_EQ(after.at(id), partner) << id;
  EXPECT_EQ(CompanyNames().count("Neue Firma"), 1u);
}

// Rows without identifier saved again after serve restarted (it remembers nothing of the first
// save) find the records they created, which hold what the rows held: a row that fills only the
// city, and one whose zip a spreadsheet wrote back without its leading zero. Neither is taken for
// the partner in Leipzig that holds more.
TEST_F(BridgeSaveRules, NewRowsSavedAgainAfterARestartFindTheRecordsTheyCreated) {
  SeedPartnerInLeipzig();
  Start();
  const auto before = Partners();
  ASSERT_EQ(Save("office", "partners.csv", "companyName;city;zip\n;Leipzig;\nNeu GmbH;Leipzig;04109\n").status, "204");
  const auto imports = Imports("/api/partner/import");
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(imports[0].size(), 2u) << imports[0];
  serve->Signal(SIGTERM);
  ASSERT_EQ(serve->Wait(), 0);
  Start();
  platform.ClearLog();

  EXPECT_EQ(Save("office", "partners.csv", "companyName;city;zip\n;Leipzig;\nNeu GmbH;Leipzig;4109\n").status, "204");
  EXPECT_TRUE(Imports("/api/partner/import").empty());
  const auto after = Partners();
  ASSERT_EQ(after.size(), before.size() + 2);
  for (const auto& [id, partner] : before) EXPECT_EQ(after.at(id), partner) << id;
}

// A row whose identifier neither a kept copy nor the platform knows (a record removed long ago, an
// old copy) refuses the save, naming it, before anything is imported.
TEST_F(BridgeSaveRules, ARowWhoseIdNobodyKnowsIsRefused) {
  Start();
  const std::string unknown = "00000000-0000-4000-8000-0000000000ff";
  const std::string saved = WithRow(WithCell(DownloadAs("office", "partners.csv"), kSecond, "city", "Suhl"),
                                    {{"id", unknown}, {"companyName", "Geist"}});
  const auto before = Partners();
  platform.ClearLog();
  const Answer refused = Save("office", "partners.csv", saved);
  EXPECT_EQ(refused.status, "409");
  EXPECT_NE(refused.body.find(unknown), std::string::npos) << refused.body;
  EXPECT_TRUE(Imports("/api/partner/import").empty());
  EXPECT_EQ(Partners(), before);
}

// A 304 makes the client's copy the current one only when its If-None-Match names the current
// entity tag, and a 206 only when it covers the whole file; else the client keeps the copy it held.
// Each case is a client of its own; they all fetch the same old copy first, and those that hold
// the current copy save first.
TEST_F(BridgeSaveRules, OnlyA304ForTheCurrentTagOrAWhole206MakesACopyCurrent) {
  struct Case {
    const char* agent;   // the client, named for its case
    const char* header;  // of the client's GET; "<current>" stands for the current entity tag
    const char* status;
    bool current;  // the client holds the current copy afterwards
  };
  const Case cases[] = {
      {"If-None-Match naming the current tag", "If-None-Match: <current>", "304", true},
      {"every byte from the first", "Range: bytes=0-", "206", true},
      {"If-Modified-Since in the future", "If-Modified-Since: Fri, 01 Jan 2100 00:00:00 GMT", "304", false},
      {"the first 100 bytes", "Range: bytes=0-99", "206", false},
  };
  Start();
  std::map<std::string, std::string> olds;
  for (const Case& c : cases) olds[c.agent] = DownloadAs(c.agent, "partners.csv");
  EditThroughJsonAs("another client", kFirst, {{"street", "Ring 1"}});
  const auto [current, tag] = DownloadWithTag("partners.csv", "another client");
  ASSERT_NE(current.find("Ring 1"), std::string::npos);
  ASSERT_FALSE(tag.empty());
  for (const Case& c : cases) {
    EXPECT_EQ(Send(c.agent, "partners.csv", {"-H", ReplacedAll(c.header, "<current>", tag)}).status, c.status)
        << c.agent;
  }
  // Another client changes the street once more before the clients save.
  EditThroughJsonAs("another client", kFirst, {{"street", "Allee 1"}});

  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.agent);
    const std::string city = "Jena " + std::to_string(++round);
    const std::string& copy = c.current ? current : olds[c.agent];
    platform.ClearLog();
    EXPECT_EQ(Save(c.agent, "partners.csv", WithCell(copy, kSecond, "city", city)).status, "204");
    EXPECT_EQ(OneImportedRecord().value("id", ""), kSecond);
    const auto partners = Partners();
    EXPECT_EQ(partners.at(std::string(kFirst))["street"], "Allee 1");
    EXPECT_EQ(partners.at(std::string(kSecond))["city"], city);
  }
}

// `csv` (separated by ";") as Python's csv module writes the cells it reads from it with ";" as
// the delimiter, as most scripts do: only cells that hold a ";" or a quote quoted, so that a ","
// stays bare, and every line ended with CR LF.
std::string AsPythonWritesIt(const std::string& csv) {
  std::istringstream in(csv);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> cells = CsvCells(line);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const std::string cell = Unquoted(cells[i]);
      if (i > 0) out += ';';
      out += cell.find_first_of(";\"") == std::string::npos ? cell : '"' + ReplacedAll(cell, "\"", "\"\"") + '"';
    }
    out += "\r\n";
  }
  return out;
}

// The User-Agent of rclone, whose copies and mounts some tests replay.
constexpr const char* kRcloneAgent = "rclone/v1.60.1";

// A mount that keeps the size it listed reads partners.csv cut short once the file grew, and the
// copy it saves ends inside its last row: refused with 409 naming the row before anything is
// imported, since the missing cells would clear that record's members and its last cell may be
// cut inside.
TEST_F(BridgeSaveRules, AFileCutShortInsideItsLastRowIsRefused) {
  Start();
  // The first partner's city edited; the file ends inside the second partner's company name.
  std::string saved = WithCell(DownloadAs(kRcloneAgent, "partners.csv"), kFirst, "city", "Jena");
  const std::vector<std::string> header = CsvCells(saved.substr(0, saved.find('\n')));
  const std::size_t name = std::ranges::find(header, "companyName") - header.begin();
  const std::size_t last = saved.rfind('\n', saved.size() - 2) + 1;
  const std::vector<std::string> cells = CsvCells(saved.substr(last, saved.size() - last - 1));
  ASSERT_EQ(Unquoted(cells[0]), kSecond);
  ASSERT_LT(name + 1, cells.size()) << saved;
  saved.resize(last);
  for (std::size_t i = 0; i < name; ++i) saved += cells[i] + ";";
  saved += "Firma";
  const std::string row = std::to_string(std::ranges::count(saved, '\n') + 1);
  const auto before = Partners();

  const Answer put = Save(kRcloneAgent, "partners.csv", saved);
  EXPECT_EQ(put.status, "409");
  EXPECT_NE(put.body.find("row " + row + " has " + std::to_string(name + 1) + " cells, fewer than the " +
                          std::to_string(header.size()) + " of the header (row 1)"),
            std::string::npos)
      << put.body;
  for (const std::string& request : Requests()) EXPECT_FALSE(request.ends_with("/import")) << request;
  EXPECT_EQ(Partners(), before);
}

// A mount that kept the size it listed reads partners.csv cut inside its last cell once the file
// grew (rclone with its default directory cache time, davfs2 after its own save): the copy ends
// without a line end, its last cell a beginning of the record's. Saved with another record edited,
// it is refused with 409 naming the row before anything is imported; the whole file without a
// final line end saves.
TEST_F(BridgeSaveRules, ACopyCutInsideItsLastCellIsRefused) {
  constexpr std::string_view kDepot = "00000000-0000-4000-8000-0000000000c1";
  platform.Seed({{"group", "api"},
                 {"resource", "partner"},
                 {"records", {{{"id", kDepot}, {"companyName", "Lager GmbH"}, {"Capacity", 123456}}}}});
  platform.ClearLog();
  Start();
  const std::string served = DownloadAs(kRcloneAgent, "partners.csv");
  ASSERT_TRUE(served.ends_with(";123456\n")) << served;
  ASSERT_NE(served.rfind(std::string(kDepot)), std::string::npos);
  const std::string edited = WithCell(served, kFirst, "city", "Jena");
  const std::string row = std::to_string(std::ranges::count(edited, '\n'));
  struct Case {
    const char* name;
    std::size_t cut;
    std::string status;
  };
  const Case cases[] = {
      {"cut inside the last cell", 4, "409"},
      {"the whole file without a final line end", 1, "204"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = Partners();
    const Answer put = Save(kRcloneAgent, "partners.csv", edited.substr(0, edited.size() - c.cut));
    EXPECT_EQ(put.status, c.status) << put.body;
    const std::vector<std::string> requests = Requests();
    const auto after = Partners();
    EXPECT_EQ(after.at(std::string(kDepot)), before.at(std::string(kDepot)));
    if (c.status == "204") {
      EXPECT_EQ(after.at(std::string(kFirst))["city"], "Jena");
      continue;
    }
    EXPECT_NE(put.body.find("row " + row +
                            " ends without a line end inside its cell capacity, which holds 123 where the copy the "
                            "file was made from holds 123456"),
              std::string::npos)
        << put.body;
    for (const std::string& request : requests) EXPECT_FALSE(request.ends_with("/import")) << request;
    EXPECT_EQ(after, before);
  }
}

// A row that ends without its empty cells, followed by a short new row, in the middle of the file:
// the repair would join them into one record, the new row's cells in the first's columns. Such a
// save is refused with 409 naming both rows before anything is imported.
TEST_F(BridgeSaveRules, ShortRowsTheRepairWouldJoinAreRefused) {
  SeedPartnerInLeipzig();
  Start();
  const std::string served = DownloadAs(kRcloneAgent, "partners.csv");
  std::istringstream in(served);
  std::string header;
  std::getline(in, header);
  const std::size_t width = CsvCells(header).size();
  // The partner in Leipzig's row without its empty cells at the end, then a new row as short as
  // makes the two as wide as the header together, then the other rows.
  std::string joined;
  std::string others;
  std::size_t shortCells = 0;
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(std::string(kLeipzig))) {
      others += line + "\n";
      continue;
    }
    std::vector<std::string> cells = CsvCells(line);
    while (!cells.empty() && cells.back().empty()) cells.pop_back();
    ASSERT_LT(cells.size() + 1, width) << line;
    shortCells = cells.size();
    for (std::size_t i = 0; i < cells.size(); ++i) joined += (i > 0 ? ";" : "") + cells[i];
    joined += "\n;Neu KG" + std::string(width - cells.size() - 1, ';') + "\n";
  }
  ASSERT_GT(shortCells, 0u) << served;
  const auto before = Partners();
  const Answer put = Save(kRcloneAgent, "partners.csv", header + "\n" + joined + others);
  EXPECT_EQ(put.status, "409");
  EXPECT_NE(put.body.find("row 2 has " + std::to_string(shortCells) + " cells, fewer than the " +
                          std::to_string(width) + " of the header (row 1), and would be joined with row 3"),
            std::string::npos)
      << put.body;
  for (const std::string& request : Requests()) EXPECT_FALSE(request.ends_with("/import")) << request;
  EXPECT_EQ(Partners(), before);
}

// A user copies the second partner's row to make a new partner and renames the copy, but leaves
// its ID: in every format the save is refused with 409 naming both rows and telling to clear the
// copy's ID, and nothing is imported.
TEST_F(BridgeSaveRules, RowsCarryingTheSameIdAreRefused) {
  Start();
  const std::string id(kSecond);
  struct Case {
    const char* file;
    std::function<std::string(const std::string&)> copy;
    std::string places;
    // What the file calls one of its records.
    std::string noun = "row";
  };
  const Case cases[] = {
      {"partners.csv",
       [&](const std::string& served) {
         const std::size_t at = served.find(id);
         const std::string line = served.substr(at, served.find('\n', at) + 1 - at);
         const std::string header = served.substr(0, served.find('\n') + 1);
         return served + WithCell(header + line, kSecond, "companyName", "Kopie KG").substr(header.size());
       },
       "rows 3 and 4"},
      {"partners.xlsx",
       [&](const std::string& served) {
         return EditSheet(s.Home() / "copied.xlsx", served, [](std::string& sheet) {
           // The last row (the second partner's) once more as row 4, as a spreadsheet stores a
           // row copied below the others.
           std::smatch row;
           if (!std::regex_search(sheet, row, std::regex(R"re(<row r="3"[^>]*>.*?</row>)re"))) return false;
           sheet.insert(sheet.find("</sheetData>"),
                        std::regex_replace(row.str(), std::regex(R"re( r="([A-Z]*)3")re"), " r=\"$014\""));
           return true;
         });
       },
       "rows 3 and 4"},
      {"partners.json",
       [&](const std::string& served) {
         nlohmann::json partners = nlohmann::json::parse(served);
         nlohmann::json copy = partners.at(1);
         copy["companyName"] = "Kopie KG";
         partners.push_back(copy);
         return partners.dump();
       },
       "records 2 and 3", "record"},
      {"partners.yaml",
       [&](const std::string& served) {
         // The second partner's item, the last, once more at the end with its company renamed.
         const std::size_t at = served.find("- ", served.rfind('\n', served.find(id)));
         return served + ReplacedAll(served.substr(at), "Firma 2", "Kopie 2");
       },
       "records 2 and 3", "record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string saved = c.copy(DownloadAs(kRcloneAgent, c.file));
    ASSERT_FALSE(saved.empty());
    const auto before = Partners();
    const Answer put = Save(kRcloneAgent, c.file, saved);
    EXPECT_EQ(put.status, "409");
    const std::string copied = " carry the same ID " + id + ": a " + c.noun + " copied with its ID changes that record";
    EXPECT_NE(put.body.find(c.places + copied), std::string::npos) << put.body;
    EXPECT_NE(put.body.find("clear the ID in the copy's " + c.noun), std::string::npos) << put.body;
    for (const std::string& request : Requests()) EXPECT_FALSE(request.ends_with("/import")) << request;
    EXPECT_EQ(Partners(), before);
  }
}

// Python's csv module leaves a "," in a ";" file bare, which an office import would split. Saved by
// a client that holds no lock (rclone, a script, curl), the bytes read back as saved, so that
// rclone's check of its upload passes; saved under a lock (an office program, which may open the
// file again at once) the file shows the records as serve writes them, the "," quoted.
TEST_F(BridgeSaveRules, BytesSavedWithoutALockReadBackAsSavedWhereAnOfficeImportWouldSplitThem) {
  constexpr std::string_view kMarkt = "00000000-0000-4000-8000-000000000031";
  platform.Seed({{"group", "api"},
                 {"resource", "partner"},
                 {"records", {{{"id", kMarkt}, {"companyName", "Markt GmbH"}, {"street", "Am Markt 2, Hinterhaus"}}}}});
  platform.ClearLog();
  Start();
  struct Case {
    const char* name;
    const char* agent;
    bool locked;
    const char* city;
  };
  const Case cases[] = {
      {"saved under a lock", kOfficeAgent, true, "Gera"},
      {"saved without a lock", kRcloneAgent, false, "Jena"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string token = c.locked ? LockAs(c.agent, "partners.csv") : "";
    const std::string served = DownloadAs(c.agent, "partners.csv");
    ASSERT_NE(served.find(";\"Am Markt 2, Hinterhaus\";"), std::string::npos) << served;
    const std::string script = AsPythonWritesIt(WithCell(served, kFirst, "city", c.city));
    ASSERT_NE(script.find(";Am Markt 2, Hinterhaus;"), std::string::npos) << script;
    std::vector<std::string> extra;
    if (c.locked) extra = {"-H", "If: (" + token + ")"};
    const Answer put = Save(c.agent, "partners.csv", script, extra);
    ASSERT_EQ(put.status, "204") << put.body;
    const Answer got = Send(c.agent, "partners.csv", {});
    EXPECT_EQ(got.status, "200");
    EXPECT_EQ(got.body == script, !c.locked);
    EXPECT_EQ(HeaderValue(got.headers, "ETag") == HeaderValue(put.headers, "ETag"), !c.locked);
    if (c.locked) {
      EXPECT_NE(got.body.find(";\"Am Markt 2, Hinterhaus\";"), std::string::npos) << got.body;
      UnlockAs(c.agent, "partners.csv", token);
    }
    EXPECT_EQ(Partners().at(std::string(kFirst))["city"], c.city);
  }
}

// Those bytes are shown for the saver's check of its upload only: an office program that opens the
// file within the 10 s locks it first and then reads the records as serve writes them, so it
// neither loads a cell split at the bare "," nor stores the split cells as edits.
TEST_F(BridgeSaveRules, AnOfficeProgramOpeningAScriptsSaveReadsTheRecordsAsServeWritesThem) {
  constexpr std::string_view kMarkt = "00000000-0000-4000-8000-000000000031";
  platform.Seed(
      {{"group", "api"},
       {"resource", "partner"},
       {"records",
        {{{"id", kMarkt}, {"companyName", "Markt GmbH"}, {"street", "Am Markt 2, Hinterhaus"}, {"city", "Leipzig"}}}}});
  platform.ClearLog();
  Start();
  const std::string served = DownloadAs(kRcloneAgent, "partners.csv");
  const std::string script = AsPythonWritesIt(WithCell(served, kFirst, "city", "Jena"));
  ASSERT_NE(script.find(";Am Markt 2, Hinterhaus;"), std::string::npos) << script;
  const Answer put = Save(kRcloneAgent, "partners.csv", script);
  ASSERT_EQ(put.status, "204") << put.body;
  EXPECT_EQ(Send(kRcloneAgent, "partners.csv", {}).body, script) << "the saver's check finds its bytes";
  auto expected = Partners();
  expected.at(std::string(kSecond))["phone"] = "+49 351 77";

  const std::string token = LockAs(kOfficeAgent, "partners.csv");
  const Answer got = Send(kOfficeAgent, "partners.csv", {});
  ASSERT_EQ(got.status, "200");
  EXPECT_NE(HeaderValue(got.headers, "ETag"), HeaderValue(put.headers, "ETag"));
  OfficeTable table = OpenInOffice(got.body, "phone", kSecond);
  ASSERT_GT(table.row, 0u);
  for (const auto& row : table.rows) ASSERT_EQ(row.size(), table.rows[0].size()) << "no cell was split";
  table.rows[table.row][table.column] = "+49 351 77";
  const Answer stored =
      Save(kOfficeAgent, "partners.csv", OfficeStore(table.rows, ',', false), {"-H", "If: (" + token + ")"});
  EXPECT_EQ(stored.status, "204") << stored.body;
  UnlockAs(kOfficeAgent, "partners.csv", token);
  EXPECT_EQ(Partners(), expected);
}

// Two clients hold shared locks on partners.csv. A save that submits no token of the file's locks
// is refused, the holders' too; each holder saves with its own token, and the save is that of a
// client holding a lock: bytes an office import would split read back as serve writes them.
TEST_F(BridgeSaveRules, EachHolderOfASharedLockSavesWithItsOwnToken) {
  constexpr std::string_view kMarkt = "00000000-0000-4000-8000-000000000031";
  platform.Seed({{"group", "api"},
                 {"resource", "partner"},
                 {"records", {{{"id", kMarkt}, {"companyName", "Markt GmbH"}, {"street", "Am Markt 2, Hinterhaus"}}}}});
  platform.ClearLog();
  Start();
  const std::string first = LockAs("first holder", "partners.csv", kSharedLockInfo);
  const std::string second = LockAs("second holder", "partners.csv", kSharedLockInfo);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  const auto before = Partners();
  for (const char* agent : {"first holder", "someone else"}) {
    SCOPED_TRACE(agent);
    const std::string edited = WithCell(DownloadAs(agent, "partners.csv"), kSecond, "city", "Halle");
    EXPECT_EQ(Save(agent, "partners.csv", edited).status, "423");
  }
  for (const std::string& request : Requests()) EXPECT_FALSE(request.ends_with("/import")) << request;
  EXPECT_EQ(Partners(), before);

  struct Case {
    const char* agent;
    std::string token;
    const char* city;
  };
  for (const Case& c : {Case{"first holder", first, "Gera"}, Case{"second holder", second, "Jena"}}) {
    SCOPED_TRACE(c.agent);
    const std::string script = AsPythonWritesIt(WithCell(DownloadAs(c.agent, "partners.csv"), kFirst, "city", c.city));
    ASSERT_NE(script.find(";Am Markt 2, Hinterhaus;"), std::string::npos) << script;
    const Answer put = Save(c.agent, "partners.csv", script, {"-H", "If: (" + c.token + ")"});
    ASSERT_EQ(put.status, "204") << put.body;
    EXPECT_EQ(Partners().at(std::string(kFirst))["city"], c.city);
    const Answer got = Send(c.agent, "partners.csv", {});
    EXPECT_NE(got.body, script);
    EXPECT_NE(got.body.find(";\"Am Markt 2, Hinterhaus\";"), std::string::npos) << got.body;
  }
  UnlockAs("first holder", "partners.csv", first);
  UnlockAs("second holder", "partners.csv", second);
}

// A script saves some of the columns (or all of them with a blank row among the rows): the bytes
// read back as saved for its check of the upload, and after the 10 s every reader, a mirror too,
// gets the file as serve writes it, with every column.
TEST_F(BridgeSaveRules, SavedBytesWithoutEveryColumnReadBackAsSavedOnlyForTheUploadCheck) {
  Start();
  const std::string served = DownloadAs(kRcloneAgent, "partners.csv");
  const std::string header = served.substr(0, served.find('\n') + 1);
  const std::string first(kFirst), second(kSecond);
  struct Case {
    const char* name;
    std::string bytes;
    const char* city;
  };
  const Case cases[] = {
      {"fewer columns", "id;city\r\n" + first + ";Jena\r\n" + second + ";Gera\r\n", "Jena"},
      {"a renamed column", "id;town;city\r\n" + first + ";x;Suhl\r\n" + second + ";y;Gera\r\n", "Suhl"},
      {"a blank row",
       header + std::string(CsvCells(header).size() - 1, ';') + "\r\n" +
           WithCell(served, kFirst, "city", "Gotha").substr(header.size()),
       "Gotha"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer put = Save(kRcloneAgent, "partners.csv", c.bytes);
    ASSERT_EQ(put.status, "204") << put.body;
    EXPECT_EQ(Send(kRcloneAgent, "partners.csv", {}).body, c.bytes) << "the saver's check finds its bytes";
    std::this_thread::sleep_for(std::chrono::seconds(11));
    for (const char* agent : {kRcloneAgent, "a mirror"}) {
      const Answer got = Send(agent, "partners.csv", {});
      EXPECT_EQ(got.status, "200");
      EXPECT_TRUE(got.body.starts_with(header)) << agent << ": " << got.body;
      EXPECT_EQ(got.body.find("\n;;"), std::string::npos) << agent << ": " << got.body;
      EXPECT_NE(got.body.find(";" + std::string(c.city) + ";"), std::string::npos) << agent << ": " << got.body;
      EXPECT_NE(HeaderValue(got.headers, "ETag"), HeaderValue(put.headers, "ETag")) << agent;
    }
    EXPECT_EQ(Partners().at(first)["city"], c.city);
  }
}

// serve writes a cell that begins and ends with an apostrophe in double quotes ("'Zur Linde'");
// an office program stores it without them, where the apostrophes could also be read as quotes.
// The row is read the way that agrees with the copy it was made from: stored without an edit,
// nothing is imported; with another cell edited, only that cell changes.
TEST_F(BridgeSaveRules, CellsWrappedInApostrophesKeepThemThroughAnOfficeProgram) {
  constexpr std::string_view kLinde = "00000000-0000-4000-8000-000000000041";
  platform.Seed({{"group", "api"},
                 {"resource", "partner"},
                 {"records",
                  {{{"id", kLinde},
                    {"companyName", "'Zur Linde'"},
                    {"additionalName", "'t Hooft'"},
                    {"holder", "''"},
                    {"city", "Jena"}}}}});
  platform.ClearLog();
  Start();
  const std::string served = DownloadAs(kOfficeAgent, "partners.csv");
  for (const char* cell : {"\"'Zur Linde'\"", "\"'t Hooft'\"", "\"''\""})
    ASSERT_NE(served.find(cell), std::string::npos) << served;
  struct Case {
    const char* name;
    const char* phone;
  };
  const Case cases[] = {{"stored without an edit", nullptr}, {"stored with the phone edited", "+49 3641 1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OfficeTable table = OpenInOffice(DownloadAs(kOfficeAgent, "partners.csv"), "phone", kLinde);
    ASSERT_GT(table.row, 0u);
    if (c.phone != nullptr) table.rows[table.row][table.column] = c.phone;
    const std::string stored = OfficeStore(table.rows, ',', false);
    ASSERT_NE(stored.find(",'Zur Linde',"), std::string::npos) << stored;
    auto expected = Partners();
    if (c.phone != nullptr) expected.at(std::string(kLinde))["phone"] = c.phone;
    EXPECT_EQ(Save(kOfficeAgent, "partners.csv", stored).status, "204");
    EXPECT_EQ(Imports("/api/partner/import").size(), c.phone != nullptr ? 1u : 0u);
    EXPECT_EQ(Partners(), expected);
  }
}

// rclone sends a DELETE after every upload that failed, and a mount retries its upload: a DELETE
// of a table file by a client that wrote no temporary file changes nothing and succeeds, and every
// client, the one that sent it too, still reads and lists the file (a mirror keeps its copy).
TEST_F(BridgeSaveRules, ADeleteWithoutATemporaryFileChangesNothing) {
  Start();
  const std::string served = DownloadAs(kRcloneAgent, "partners.csv");
  const auto before = Partners();
  EXPECT_EQ(Send(kRcloneAgent, "partners.csv", {"-o", "/dev/null", "-X", "DELETE"}).status, "204");
  for (const char* agent : {kRcloneAgent, "another client"}) {
    SCOPED_TRACE(agent);
    EXPECT_EQ(DownloadAs(agent, "partners.csv"), served);
    const Answer listed = Send(agent, "", {"-X", "PROPFIND", "-H", "Depth: 1"});
    EXPECT_EQ(listed.status, "207");
    EXPECT_NE(listed.body.find("/partners.csv<"), std::string::npos) << listed.body;
  }
  for (const std::string& request : Requests()) EXPECT_FALSE(request.ends_with("/import")) << request;
  EXPECT_EQ(Partners(), before);
}

// The office save sequence (temporary file, DELETE, MOVE onto the name): the DELETE hides the file
// from the client that sent it until the MOVE imports the temporary file, and from no one else.
TEST_F(BridgeSaveRules, ADeleteAfterATemporaryFileHidesTheFileOnlyFromItsClient) {
  Start();
  const std::string served = DownloadAs("mount", "partners.csv");
  const std::string saved = WithCell(served, kFirst, "city", "Jena");
  EXPECT_EQ(Save("mount", "lu123.tmp", saved).status, "201");
  EXPECT_EQ(Send("mount", "partners.csv", {"-o", "/dev/null", "-X", "DELETE"}).status, "204");
  EXPECT_EQ(Send("mount", "partners.csv", {"-o", "/dev/null"}).status, "404");
  EXPECT_EQ(Send("mount", "partners.csv", {"-o", "/dev/null", "-X", "PROPFIND", "-H", "Depth: 0"}).status, "404");
  const Answer hidden = Send("mount", "", {"-X", "PROPFIND", "-H", "Depth: 1"});
  EXPECT_EQ(hidden.body.find("/partners.csv<"), std::string::npos) << hidden.body;
  EXPECT_NE(hidden.body.find("/partners.json<"), std::string::npos) << hidden.body;
  EXPECT_EQ(DownloadAs("another client", "partners.csv"), served);
  const Answer listed = Send("another client", "", {"-X", "PROPFIND", "-H", "Depth: 1"});
  EXPECT_NE(listed.body.find("/partners.csv<"), std::string::npos) << listed.body;

  const Answer moved =
      Send("mount", "lu123.tmp", {"-o", "/dev/null", "-X", "MOVE", "-H", "Destination: " + Url("partners.csv")});
  EXPECT_EQ(moved.status, "201");
  EXPECT_EQ(OneImportedRecord().value("id", ""), kFirst);
  EXPECT_EQ(Partners().at(std::string(kFirst))["city"], "Jena");
  EXPECT_EQ(DownloadAs("mount", "partners.csv"), saved);
}

}  // namespace
}  // namespace dz::e2e
