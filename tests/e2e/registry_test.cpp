/*
 * Table-driven end-to-end tests of the resource command registry. kResources pairs each command
 * word with the API group and resource its requests go to, its help section, whether it has a list
 * subcommand and its JSON identifier key. The Registry fixture seeds records into a resource and
 * reads the identifier cache that a listing writes. The first tests walk every row to check
 * console and JSON listings, request targets, caches and the help layout. The rest follow aliases,
 * the legacy VQR imports, the default and meta subcommand sets, and the task, account, right,
 * assignment-state, session and document commands, each checking the exact targets it sends.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "signed_in.h"

namespace dz::e2e {
namespace {

// One resource command of the registry as the user and the server see it.
struct ResourceCase {
  // The command word.
  const char* word;
  // The API group and resource segment of its requests.
  const char* group;
  // Also names the resource's identifier cache file, "<server>.<resource>.idcache".
  const char* resource;
  // The help section it is listed under.
  const char* section;
  // Whether it has a list subcommand (the legacy rows have none: their bare command exports).
  bool hasList;
  // The identifier key of its JSON records.
  const char* idKey = "id";
};

// Every row is walked by the listing and help tests, so a new row must list two seeded records,
// write its cache and appear under its section in the help. The right row sets idKey to "ID", the
// key its records use for the identifier.
const ResourceCase kResources[] = {
    {"vqr-neuauftrag", "api", "vqr1", "Legacy Formats", false},
    {"vqr-statusänderung", "api", "vqr2", "Legacy Formats", false},
    {"vqr-auftrag", "api", "vqr3", "Legacy Formats", false},
    {"vqr-plz", "api", "vqrplz", "Legacy Formats", true},
    {"partner", "api", "partner", "Data Transfer Objects:", true},
    {"client", "api", "client", "Data Transfer Objects:", true},
    {"task", "api", "task", "Data Transfer Objects:", true},
    {"account", "admin", "account", "Server Administration:", true},
    {"right", "admin", "right", "Server Administration:", true, "ID"},
    {"role", "admin", "role", "Server Administration:", true},
    {"registration", "admin", "registration", "Server Administration:", true},
    {"session", "admin", "session", "Server Administration:", true},
    {"token", "admin", "token", "Server Administration:", true},
    {"assignment", "api", "assignment", "Data Model Objects:", true},
    {"region", "api", "region", "Data Model Objects:", true},
    {"service", "api", "service", "Reference Data:", true},
    {"assignment-type", "api", "assignment-type", "Reference Data:", true},
    {"assignment-state", "api", "assignment-state", "Reference Data:", true},
    {"assignment-phase", "api", "assignment-phase", "Reference Data:", true},
    {"creditor", "api", "creditor", "Data Model Objects:", true},
    {"debtor", "api", "debtor", "Data Model Objects:", true},
    {"document", "api", "document", "Data Model Objects:", true},
};

// The two identifiers differ only in their last digit: a prefix such as "c0", "c0f" or "c0ff" is
// unambiguous only where just one record is seeded, as in the tests below that pass such prefixes.
constexpr const char* kId1 = "c0ffee00-0000-4000-8000-000000000001";
constexpr const char* kId2 = "c0ffee00-0000-4000-8000-000000000002";

class Registry : public SignedIn {
 protected:
  // Seeds two records into a resource.
  void SeedTwo(const ResourceCase& rc) {
    // Each record holds only the identifier key, so the listings below must show exactly these two
    // values.
    platform.Seed(
        {{"group", rc.group}, {"resource", rc.resource}, {"records", {{{rc.idKey, kId1}}, {{rc.idKey, kId2}}}}});
  }
  // The identifier cache file of a resource.
  std::filesystem::path CacheFile(const char* resource) const {
    // Matches the file the command writes after a listing, which holds a sorted JSON array of
    // identifiers.
    return s.ConfigDir() / (platform.CacheName() + "." + resource + ".idcache");
  }
  // The content of a file.
  static std::string ReadFile(const std::filesystem::path& path) {
    // Read in binary mode so that the exact bytes, trailing newline included, can be compared.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(Registry, EveryResourceListsInTheConsoleAndInJson) {
  for (const ResourceCase& rc : kResources) {
    SCOPED_TRACE(rc.word);
    // Each resource has its own store on the server, so records seeded for earlier rows do not
    // show here.
    SeedTwo(rc);
    const std::string base = std::string("/") + rc.group + "/" + rc.resource;
    // Rows without a list subcommand are listed by their bare word, which runs the export and so
    // requests the resource path without "/list".
    const std::vector<std::string> listing =
        rc.hasList ? std::vector<std::string>{rc.word, "list"} : std::vector<std::string>{rc.word};
    const std::string target = rc.hasList ? "GET " + base + "/list" : "GET " + base;

    RunResult r = Ok(listing);
    EXPECT_NE(r.out.find(kId1), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(kId2), std::string::npos) << r.out;
    EXPECT_EQ(Targets(), std::vector<std::string>{target});
    // A bare export writes the cache just as a list does.
    EXPECT_EQ(ReadFile(CacheFile(rc.resource)), std::string("[\"") + kId1 + "\",\"" + kId2 + "\"]\n");

    // The JSON form reuses the same words behind "-f json" and returns the records in the order
    // they were seeded.
    std::vector<std::string> json = {"-f", "json"};
    json.insert(json.end(), listing.begin(), listing.end());
    r = Ok(json);
    const auto records = nlohmann::json::parse(r.out);
    ASSERT_EQ(records.size(), 2u) << r.out;
    EXPECT_EQ(records[0][rc.idKey], kId1);
    EXPECT_EQ(records[1][rc.idKey], kId2);
    EXPECT_EQ(Targets(), std::vector<std::string>{target});
  }
}

TEST_F(Registry, HelpListsTheResourceCommandsUnderTheirGroups) {
  const RunResult r = Ok({"--help"});
  for (const ResourceCase& rc : kResources) {
    SCOPED_TRACE(rc.word);
    // The search includes the leading two spaces and the trailing space, so a word only matches a
    // whole command line, not the start of a longer command word.
    const std::size_t at = r.out.find(std::string("\n  ") + rc.word + " ");
    ASSERT_NE(at, std::string::npos) << r.out;
    // The nearest group title above the command is its section.
    const std::size_t title = r.out.rfind(std::string("\n") + rc.section + "\n", at);
    ASSERT_NE(title, std::string::npos);
    for (const ResourceCase& other : kResources) {
      if (std::string_view(other.section) == rc.section) continue;
      // No title of another section may lie between the command's title and the command; for
      // example, "right" must not come after "Data Model Objects:".
      const std::size_t between = r.out.find(std::string("\n") + other.section + "\n", title + 1);
      EXPECT_TRUE(between == std::string::npos || between > at) << other.section;
    }
  }
}

TEST_F(Registry, SharedAliasesNameTheFirstAttachedCommand) {
  // "a" and "aufträge" name the VQR3 command, "t" names task; assignment keeps its own words.
  Ok({"-f", "json", "a", "export"});
  Ok({"-f", "json", "aufträge", "export"});
  Ok({"-f", "json", "t", "list"});
  Ok({"-f", "json", "assignments", "list"});
  Ok({"-f", "json", "assignment", "list"});
  EXPECT_EQ(Targets(), (std::vector<std::string>{"GET /api/vqr3", "GET /api/vqr3", "GET /api/task/list",
                                                 "GET /api/assignment/list", "GET /api/assignment/list"}));
  // Nothing is seeded for vqr3, so the export is "[]", and the count message adds "s" to the
  // resource name.
  RunResult r = Ok({"-f", "json", "a", "export"});
  EXPECT_EQ(r.out, "[]");
  EXPECT_EQ(r.err, "0 vqr3s exported\n");
}

TEST_F(Registry, LegacyImportsAndTheVqr3Export) {
  // A new assignment with every mandatory field.
  constexpr const char* kNeuauftrag =
      R"([{"auftraggeber":"A-1","auftragsart":"Inkasso","hauptforderung":100,"kosten":10,"zinsen":0,)"
      R"("zahlungen":0,"gesamtforderung":110,"tageszinsen":0,"aktenzeichenEinspeisender":"E-1",)"
      R"("aktenzeichenDesGlaeubigers":"G-1","bezeichnungRatenzahlungsvereinbarung":"Rate",)"
      R"("gebuehrRatenzahlungsvereinbarung":0,"gName1":"Gläubiger GmbH","gPLZ":"10115","gOrt":"Berlin",)"
      R"("eKontoinhaber":"Einspeiser","eBIC":"COBADEFFXXX","eIBAN":"DE89370400440532013000",)"
      R"("sName1":"Schuldner","sStrasse":"Weg 1","sPLZ":"20095","sOrt":"Hamburg"}])";
  // The import under vqr-neuauftrag and under its alias na is the same command.
  for (const char* word : {"vqr-neuauftrag", "na"}) {
    // Both words give the same validation and sending lines, and each sends one import request to
    // vqr1.
    RunResult r = Ok({"-f", "json", word, "import"}, kNeuauftrag);
    EXPECT_TRUE(r.err.starts_with("Validating 1 vqr1 objects\nSending 1 valid vqr1 objects to server\n")) << r.err;
  }
  // "sä" imports into vqr2, as the third target shows.
  Ok({"-f", "json", "sä", "import"}, R"([{"auftrag":"Z-1","auftragsstatus":"storniert"}])");
  EXPECT_EQ(Targets(),
            (std::vector<std::string>{"POST /api/vqr1/import", "POST /api/vqr1/import", "POST /api/vqr2/import"}));
  // The VQR1 resource has no list: the word is no subcommand of it.
  RunResult r = s.Run({"na", "list"});
  // Whatever "na list" does, it must not request a vqr1 listing; its exit status is left
  // unchecked.
  EXPECT_TRUE(Targets() != std::vector<std::string>{"GET /api/vqr1/list"});

  platform.Seed({{"group", "api"}, {"resource", "vqr3"}, {"records", {{{"id", kId1}}}}});
  const auto file = s.Home() / "auftraege.csv";
  // The export writes a non-empty file and reports its count on standard error.
  r = Ok({"a", "export", file.string()});
  EXPECT_EQ(r.err, "1 vqr3s exported\n");
  EXPECT_TRUE(std::filesystem::file_size(file) > 0);
}

TEST_F(Registry, TheDefaultSetWorksOnAnotherResource) {
  // Region identifiers are free text set by the caller, and create reports the one given.
  RunResult r = Ok({"-f", "json", "region", "create"}, R"({"id":"nord"})");
  EXPECT_EQ(r.err, "new region created with ID nord\n");
  // "regions" is the plural alias; the prefix "no" needs a listing first because the cache is
  // empty, which is the only list target below.
  r = Ok({"-f", "json", "regions", "read", "no"});
  EXPECT_NE(r.out.find(R"("id":"nord")"), std::string::npos) << r.out;
  r = Ok({"-f", "json", "region", "update"}, std::string(R"({"id":"nord","PID":")") + kId1 + "\"}");
  EXPECT_EQ(r.err, "region updated\n");
  // JSON: a region's table has no column besides the identifier, which an import refuses.
  const auto file = s.Home() / "regions.json";
  // Export to a file, delete the record, then import the file back, round-tripping the record.
  r = Ok({"region", "export", file.string()});
  EXPECT_EQ(r.err, "1 regions exported\n");
  r = Ok({"region", "delete", "nord"});
  EXPECT_EQ(r.err, "region nord deleted\n");
  r = Ok({"region", "import", file.string()});
  EXPECT_TRUE(r.err.starts_with("Validating 1 region objects\nSending 1 valid region objects to server\n")) << r.err;
  // The region's count message has no English text: the catalogue's fallback shows.
  EXPECT_TRUE(r.err.ends_with("\n1 imported\n")) << r.err;
  // The re-imported record's history holds a single entry.
  r = Ok({"-f", "json", "region", "history", "nord"});
  EXPECT_EQ(nlohmann::json::parse(r.out).size(), 1u) << r.out;
  EXPECT_EQ(Targets(), (std::vector<std::string>{"POST /api/region", "GET /api/region/list", "GET /api/region/nord",
                                                 "PUT /api/region/nord", "GET /api/region", "DELETE /api/region/nord",
                                                 "POST /api/region/import", "GET /api/region/nord/history"}));
}

TEST_F(Registry, TheMetaSetWorksOnServicesCreditorsAndDebtors) {
  // The meta subcommands run against three resources; each seeds one record, so the prefix "c0f"
  // is unambiguous.
  for (const char* resource : {"service", "creditor", "debtor"}) {
    SCOPED_TRACE(resource);
    platform.Seed({{"group", "api"}, {"resource", resource}, {"records", {{{"id", kId1}}}}});
    const std::string base = std::string("POST /api/") + resource + "/" + kId1;
    RunResult r = Ok({resource, "remove", "c0f"});
    EXPECT_EQ(r.err, std::string(resource) + " " + kId1 + " removed\n");
    r = Ok({"-f", "json", resource, "removed"});
    EXPECT_EQ(nlohmann::json::parse(r.out).size(), 1u);
    Ok({resource, "restore", kId1});
    Ok({resource, "archive", kId1});
    r = Ok({"-f", "json", resource, "archived"});
    EXPECT_EQ(nlohmann::json::parse(r.out).size(), 1u);
    Ok({resource, "unarchive", kId1});
    // Only the first command lists, since "c0f" is not yet cached; later commands pass the whole
    // identifier.
    EXPECT_EQ(Targets(), (std::vector<std::string>{"GET /api/" + std::string(resource) + "/list", base + "/remove",
                                                   "GET /api/" + std::string(resource) + "/removed", base + "/restore",
                                                   base + "/archive", "GET /api/" + std::string(resource) + "/archived",
                                                   base + "/unarchive"}));
  }
}

TEST_F(Registry, TaskSyncAndUpdates) {
  // The sync body is passed on without JSON parsing; the server reports 15 bytes, the length of
  // "not json at all".
  RunResult r = Ok({"-f", "json", "task", "sync"}, "not json at all");
  EXPECT_EQ(nlohmann::json::parse(r.out)["bytes"], 15);
  // "t" is task's alias; --since is sent in milliseconds like the partner export.
  r = Ok({"-f", "json", "t", "updates", "--since", "2024-08-04"});
  EXPECT_EQ(r.out, "[]");
  EXPECT_EQ(Targets(), (std::vector<std::string>{"POST /api/task/sync", "GET /api/task/updates?since=1722729600000"}));
}

TEST_F(Registry, AccountsEnableDisableAndToken) {
  platform.Seed({{"group", "admin"}, {"resource", "account"}, {"records", {{{"id", kId1}, {"fullName", "Ada"}}}}});
  // Account actions print their result on standard output, unlike create and delete, which report
  // on standard error.
  RunResult r = Ok({"account", "disable", "c0"});
  EXPECT_EQ(r.out, std::string("Account ") + kId1 + " disabled\n");
  // "users" and "acc" are aliases of account; "c0" resolves from the cache written by the first
  // command's listing.
  r = Ok({"users", "enable", kId1});
  EXPECT_EQ(r.out, std::string("Account ") + kId1 + " enabled\n");
  r = Ok({"acc", "token", "c0ff"});
  EXPECT_TRUE(r.out.starts_with("New token created as rt-")) << r.out;
  EXPECT_TRUE(r.out.ends_with(std::string(" for account ") + kId1 + "\n")) << r.out;
  EXPECT_EQ(Targets(), (std::vector<std::string>{"GET /admin/account/list",
                                                 "POST /admin/account/" + std::string(kId1) + "/disable",
                                                 "POST /admin/account/" + std::string(kId1) + "/enable",
                                                 "POST /admin/account/" + std::string(kId1) + "/token"}));
  // The new token is a record of the token resource.
  r = Ok({"-f", "json", "rt", "list"});
  EXPECT_EQ(nlohmann::json::parse(r.out)[0]["accountId"], kId1);
}

TEST_F(Registry, RightsListReadAndExport) {
  // Rights use "ID" as their key and free-text identifiers such as "task:read".
  platform.Seed(
      {{"group", "admin"},
       {"resource", "right"},
       {"records",
        {{{"ID", "task:read"}, {"Name", "Aufgaben lesen"}}, {{"ID", "partner:read"}, {"Name", "Partner lesen"}}}}});
  RunResult r = Ok({"right", "list"});
  EXPECT_NE(r.out.find("task:read"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Aufgaben lesen"), std::string::npos) << r.out;
  // The prefix "task" resolves to "task:read" from the cache written by the first listing.
  r = Ok({"-f", "json", "rights", "read", "task"});
  EXPECT_EQ(nlohmann::json::parse(r.out)["Name"], "Aufgaben lesen");
  // -q prints only the identifier column, padded to the longest identifier plus two spaces:
  // "partner:read" is 12 characters, so each line is 14 wide.
  r = Ok({"-q", "right", "list"});
  EXPECT_EQ(r.out, "task:read     \npartner:read  \n");
  r = Ok({"-f", "csv", "right", "export"});
  // CSV output uses semicolons and takes its header from the record keys.
  EXPECT_EQ(r.out, "ID;Name\ntask:read;Aufgaben lesen\npartner:read;Partner lesen\n");
  EXPECT_EQ(Targets(), (std::vector<std::string>{"GET /admin/right/list", "GET /admin/right/task:read",
                                                 "GET /admin/right/list", "GET /admin/right"}));
}

TEST_F(Registry, AssignmentStatesListReadAndExport) {
  platform.Seed(
      {{"group", "api"},
       {"resource", "assignment-state"},
       {"records", {{{"id", "created"}, {"name", "Erstellt"}}, {{"id", "confirmed"}, {"name", "Bestätigt"}}}}});
  // "as" is the alias of assignment-state.
  RunResult r = Ok({"as", "list"});
  EXPECT_NE(r.out.find("Bestätigt"), std::string::npos) << r.out;
  // The cache is sorted: "confirmed" precedes "created" although it was seeded second.
  EXPECT_EQ(ReadFile(CacheFile("assignment-state")), "[\"confirmed\",\"created\"]\n");
  r = Ok({"-f", "json", "assignment-state", "read", "conf"});
  EXPECT_EQ(nlohmann::json::parse(r.out)["name"], "Bestätigt");
  r = Ok({"-f", "csv", "assignment-states", "export"});
  EXPECT_NE(r.out.find("created"), std::string::npos) << r.out;
  EXPECT_EQ(Targets(), (std::vector<std::string>{"GET /api/assignment-state/list",
                                                 "GET /api/assignment-state/confirmed", "GET /api/assignment-state"}));
}

TEST_F(Registry, SessionsHaveOnlyTheirFiveSubcommands) {
  platform.Seed({{"group", "admin"}, {"resource", "session"}, {"records", {{{"id", kId1}}, {{"id", kId2}}}}});
  Ok({"sessions", "list"});
  RunResult r = Ok({"-f", "json", "sess", "read", kId1});
  EXPECT_EQ(nlohmann::json::parse(r.out)["id"], kId1);
  r = Ok({"session", "expire", kId1});
  // Expire and prolong report on standard output; delete below reports on standard error like
  // other resources.
  EXPECT_EQ(r.out, std::string("Session ") + kId1 + " expired\n");
  r = Ok({"session", "prolong", kId1});
  EXPECT_EQ(r.out, std::string("Session ") + kId1 + " prolonged\n");
  r = Ok({"session", "delete", kId2});
  EXPECT_EQ(r.err, std::string("session ") + kId2 + " deleted\n");
  EXPECT_EQ(Targets(), (std::vector<std::string>{"GET /admin/session/list", "GET /admin/session/" + std::string(kId1),
                                                 "POST /admin/session/" + std::string(kId1) + "/expire",
                                                 "POST /admin/session/" + std::string(kId1) + "/prolong",
                                                 "DELETE /admin/session/" + std::string(kId2)}));

  // Session help lists its five subcommands and none of the default set's others.
  const RunResult help = Ok({"session", "--help"});
  for (const char* word : {"  delete ", "  read ", "  list ", "  expire ", "  prolong "}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word << help.out;
  }
  for (const char* word : {"  create ", "  update ", "  import ", "  export ", "  remove "}) {
    EXPECT_EQ(help.out.find(word), std::string::npos) << word << help.out;
  }
  // An unavailable create sends no POST, whatever the command prints or returns.
  s.Run({"session", "create"}, "{}");
  for (const std::string& t : Targets()) EXPECT_FALSE(t.starts_with("POST")) << t;
}

TEST_F(Registry, DocumentHelpListsEachSubcommandOnce) {
  const RunResult r = Ok({"document", "--help"});
  for (const char* word : {"create", "read", "update", "delete", "list", "import", "export", "history", "remove",
                           "removed", "restore", "archive", "unarchive", "archived"}) {
    // The leading newline and trailing space match whole subcommand lines only, so "remove" does
    // not match "removed" and each word is counted once.
    const std::string line = std::string("\n  ") + word + " ";
    const std::size_t first = r.out.find(line);
    ASSERT_NE(first, std::string::npos) << word << r.out;
    EXPECT_EQ(r.out.find(line, first + 1), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace dz::e2e
