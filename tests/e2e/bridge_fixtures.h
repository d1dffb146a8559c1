#pragma once

// Fixtures and helpers of the end-to-end tests of `davezuz serve`'s table files: the platform
// seeded with records of the published resources, clients that fetch and save files, and edits of
// CSV rows and workbook cells as a user or a spreadsheet makes them.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <zip.h>
#include <nlohmann/json.hpp>

#include "harness.h"
#include "platform_process.h"
#include "serve_process.h"
#include "served_bridge.h"

namespace dz::e2e {

// The published resources: base name, the command word that lists them, and a member whose text
// the tests change in a file (with its value on the platform).
struct Resource {
  std::string base;
  std::string word;
  std::string member;
  std::string value;
};
inline const Resource kResources[] = {
    {"accounts", "account", "fullName", "Anna Alt"},
    {"partners", "partner", "lastName", "Muster1"},
    {"clients", "client", "companyName", "Kunde AG"},
    {"tasks", "task", "creditorReference", "G-0001"},
};

// The body of an exclusive write lock as an office suite asks for it.
inline const std::string kLockInfo =
    R"(<?xml version="1.0" encoding="utf-8"?><lockinfo xmlns="DAV:"><lockscope><exclusive/></lockscope>)"
    R"(<locktype><write/></locktype><owner>office user</owner></lockinfo>)";

// The body of a shared write lock.
inline const std::string kSharedLockInfo =
    R"(<?xml version="1.0" encoding="utf-8"?><lockinfo xmlns="DAV:"><lockscope><shared/></lockscope>)"
    R"(<locktype><write/></locktype><owner>sharing user</owner></lockinfo>)";

// The bytes of the part `entry` of an open workbook; empty when it has none.
inline std::string ReadEntry(zip_t* archive, const char* entry) {
  zip_stat_t st;
  zip_stat_init(&st);
  std::string text;
  if (zip_stat(archive, entry, 0, &st) == 0) {
    text.resize(st.size);
    zip_file_t* file = zip_fopen(archive, entry, 0);
    if (file != nullptr) {
      text.resize(static_cast<std::size_t>(std::max<zip_int64_t>(0, zip_fread(file, text.data(), text.size()))));
      zip_fclose(file);
    }
  }
  return text;
}

// The bytes of the part `entry` of `workbook` (written to `scratch` to be opened).
inline std::string WorkbookPart(const std::filesystem::path& scratch, const std::string& workbook, const char* entry) {
  std::ofstream(scratch, std::ios::binary | std::ios::trunc) << workbook;
  int error = 0;
  zip_t* archive = zip_open(scratch.c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) return "";
  std::string text = ReadEntry(archive, entry);
  zip_discard(archive);
  return text;
}

// `workbook` with its sheet's markup changed by `edit`, as a spreadsheet application stores a
// workbook after cells were edited: the other parts stay as they were. Empty when `edit` finds
// nothing to change (it returns false) or the workbook cannot be opened.
inline std::string EditSheet(const std::filesystem::path& scratch, const std::string& workbook,
                             const std::function<bool(std::string&)>& edit) {
  std::ofstream(scratch, std::ios::binary | std::ios::trunc) << workbook;
  int error = 0;
  zip_t* archive = zip_open(scratch.c_str(), 0, &error);
  if (archive == nullptr) return "";
  const char* entry = "xl/worksheets/sheet1.xml";
  std::string sheet = ReadEntry(archive, entry);
  if (!edit(sheet)) {
    zip_discard(archive);
    return "";
  }
  zip_source_t* source = zip_source_buffer(archive, sheet.data(), sheet.size(), 0);
  zip_file_replace(archive, static_cast<zip_uint64_t>(zip_name_locate(archive, entry, 0)), source, 0);
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    return "";
  }
  std::ifstream in(scratch, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// `workbook` with the first sheet cell whose text is `from` set to `to` (see EditSheet).
inline std::string EditCell(const std::filesystem::path& scratch, const std::string& workbook, const std::string& from,
                            const std::string& to) {
  return EditSheet(scratch, workbook, [&](std::string& sheet) {
    const std::size_t at = sheet.find(">" + from + "<");
    if (at == std::string::npos) return false;
    sheet.replace(at + 1, from.size(), to);
    return true;
  });
}

// `davezuz serve` signed in to a platform server that holds records of the four published
// resources: two partners and one account, client and task.
class Bridge : public ServedBridge {
 protected:
  void SetUp() override {
    ServedBridge::SetUp();
    SeedPartners(2);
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

  // The method and target of each logged platform request, oldest first; the log is cleared.
  std::vector<std::string> Requests() {
    std::vector<std::string> out;
    for (const auto& r : platform.Log())
      out.push_back(r["method"].get<std::string>() + " " + r["target"].get<std::string>());
    platform.ClearLog();
    return out;
  }

  // The logged import requests to `path` (their bodies parsed); the log is cleared.
  std::vector<nlohmann::json> Imports(const std::string& path) {
    std::vector<nlohmann::json> out;
    for (const auto& r : platform.Log())
      if (r["method"] == "POST" && r["target"] == path)
        out.push_back(nlohmann::json::parse(r["body"].get<std::string>()));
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

  // What `davezuz -f json <word> list` prints: the platform's records of a resource.
  std::string Listing(const std::string& word) {
    const RunResult r = s.Run({"-f", "json", word, "list"});
    EXPECT_EQ(r.status, 0) << r.err;
    platform.ClearLog();
    return r.out;
  }

  // The listings of the four published resources by base name.
  std::map<std::string, std::string> Listings() {
    std::map<std::string, std::string> all;
    for (const Resource& r : kResources) all[r.base] = Listing(r.word);
    return all;
  }

  // The body of a file of the served folder.
  std::string Download(std::string_view name) {
    const RunResult r = Curl(s, {"-sf", Url(name)});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    return r.out;
  }

  // Uploads `content` to a file of the served folder; gives the status code.
  std::string Upload(std::string_view name, const std::string& content, std::vector<std::string> extra = {}) {
    const std::filesystem::path file = WriteLocal("upload.bin", content);
    extra.insert(extra.end(), {"-o", "/dev/null", "-T", file.string(), Url(name)});
    return StatusOf(CurlStatus(extra));
  }

  // Writes a file into the sandbox and gives its path.
  std::filesystem::path WriteLocal(const std::string& name, const std::string& content) const {
    const std::filesystem::path path = s.Home() / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
};

// Saves merged against the copy they were made from: an old copy keeps newer edits, rows without
// identifier become records once, absent columns and members the program does not know stay, and
// digits that lost their leading zeros are unchanged.
class BridgeMerges : public Bridge {
 protected:
  static constexpr std::string_view kFirst = "00000000-0000-4000-8000-000000000001";
  static constexpr std::string_view kSecond = "00000000-0000-4000-8000-000000000002";

  // The platform's partners (as the partner list gives them) by identifier.
  std::map<std::string, nlohmann::json> Partners() {
    std::map<std::string, nlohmann::json> byId;
    for (const auto& p : nlohmann::json::parse(Listing("partner"))) byId[p["id"].get<std::string>()] = p;
    return byId;
  }

  // A file of the served folder and the entity tag it was served with, fetched by the client
  // `agent` (curl's own when empty).
  std::pair<std::string, std::string> DownloadWithTag(std::string_view name, const std::string& agent = "") {
    const std::filesystem::path headers = s.Home() / "headers.txt";
    std::vector<std::string> args = {"-sf", "-D", headers.string(), Url(name)};
    if (!agent.empty()) args.insert(args.begin(), {"-A", agent});
    const RunResult r = Curl(s, args);
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    std::ifstream in(headers);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::smatch tag;
    std::regex_search(text, tag, std::regex("ETag: (\"[^\"]+\")", std::regex::icase));
    return {r.out, tag.empty() ? "" : tag[1].str()};
  }

  // Changes a member of a partner through partners.json, as another client would.
  void EditThroughJson(std::string_view id, const std::string& member, const std::string& value) {
    nlohmann::json partners = nlohmann::json::parse(Download("partners.json"));
    for (auto& p : partners)
      if (p["id"] == id) p[member] = value;
    ASSERT_EQ(Upload("partners.json", partners.dump()), "204");
  }
};

// `text` with every `from` (when not empty) replaced by `to`.
inline std::string ReplacedAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The cells of one CSV line separated by ";" (quotes kept, no separator inside quotes).
inline std::vector<std::string> CsvCells(const std::string& line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') quoted = !quoted;
    if (c == ';' && !quoted) {
      cells.emplace_back();
    } else {
      cells.back() += c;
    }
  }
  return cells;
}

// A cell's text without the quotes around it.
inline std::string Unquoted(const std::string& cell) {
  return cell.size() >= 2 && cell.front() == '"' && cell.back() == '"' ? cell.substr(1, cell.size() - 2) : cell;
}

// `csv` (separated by ";") with the cell under `column` in the row of the record `id` set to
// `value`.
inline std::string WithCell(const std::string& csv, std::string_view id, const std::string& column,
                            const std::string& value) {
  std::istringstream in(csv);
  std::string line, out;
  std::size_t at = 0;
  bool header = true;
  while (std::getline(in, line)) {
    std::vector<std::string> cells = CsvCells(line);
    if (header) {
      at = std::ranges::find_if(cells, [&](const std::string& c) { return Unquoted(c) == column; }) - cells.begin();
      header = false;
    } else if (Unquoted(cells[0]) == id && at < cells.size()) {
      cells[at] = value;
    }
    for (std::size_t i = 0; i < cells.size(); ++i) out += (i > 0 ? ";" : "") + cells[i];
    out += '\n';
  }
  return out;
}

// `csv` (separated by ";") with a row added whose cells under the columns of `cells` hold their
// values and whose other cells are empty: a new record without identifier.
inline std::string WithRow(const std::string& csv, const std::map<std::string, std::string>& cells) {
  const std::vector<std::string> columns = CsvCells(csv.substr(0, csv.find('\n')));
  std::string row;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) row += ';';
    if (auto cell = cells.find(Unquoted(columns[i])); cell != cells.end()) row += cell->second;
  }
  return csv + row + '\n';
}

// A save is compared with one base per file: the copy its client was served or saved last.
class BridgeBases : public BridgeMerges {
 protected:
  // The company names of the platform's partners, each as often as it occurs.
  std::multiset<std::string> CompanyNames() {
    std::multiset<std::string> names;
    for (const auto& [id, p] : Partners()) names.insert(p.value("companyName", ""));
    return names;
  }

  // A file of the served folder as the client `agent` fetches it.
  std::string DownloadAs(const std::string& agent, std::string_view name) {
    const RunResult r = Curl(s, {"-sf", "-A", agent, Url(name)});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    return r.out;
  }
};

// The cells of `csv` as an office suite's text import reads them by default: split at every
// comma, semicolon and tab outside double quotes, one row per line.
inline std::vector<std::vector<std::string>> OfficeDefaultImport(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false;
  for (std::size_t i = 0; i < csv.size(); ++i) {
    const char c = csv[i];
    if (quoted) {
      if (c != '"') {
        cell += c;
      } else if (i + 1 < csv.size() && csv[i + 1] == '"') {
        cell += c;
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',' || c == ';' || c == '\t' || c == '\n') {
      row.push_back(std::move(cell));
      cell.clear();
      if (c == '\n') {
        rows.push_back(std::move(row));
        row.clear();
      }
    } else {
      cell += c;
    }
  }
  return rows;
}

// The CSV an office suite stores `rows` as: cells separated by `separator` and quoted where they
// hold it, a quote or a line break; with `pad`, every row filled up to the widest one.
inline std::string OfficeStore(std::vector<std::vector<std::string>> rows, char separator, bool pad) {
  std::size_t widest = 0;
  for (const auto& row : rows) widest = std::max(widest, row.size());
  std::string out;
  for (auto& row : rows) {
    if (pad) row.resize(widest);
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) out += separator;
      if (row[i].find_first_of(std::string{separator, '"', '\n'}) == std::string::npos) {
        out += row[i];
      } else {
        out += '"' + ReplacedAll(row[i], "\"", "\"\"") + '"';
      }
    }
    out += '\n';
  }
  return out;
}

// The rows and the column of `member` in a table read by OfficeDefaultImport, and the row of the
// record `id`.
struct OfficeTable {
  std::vector<std::vector<std::string>> rows;
  std::size_t column = 0;
  std::size_t row = 0;
};
inline OfficeTable OpenInOffice(const std::string& csv, const std::string& member, std::string_view id) {
  OfficeTable t{OfficeDefaultImport(csv)};
  if (t.rows.empty()) return t;
  t.column = static_cast<std::size_t>(std::ranges::find(t.rows[0], member) - t.rows[0].begin());
  for (std::size_t r = 1; r < t.rows.size(); ++r)
    if (t.rows[r][0] == id) t.row = r;
  return t;
}

}  // namespace dz::e2e
