#include "webdav/gateway_for.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/types/time.h"
#include "recordio/json_reader.h"
#include "recordio/json_writer.h"
#include "recordio/type_info.h"
#include "webdav/record_codec.h"

namespace dz::webdav {
namespace {

// A small record with an identifier, a mandatory name, a note that tables do not show and a time.
struct Item {
  std::string ID;
  std::optional<std::string> Name;
  std::optional<std::string> Note;
  std::optional<core::Time> Stamp;

  std::string GetID() const { return ID; }
};
void describe(recordio::RecordBuilder<Item>& b) {
  b.field<&Item::ID>(R"(json:"id" yaml:"id" csv:"id")")
      .field<&Item::Name>(R"(json:"name,omitempty" yaml:"name,omitempty" csv:"name" mandatory:"Name")")
      .field<&Item::Note>(R"(json:"note,omitempty" yaml:"note,omitempty")")
      .field<&Item::Stamp>(R"(json:"stamp,omitempty" yaml:"stamp,omitempty" csv:"stamp")");
}

// What the fake resource handler holds and was sent.
struct HandlerState {
  std::vector<Item> records;
  // The export's text when set (members the record type lacks, say); else the records' JSON.
  std::optional<std::string> exportText;
  std::optional<core::Error> exportError;
  std::optional<core::Error> importError;
  std::vector<std::vector<Item>> imports;
  std::vector<std::string> importBodies;
  std::vector<const model::ExportOptions*> exportOptions;
  // How many records without identifier the imports created ("new1", "new2", ...).
  int created = 0;
};

// A resource handler that serves its state's records and records what it is sent; an import
// without an identifier creates a record, as the platform does.
struct FakeHandler {
  std::shared_ptr<HandlerState> state;

  core::Result<std::vector<Item>> Export(const model::ExportOptions* options) const {
    state->exportOptions.push_back(options);
    if (state->exportError) return core::Fail(*state->exportError);
    return state->records;
  }

  core::Result<std::string> ExportText() const {
    if (state->exportError) return core::Fail(*state->exportError);
    if (state->exportText) return *state->exportText;
    return *recordio::ToJSON(recordio::View(state->records));
  }

  core::Status ImportText(std::string body, std::size_t count) const {
    std::vector<Item> sent;
    if (auto read = recordio::ReadJSONInto(recordio::MutableView(sent), body, {.allowUnknownKeys = true}); !read) {
      return read;
    }
    EXPECT_EQ(sent.size(), count);
    state->imports.push_back(sent);
    state->importBodies.push_back(body);
    if (state->importError) return core::Fail(*state->importError);
    for (Item& item : sent) {
      if (item.ID.empty()) item.ID = "new" + std::to_string(++state->created);
      auto known = std::ranges::find(state->records, item.ID, &Item::ID);
      if (known != state->records.end()) {
        *known = item;
      } else {
        state->records.push_back(item);
      }
    }
    state->exportText.reset();
    return {};
  }
};

static_assert(ExportImportHandler<FakeHandler, Item>);

class GatewayForTest : public testing::Test {
 protected:
  void SetUp() override { testing::internal::CaptureStdout(); }
  void TearDown() override {
    // The test's own failure messages went to the captured output too.
    const std::string out = testing::internal::GetCapturedStdout();
    if (HasFailure()) std::cout << out;
  }
  // What was printed since the last call.
  std::string Log() {
    std::string out = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    return out;
  }

  // The bytes of the resource's file in `format` as an export gives them.
  std::string Exported(std::string_view format) {
    auto records = gateway_.Fetch();
    if (!records) return "fetch failed: " + records.error().Text();
    auto bytes = (*records)->Encode(format, {});
    return bytes ? *bytes : "encode failed: " + bytes.error().Text();
  }

  // Imports `bytes` against the earlier contents `bases` (newest first), each with the records its
  // rows without identifier stand for.
  core::Result<SaveOutcome> Save(std::string_view bytes, std::string_view format,
                                 const std::vector<std::string>& bases = {},
                                 const std::vector<std::vector<std::string>>& rows = {},
                                 BaseChoice choice = BaseChoice::ClosestKept) {
    std::vector<BaseVersion> versions;
    for (std::size_t i = 0; i < bases.size(); ++i) {
      versions.push_back({std::make_shared<const std::string>(bases[i]),
                          i < rows.size() ? std::make_shared<const std::vector<std::string>>(rows[i]) : nullptr, ""});
    }
    return gateway_.Import(bytes, format, SaveBases{std::move(versions), choice});
  }

  std::shared_ptr<HandlerState> state_ = std::make_shared<HandlerState>();
  GatewayFor<Item, FakeHandler> gateway_{"accounts", [] { return std::string("en"); }, FakeHandler{state_}};
};

// The server's records of the merge tests: times with milliseconds, notes no table shows.
std::vector<Item> ServerItems() {
  return {{"a1", "Anna", "first note", core::Time::Unix(1700000000, 123'000'000)},
          {"b2", "Bert", "second note", core::Time::Unix(1700003600, 456'000'000)}};
}

// `bytes` with the first `from` replaced by `to`.
std::string Replaced(std::string bytes, std::string_view from, std::string_view to) {
  const std::size_t at = bytes.find(from);
  if (at != std::string::npos) bytes.replace(at, from.size(), to);
  return bytes;
}

TEST_F(GatewayForTest, EachFormatIsEncodedFromOneFetch) {
  state_->records = {{"a1", "Anna", std::nullopt, std::nullopt}, {"b2", "Bert", std::nullopt, std::nullopt}};
  auto records = gateway_.Fetch();
  ASSERT_TRUE(records);
  for (std::string_view format : {"json", "yaml", "csv", "xlsx"}) EXPECT_TRUE((*records)->Encode(format, {})) << format;
  EXPECT_EQ(*(*records)->Encode("json", {}), R"([{"id":"a1","name":"Anna"},{"id":"b2","name":"Bert"}])");
  EXPECT_EQ(*(*records)->Encode("csv", {}), "id;name;stamp\na1;Anna;\nb2;Bert;\n");
  // Every export asks for all records, once.
  EXPECT_EQ(state_->exportOptions, std::vector<const model::ExportOptions*>{nullptr});
  EXPECT_NE(Log().find("[virtualfs] generated accounts.csv with 2 accounts from server\n"), std::string::npos);
}

TEST_F(GatewayForTest, AnEmptyResourceIsAnEmptyTable) {
  state_->records.clear();  // the server's empty list
  EXPECT_EQ(Exported("json"), "[]");
  EXPECT_EQ(Exported("yaml"), "[]\n");
  EXPECT_EQ(Exported("csv"), "id;name;stamp\n");
  const std::string workbook = Exported("xlsx");
  std::vector<Item> read;
  ASSERT_TRUE(DecodeRecords(recordio::MutableView(read), workbook, "xlsx")) << workbook;
  EXPECT_TRUE(read.empty());
  state_->exportError = core::NewError("HTTP GET /account: request_error");
  EXPECT_EQ(gateway_.Fetch().error().Text(), "failed to export accounts from server: HTTP GET /account: request_error");
}

TEST_F(GatewayForTest, ASaveChangesOnTheServerExactlyWhatTheUserChanged) {
  for (std::string_view format : {"json", "yaml", "csv", "xlsx"}) {
    for (const bool seenKnown : {true, false}) {
      SCOPED_TRACE(std::string(format) + (seenKnown ? " with the file as seen" : " without it"));
      state_->records = ServerItems();
      state_->imports.clear();
      const std::string exported = Exported(format);
      const std::vector<std::string> seen = seenKnown ? std::vector<std::string>{exported} : std::vector<std::string>{};

      // Saving the file as exported changes nothing: no record is sent.
      ASSERT_TRUE(Save(exported, format, seen));
      EXPECT_TRUE(state_->imports.empty());

      // One changed name changes that member of that record only.
      std::vector<Item> edited;
      ASSERT_TRUE(DecodeRecords(recordio::MutableView(edited), exported, format));
      edited[1].Name = "Berta";
      edited.push_back({"", "Neu", std::nullopt, std::nullopt});
      // A workbook is written anew with a new record added; the text formats are edited as text.
      const std::string saved = format == "xlsx" ? *EncodeRecords(recordio::View(edited), format, "accounts")
                                                 : Replaced(exported, "Bert", "Berta");
      ASSERT_NE(saved, exported);
      state_->records = ServerItems();
      ASSERT_TRUE(Save(saved, format, seen));
      ASSERT_EQ(state_->imports.size(), 1u);
      const std::vector<Item>& sent = state_->imports[0];
      ASSERT_EQ(sent.size(), format == "xlsx" ? 2u : 1u);
      Item expected = ServerItems()[1];
      expected.Name = "Berta";
      EXPECT_EQ(*recordio::ToJSON(sent[0]), *recordio::ToJSON(expected));
      if (format == "xlsx") {
        EXPECT_EQ(*recordio::ToJSON(sent[1]), R"({"id":"","name":"Neu"})");
      }
    }
  }
}

TEST_F(GatewayForTest, AValueTheUserSetBackIsSent) {
  state_->records = ServerItems();
  const std::string seen = Exported("json");
  // The server changed a1 since the client read the file; the client renamed b2.
  state_->records[0].Name = "Anne";
  const std::string saved = Replaced(seen, R"("name":"Bert")", R"("name":"B.")");
  auto outcome = Save(saved, "json", {seen});
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(outcome->Imported);
  ASSERT_EQ(state_->imports.size(), 1u);
  ASSERT_EQ(state_->imports[0].size(), 1u) << "a1 keeps the server's newer name";
  EXPECT_EQ(state_->imports[0][0].ID, "b2");
  EXPECT_EQ(state_->imports[0][0].Name, "B.");

  // The server set b2 back to Bert; the client, whose copy shows "B.", types Bert again: that is
  // a change against its copy, even though an older content held Bert.
  state_->imports.clear();
  state_->records[1].Name = "Bert";
  ASSERT_TRUE(Save(seen, "json", {saved}));
  EXPECT_TRUE(state_->imports.empty()) << "the server holds Bert already";
  state_->records[1].Name = "Bertram";
  ASSERT_TRUE(Save(seen, "json", {saved}));
  ASSERT_EQ(state_->imports.size(), 1u);
  EXPECT_EQ(state_->records[1].Name, "Bert");
}

// A CSV row that has the header's width both with apostrophes as quotes and as it stands is read
// the way with fewer changes against its base; on a tie, and in a new row, apostrophes quote.
TEST_F(GatewayForTest, ARowReadableBothWaysIsReadTheWayItsBaseAgreesWith) {
  state_->records = {{"a1", "'Zur Linde'", std::nullopt, std::nullopt}, {"b2", "Bert", std::nullopt, std::nullopt}};
  const std::string seen = Exported("csv");
  ASSERT_EQ(seen, "id;name;stamp\na1;\"'Zur Linde'\";\nb2;Bert;\n");
  ASSERT_TRUE(Save("id;name;stamp\na1;'Zur Linde';\nb2;'Bert';\n", "csv", {seen}));
  EXPECT_TRUE(state_->imports.empty());
  ASSERT_TRUE(Save("id;name;stamp\na1;'Zur Linde';\nb2;'Berta';\n;'Neu';\n", "csv", {seen}));
  ASSERT_EQ(state_->imports.size(), 1u);
  ASSERT_EQ(state_->imports[0].size(), 2u);
  EXPECT_EQ(state_->imports[0][0].Name, "Berta");
  EXPECT_EQ(state_->imports[0][1].Name, "Neu");
  EXPECT_EQ(state_->records[0].Name, "'Zur Linde'");
}

// A save tells whether its bytes have the header and rows this program writes.
TEST_F(GatewayForTest, ASaveTellsWhetherItsHeaderAndRowsAreAsWritten) {
  state_->records = ServerItems();
  const std::string seen = Exported("csv");
  struct Case {
    const char* name;
    std::string bytes;
    bool asWritten;
  };
  const Case cases[] = {
      {"as exported", seen, true},
      {"a name edited", Replaced(seen, "Bert", "Berta"), true},
      {"fewer columns", "id;name\na1;Anna\n", false},
      {"a blank row", Replaced(seen, "\n", "\n;;\n"), false},
  };
  for (const Case& c : cases) {
    auto outcome = Save(c.bytes, "csv", {seen});
    ASSERT_TRUE(outcome) << c.name << ": " << outcome.error().Text();
    EXPECT_EQ(outcome->AsWritten, c.asWritten) << c.name;
  }
}

TEST_F(GatewayForTest, ARecordGoneFromTheServerIsNotBroughtBack) {
  struct Case {
    const char* name;
    const char* format;
    std::function<std::string(const std::string&)> edit;  // the client's edit of the served file
    bool refused;
    std::vector<std::string> sent;  // the identifiers sent when not refused
  };
  const Case cases[] = {
      {"b2 untouched, a1 edited",
       "csv",
       [](const std::string& f) { return Replaced(f, "Anna", "Anja"); },
       false,
       {"a1"}},
      {"b2 untouched, nothing else edited",
       "json",
       [](const std::string& f) { return Replaced(f, R"("id":"a1")", R"("id": "a1")"); },
       false,
       {}},
      {"b2 edited", "csv", [](const std::string& f) { return Replaced(f, "Bert", "Berta"); }, true, {}},
      {"b2 and a1 edited",
       "yaml",
       [](const std::string& f) { return Replaced(Replaced(f, "Bert", "Berta"), "Anna", "Anja"); },
       true,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_->records = ServerItems();
    state_->imports.clear();
    const std::string seen = Exported(c.format);
    // b2 was removed or archived on the server: its list no longer holds it.
    state_->records.pop_back();
    auto outcome = Save(c.edit(seen), c.format, {seen});
    ASSERT_EQ(!outcome, c.refused);
    if (c.refused) {
      EXPECT_TRUE(outcome.error().Is(ErrConflict()));
      EXPECT_NE(outcome.error().Text().find("the server no longer lists b2"), std::string::npos)
          << outcome.error().Text();
      EXPECT_TRUE(state_->imports.empty()) << "nothing is imported";
      continue;
    }
    std::vector<std::string> sent;
    for (const auto& imported : state_->imports)
      for (const Item& item : imported) sent.push_back(item.ID);
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(state_->records.size(), 1u) << "b2 stays gone";
  }
}

TEST_F(GatewayForTest, ImportFailuresAreToldApartByTheirCause) {
  struct Case {
    const char* name;
    const char* bytes;
    const char* format;
    std::optional<core::Error> exportError;
    std::optional<core::Error> serverError;
    const char* textPrefix;
    const core::Error& kind;
    bool sent;
  };
  const Case cases[] = {
      {"undecodable", "[{", "json", std::nullopt, std::nullopt, "failed to parse json: ", ErrConflict(), false},
      {"no records", "[]", "json", std::nullopt, std::nullopt, "no accounts to import", ErrConflict(), false},
      {"invalid records", R"([{"id":"a1"}])", "json", std::nullopt, std::nullopt,
       "failed to import accounts to server: ", ErrConflict(), false},
      {"the server's records cannot be read", R"([{"id":"a1","name":"Anna"}])", "json",
       core::NewError("HTTP GET /account: 500"), std::nullopt,
       "failed to export accounts from server: HTTP GET /account: 500", ErrBadGateway(), false},
      {"a record neither the copy nor the server knows", R"([{"id":"a1","name":"Anna"}])", "json", std::nullopt,
       std::nullopt, "failed to import accounts to server: the server does not list a1, nor did the copy",
       ErrConflict(), false},
      {"server failure", R"([{"name":"Anna"}])", "json", std::nullopt, core::NewError("import failed: 500"),
       "failed to import accounts to server: import failed: 500", ErrBadGateway(), true},
      {"unknown format", "x", "toml", std::nullopt, std::nullopt, "failed to parse toml: unknown format: toml",
       ErrConflict(), false},
  };
  for (const Case& c : cases) {
    state_->imports.clear();
    state_->exportError = c.exportError;
    state_->importError = c.serverError;
    auto imported = Save(c.bytes, c.format);
    ASSERT_FALSE(imported) << c.name;
    EXPECT_TRUE(imported.error().Text().starts_with(c.textPrefix)) << c.name << ": " << imported.error().Text();
    EXPECT_TRUE(imported.error().Is(c.kind)) << c.name;
    EXPECT_EQ(state_->imports.size(), c.sent ? 1u : 0u) << c.name;
  }
}

TEST_F(GatewayForTest, AnOldCopyIsMergedAgainstTheContentItCameFrom) {
  for (std::string_view format : {"json", "yaml", "csv", "xlsx"}) {
    SCOPED_TRACE(format);
    state_->records = ServerItems();
    state_->imports.clear();
    const std::string old = Exported(format);
    // Another file renamed Anna since; the file was served again with the new name.
    state_->records[0].Name = "Anne";
    const std::string newer = Exported(format);

    // The old copy saved unchanged is a kept content: nothing is sent.
    ASSERT_TRUE(Save(old, format, {newer, old}));
    EXPECT_TRUE(state_->imports.empty());

    // The old copy with one cell edited changes that cell and keeps the newer name.
    std::vector<Item> edited;
    ASSERT_TRUE(DecodeRecords(recordio::MutableView(edited), old, format));
    edited[1].Name = "Berta";
    ASSERT_TRUE(Save(*EncodeRecords(recordio::View(edited), format, "accounts"), format, {newer, old}));
    ASSERT_EQ(state_->imports.size(), 1u);
    ASSERT_EQ(state_->imports[0].size(), 1u);
    EXPECT_EQ(state_->imports[0][0].ID, "b2");
    EXPECT_EQ(state_->imports[0][0].Name, "Berta");
    EXPECT_EQ(state_->records[0].Name, "Anne");
  }
}

TEST_F(GatewayForTest, AnEqualDistanceGoesToTheNewestContent) {
  state_->records = {{"a1", "Anna", std::nullopt, std::nullopt}};
  const std::string first = Exported("json");
  state_->records[0].Name = "Anne";
  const std::string second = Exported("json");
  state_->records[0].Name = "Anja";
  // "Ann" differs from both in one member: the newest content ("Anne") is the base, so the save
  // changes the name.
  ASSERT_TRUE(Save(R"([{"id":"a1","name":"Ann"}])", "json", {second, first}));
  ASSERT_EQ(state_->imports.size(), 1u);
  EXPECT_EQ(state_->imports[0][0].Name, "Ann");
  // "Anna" is the first content as it was: no change, whatever the server holds now.
  state_->imports.clear();
  ASSERT_TRUE(Save(R"([{"id":"a1","name":"Anna"}])", "json", {second, first}));
  EXPECT_TRUE(state_->imports.empty());
}

TEST_F(GatewayForTest, AMemberTheSavedFileLacksStaysAsItIs) {
  struct Case {
    const char* name;
    const char* format;
    const char* saved;
    const char* name0;  // what a1's name becomes
    bool stampKept;
  };
  const Case cases[] = {
      {"csv without the stamp column", "csv", "id;name\na1;Anne\nb2;Bert\n", "Anne", true},
      {"csv of the identifier and the name", "csv", "id;name\na1;Anna\n", "Anna", true},
      {"json without the stamp key", "json", R"([{"id":"a1","name":"Anne"}])", "Anne", true},
      {"yaml without the stamp key", "yaml", "- id: a1\n  name: Anne\n", "Anne", true},
      {"csv with the stamp cell emptied", "csv", "id;name;stamp\na1;Anne;\n", "Anne", false},
      {"json with the stamp set to null", "json", R"([{"id":"a1","name":"Anne","stamp":null}])", "Anne", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_->records = ServerItems();
    state_->imports.clear();
    ASSERT_TRUE(Save(c.saved, c.format, {Exported(c.format)}));
    const Item& a1 = state_->records[0];
    EXPECT_EQ(a1.Name, c.name0);
    EXPECT_EQ(a1.Note, "first note") << "the note no table shows stays";
    EXPECT_EQ(a1.Stamp.has_value(), c.stampKept);
    EXPECT_EQ(state_->records[1].Name, "Bert");
  }
}

TEST_F(GatewayForTest, ANumberASpreadsheetWroteBackIsUnchangedInTablesOnly) {
  struct Case {
    const char* served;
    const char* saved;
    bool changedInTables;  // in CSV and XLSX; in JSON and YAML every other text is a change
  };
  const Case cases[] = {
      {"04109", "4109", false},
      {"0012345678", "12345678", false},
      {"000", "0", false},
      {"+493419876543", "493419876543", false},
      {"12E3", "12000", false},
      {"1.10", "1.1", false},
      {"1234567890123456789", "1.23456789012346E+018", false},
      {"1234567890123456789", "1,23456789012346E+018", false},
      {"4109", "04109", true},
      {"4930", "+4930", true},
      {"1.1", "1.10", true},
      {"1234567890123456789", "1234567890123456788", true},
      {"12345678901234567", "12345678901234568", true},
      {"04109", "4108", true},
      {"0A12", "A12", true},
      {"+49 341 9876543", "4.93419876543E+011", true},
      {"Raum 12", "12", true},
  };
  for (std::string_view format : {"csv", "xlsx", "json", "yaml"}) {
    const bool table = format == "csv" || format == "xlsx";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(format) + ": " + c.served + " saved as " + c.saved);
      state_->records = {{"a1", c.served, std::nullopt, std::nullopt}};
      state_->imports.clear();
      const std::string served = Exported(format);
      // The file as the client saved it: the record with the saved text, written by this program.
      const std::vector<Item> edited = {{"a1", c.saved, std::nullopt, std::nullopt}};
      auto saved = EncodeRecords(recordio::View(edited), format, "accounts");
      ASSERT_TRUE(saved);
      ASSERT_TRUE(Save(*saved, format, {served}));
      const bool changed = c.changedInTables || !table;
      EXPECT_EQ(state_->imports.size(), changed ? 1u : 0u);
      EXPECT_EQ(state_->records[0].Name, changed ? c.saved : c.served);
    }
  }
}

TEST_F(GatewayForTest, MembersTheRecordTypeLacksAreSentAsThePlatformGaveThem) {
  state_->records = ServerItems();
  state_->exportText =
      R"([{"id":"a1","name":"Anna","note":"first note","email":"anna@example.com","tags":{"x":[1,2]}},)"
      R"({"id":"b2","name":"Bert","email":"bert@example.com"}])";
  const std::string served = "id;name;stamp\na1;Anna;\nb2;Bert;\n";
  ASSERT_TRUE(Save("id;name;stamp\na1;Anne;\nb2;Bert;\n", "csv", {served}));
  ASSERT_EQ(state_->importBodies.size(), 1u);
  EXPECT_EQ(state_->importBodies[0],
            R"([{"email":"anna@example.com","id":"a1","name":"Anne","note":"first note","tags":{"x":[1,2]}}])");
}

TEST_F(GatewayForTest, ARowWithoutIdentifierSavedTwiceIsOneRecord) {
  state_->records = ServerItems();
  const std::string served = Exported("csv");
  // A time as the table shows it.
  const std::string first = served + ";Neu;2024-01-02T03:04:05Z\n";
  auto rows = Save(first, "csv", {served});
  ASSERT_TRUE(rows) << rows.error().Text();
  EXPECT_EQ(rows->Rows, std::vector<std::string>{"new1"}) << "the row created new1";
  ASSERT_EQ(state_->records.size(), 3u);

  // The same copy saved again by its client with the new row's name edited and another row added:
  // the edited row updates new1, the added one is new.
  const std::string second = served + ";Neu GmbH;2024-01-02T03:04:05Z\n;Ganz anders;\n";
  rows = Save(second, "csv", {first, served}, {rows->Rows, {}}, BaseChoice::ClientsCopies);
  ASSERT_TRUE(rows) << rows.error().Text();
  EXPECT_EQ(rows->Rows, (std::vector<std::string>{"new1", "new2"}));
  ASSERT_EQ(state_->records.size(), 4u);
  EXPECT_EQ(state_->records[2].ID, "new1");
  EXPECT_EQ(state_->records[2].Name, "Neu GmbH");
  EXPECT_EQ(state_->records[3].Name, "Ganz anders");

  // Saved once more unchanged: nothing to send, and the rows still stand for their records.
  state_->imports.clear();
  rows = Save(second, "csv", {second, first, served}, {rows->Rows, {"new1"}, {}}, BaseChoice::ClientsCopies);
  ASSERT_TRUE(rows);
  EXPECT_TRUE(state_->imports.empty());
  EXPECT_FALSE(rows->Imported);
  EXPECT_EQ(rows->Rows, (std::vector<std::string>{"new1", "new2"}));
}

TEST_F(GatewayForTest, ARowWithoutIdentifierNeverStandsForARecordTheFileHoldsUnderItsIdentifier) {
  state_->records = ServerItems();
  const std::string served = Exported("csv");
  const std::string first = served + ";Gamma;2024-01-02T03:04:05Z\n";
  auto outcome = Save(first, "csv", {served});
  ASSERT_TRUE(outcome);
  ASSERT_EQ(outcome->Rows, std::vector<std::string>{"new1"});
  // A fresh copy shows Gamma under its identifier. A row added to it, which would count as
  // Gamma's row edited (one of its two cells differs), is a record of its own, also when the
  // saved copy with Gamma's row is the base.
  const std::string fresh = Exported("csv");
  ASSERT_NE(fresh.find("new1;Gamma;2024-01-02T03:04:05Z"), std::string::npos) << fresh;
  const std::string saved = fresh + ";Delta;2024-01-02T03:04:05Z\n";
  for (const bool freshIsBase : {true, false}) {
    SCOPED_TRACE(freshIsBase ? "the fresh copy is the base" : "the saved copy is the base");
    state_->records.resize(3);
    outcome = freshIsBase ? Save(saved, "csv", {fresh}) : Save(saved, "csv", {first}, {{"new1"}});
    ASSERT_TRUE(outcome) << outcome.error().Text();
    ASSERT_EQ(state_->records.size(), 4u);
    EXPECT_EQ(state_->records[2].Name, "Gamma");
    EXPECT_EQ(state_->records[3].Name, "Delta");
    EXPECT_EQ(outcome->Rows, std::vector<std::string>{state_->records[3].ID});
  }
}

TEST_F(GatewayForTest, ARowWithoutIdentifierThatAgreesWithAListedRecordBothWaysIsThatRecord) {
  struct Case {
    const char* name;
    const char* format;
    std::string saved;
    std::vector<std::string> rows;          // what the rows without identifier stand for afterwards
    std::vector<std::string> createdNames;  // the records the save made
  };
  const Case cases[] = {
      {"it leaves empty a cell that the record fills", "csv", "id;name;stamp\n;Bert;\n", {"new1"}, {"Bert"}},
      {"two rows that agree with it: the first is the record, the second a new one",
       "csv",
       "id;name;stamp\n;0042;\n;0042;\n",
       {"c3", "new1"},
       {"0042"}},
      {"a record the file names by its identifier is no row's",
       "csv",
       "id;name;stamp\nc3;0042;\n;0042;\n",
       {"new1"},
       {"0042"}},
      {"what the format does not show (the note, the time's milliseconds) is not compared",
       "csv",
       "id;name;stamp\n;Anna;2023-11-14T22:13:20Z\n",
       {"a1"},
       {}},
      {"a spreadsheet's form of the record's number-like text", "csv", "id;name;stamp\n;42;\n", {"c3"}, {}},
      {"that form in JSON is another text", "json", R"([{"name":"42"}])", {"new1"}, {"42"}},
      {"a cell that differs", "csv", "id;name;stamp\n;Bert;2024-01-02T03:04:05Z\n", {"new1"}, {"Bert"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_->records = ServerItems();
    state_->records.push_back({"c3", "0042", std::nullopt, std::nullopt});
    state_->created = 0;
    state_->imports.clear();
    // No copy the save was made from is known, as after a restart.
    auto outcome = Save(c.saved, c.format);
    ASSERT_TRUE(outcome) << outcome.error().Text();
    EXPECT_EQ(outcome->Rows, c.rows);
    std::vector<std::string> created;
    for (const auto& imported : state_->imports) {
      for (const Item& item : imported) {
        EXPECT_TRUE(item.ID.empty()) << "no listed record is sent";
        created.push_back(*item.Name);
      }
    }
    EXPECT_EQ(created, c.createdNames);
    EXPECT_EQ(state_->records[1].Note, "second note");
    EXPECT_TRUE(state_->records[1].Stamp.has_value());
  }
}

TEST_F(GatewayForTest, AClientsCopiesOfOtherFilesCanBeTheBase) {
  state_->records = ServerItems();
  state_->records[0].Note.reset();
  state_->records[1].Note.reset();
  // The client's copy of the CSV file holds a row that made Carl; since then another client
  // renamed Anna, and the client opened the workbook, which shows both.
  const std::string csvServed = Exported("csv");
  const std::string csvSaved = csvServed + ";Carl;\n";
  auto outcome = Save(csvSaved, "csv", {csvServed});
  ASSERT_TRUE(outcome);
  ASSERT_EQ(outcome->Rows, std::vector<std::string>{"new1"});
  state_->records[0].Name = "Anne";
  const std::string workbook = Exported("xlsx");
  // Saved as CSV from the workbook with Bert renamed and a new row much like Carl's.
  std::vector<Item> edited = state_->records;
  edited[1].Name = "Bart";
  auto saved = EncodeRecords(recordio::View(edited), "csv", "accounts");
  ASSERT_TRUE(saved);
  *saved += ";Carla;\n";
  state_->imports.clear();
  const auto rows = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"new1"});
  SaveBases bases{{{std::make_shared<const std::string>(csvSaved), rows, "csv"},
                   {std::make_shared<const std::string>(workbook), nullptr, "xlsx"}},
                  BaseChoice::ClientsCopies};
  outcome = gateway_.Import(*saved, "csv", bases);
  ASSERT_TRUE(outcome) << outcome.error().Text();
  ASSERT_EQ(state_->imports.size(), 1u);
  std::vector<std::string> sent;
  for (const Item& item : state_->imports[0]) sent.push_back(item.ID + ":" + *item.Name);
  EXPECT_EQ(sent, (std::vector<std::string>{"b2:Bart", ":Carla"})) << "Anne and Carl stay";
  // On a tie the saved file's own copy is the base: the workbook's cells count as changes.
  state_->imports.clear();
  const std::string csvNow = Exported("csv");
  bases = SaveBases{{{std::make_shared<const std::string>(csvNow), nullptr, "csv"},
                     {std::make_shared<const std::string>(Exported("xlsx")), nullptr, "xlsx"}},
                    BaseChoice::ClientsCopies};
  outcome = gateway_.Import(Replaced(csvNow, "Anne", "Anja"), "csv", bases);
  ASSERT_TRUE(outcome);
  ASSERT_EQ(state_->imports.size(), 1u);
  ASSERT_EQ(state_->imports[0].size(), 1u);
  EXPECT_EQ(*state_->imports[0][0].Name, "Anja");
}

TEST_F(GatewayForTest, ANewRowCountsAsItsRecordOnlyInTheClientsCopyOfTheSavedFile) {
  state_->records = ServerItems();
  state_->records[0].Note.reset();
  state_->records[1].Note.reset();
  const std::string csvServed = Exported("csv");
  const std::string jsonServed = Exported("json");
  // The client saves its CSV copy with a new row, then its JSON copy with Bert renamed.
  const std::string csvSaved = csvServed + ";Carl;2024-01-02T03:04:05Z\n";
  auto outcome = Save(csvSaved, "csv", {csvServed}, {}, BaseChoice::ClientsCopies);
  ASSERT_TRUE(outcome);
  ASSERT_EQ(outcome->Rows, std::vector<std::string>{"new1"});
  const std::string jsonSaved = Replaced(jsonServed, "Bert", "Bart");
  outcome = Save(jsonSaved, "json", {jsonServed}, {}, BaseChoice::ClientsCopies);
  ASSERT_TRUE(outcome);
  // The CSV document saved again with Anna renamed: its row stands for Carl in its own copy, and
  // is a new row against the JSON copy, which is then farther.
  state_->imports.clear();
  const SaveBases bases{{{std::make_shared<const std::string>(csvSaved),
                          std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"new1"}), "csv"},
                         {std::make_shared<const std::string>(jsonSaved), nullptr, "json"}},
                        BaseChoice::ClientsCopies};
  outcome = gateway_.Import(Replaced(csvSaved, "Anna", "Anja"), "csv", bases);
  ASSERT_TRUE(outcome) << outcome.error().Text();
  EXPECT_EQ(outcome->Rows, std::vector<std::string>{"new1"});
  ASSERT_EQ(state_->imports.size(), 1u);
  std::vector<std::string> sent;
  for (const Item& item : state_->imports[0]) sent.push_back(item.ID + ":" + *item.Name);
  EXPECT_EQ(sent, std::vector<std::string>{"a1:Anja"}) << "Bart and Carl stay";
}

TEST_F(GatewayForTest, RowsWithoutIdentifierOfAClientWithoutACopyAreNeverAnotherClientsRows) {
  state_->records = ServerItems();
  // A client that never fetched the file makes a record; another one saves a row much like it.
  auto outcome = Save("id;name;stamp\n;Neu-1;2024-01-02T03:04:05Z\n", "csv");
  ASSERT_TRUE(outcome);
  ASSERT_EQ(outcome->Rows, std::vector<std::string>{"new1"});
  const std::string first = "id;name;stamp\n;Neu-1;2024-01-02T03:04:05Z\n";
  outcome = Save("id;name;stamp\n;Neu-2;2024-01-02T03:04:05Z\n", "csv", {first}, {{"new1"}});
  ASSERT_TRUE(outcome) << outcome.error().Text();
  EXPECT_EQ(outcome->Rows, std::vector<std::string>{"new2"});
  ASSERT_EQ(state_->records.size(), 4u);
  EXPECT_EQ(state_->records[2].Name, "Neu-1");
  EXPECT_EQ(state_->records[3].Name, "Neu-2");
}

TEST_F(GatewayForTest, AnOutdatedCopyMaySaveNothingButChangesNothing) {
  state_->records = ServerItems();
  const std::string served = Exported("csv");
  const SaveBases outdated{
      {{std::make_shared<const std::string>(served), nullptr, "csv"}}, BaseChoice::ClosestKept, true};
  auto outcome = gateway_.Import(Replaced(served, "Bert", "Berta"), "csv", outdated);
  ASSERT_FALSE(outcome);
  EXPECT_TRUE(outcome.error().Is(ErrConflict()));
  EXPECT_NE(outcome.error().Text().find("older than the versions kept"), std::string::npos) << outcome.error().Text();
  outcome = gateway_.Import(served + ";Neu;\n", "csv", outdated);
  ASSERT_FALSE(outcome) << "a new row is a change too";
  EXPECT_TRUE(state_->imports.empty());
  outcome = gateway_.Import(Replaced(served, "\n", "\r\n"), "csv", outdated);
  ASSERT_TRUE(outcome) << outcome.error().Text();
  EXPECT_FALSE(outcome->Imported);
}

TEST_F(GatewayForTest, TheBaseIsTheContentClosestToTheSavedFileAsAWhole) {
  // The first content holds Anna and Bert, the second (newer) Anne and Bart; the server holds the
  // second.
  state_->records = {{"a1", "Anna", std::nullopt, std::nullopt}, {"b2", "Bert", std::nullopt, std::nullopt}};
  const std::string first = Exported("csv");
  state_->records = {{"a1", "Anne", std::nullopt, std::nullopt}, {"b2", "Bart", std::nullopt, std::nullopt}};
  const std::string second = Exported("csv");
  struct Case {
    const char* name;
    std::string saved;
    std::vector<std::string> bases;
    std::vector<std::string> sentNames;
  };
  const Case cases[] = {
      {"a tie goes to the newer content", "id;name;stamp\na1;Anna;\nb2;Bart;\n", {second, first}, {"Anna"}},
      {"the older content when it is closer", "id;name;stamp\na1;Anna;\nb2;Berta;\n", {second, first}, {"Berta"}},
      {"records the file lacks count too",
       "id;name;stamp\na1;Ann;\n",
       {"id;name;stamp\na1;Anna;\n", "id;name;stamp\na1;Ann;\nb2;Bart;\n"},
       {"Ann"}},
      {"the only content given is the base", "id;name;stamp\na1;Anna;\nb2;Bert;\n", {second}, {"Anna", "Bert"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_->records = {{"a1", "Anne", std::nullopt, std::nullopt}, {"b2", "Bart", std::nullopt, std::nullopt}};
    state_->imports.clear();
    ASSERT_TRUE(Save(c.saved, "csv", c.bases));
    std::vector<std::string> sent;
    for (const auto& imported : state_->imports)
      for (const Item& item : imported) sent.push_back(*item.Name);
    EXPECT_EQ(sent, c.sentNames);
  }
}

TEST_F(GatewayForTest, SavedBytesShowTheRecordsWhenSavingThemAgainWouldChangeNothingOrExactly) {
  state_->records = ServerItems();
  state_->records.push_back({"c3", "0042", std::nullopt, std::nullopt});
  const std::string csv = Exported("csv");
  const std::string json = Exported("json");
  struct Case {
    const char* name;
    std::string format;
    std::string saved;
    std::vector<std::string> rows;
    bool unchanged;  // saving them again would change nothing
    bool exactly;    // every cell is the records' and every row names its record
  };
  const Case cases[] = {
      {"the file as exported", "csv", csv, {}, true, true},
      {"the file as exported, in JSON", "json", json, {}, true, true},
      {"other rows' order, a column left out", "csv", "id;name\nb2;Bert\na1;Anna\n\"c3\";0042\n", {}, true, true},
      {"pretty-printed JSON without the members it leaves out",
       "json",
       "[\n  {\n    \"id\": \"a1\",\n    \"name\": \"Anna\"\n  },\n  {\n    \"id\": \"b2\",\n    \"name\": "
       "\"Bert\"\n  },\n  {\"id\": \"c3\", \"name\": \"0042\"}\n]\n",
       {},
       true,
       true},
      {"a spreadsheet's form of a number-like text", "csv", "id;name\na1;Anna\nb2;Bert\nc3;42\n", {}, true, false},
      {"that form in JSON",
       "json",
       R"([{"id":"a1","name":"Anna"},{"id":"b2","name":"Bert"},{"id":"c3","name":"42"}])",
       {},
       false,
       false},
      {"a member that only JSON shows, changed", "json", Replaced(json, "second note", "other note"), {}, false, false},
      {"a changed name", "csv", "id;name\na1;Anna\nb2;Berta\nc3;0042\n", {}, false, false},
      {"a record left out", "csv", "id;name\na1;Anna\nb2;Bert\n", {}, false, false},
      {"a record the server lacks", "csv", "id;name\na1;Anna\nb2;Bert\nc3;0042\nd4;Dora\n", {}, false, false},
      {"a record twice instead of another", "csv", "id;name\na1;Anna\na1;Anna\nc3;0042\n", {}, false, false},
      {"a row without identifier standing for its record",
       "csv",
       "id;name\na1;Anna\n;Bert\nc3;0042\n",
       {"b2"},
       true,
       false},
      {"a row without identifier of no known record", "csv", "id;name\na1;Anna\n;Bert\nc3;0042\n", {""}, false, false},
      {"a row without identifier and no rows known", "csv", "id;name\na1;Anna\n;Bert\nc3;0042\n", {}, false, false},
      {"a row without identifier that shows its record changed",
       "csv",
       "id;name\na1;Anna\n;Berta\nc3;0042\n",
       {"b2"},
       false,
       false},
      {"a row standing for a record the file holds under its identifier",
       "csv",
       "id;name\na1;Anna\n;Anna\nc3;0042\n",
       {"a1"},
       false,
       false},
      {"bytes that do not decode", "json", "[{\"id\":", {}, false, false},
  };
  auto records = gateway_.Fetch();
  ASSERT_TRUE(records);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SavedContent saved{
        {std::make_shared<const std::string>(c.saved), std::make_shared<const std::vector<std::string>>(c.rows), ""},
        nullptr};
    const auto encoded = (*records)->Encode(c.format, {});
    ASSERT_TRUE(encoded);
    EXPECT_EQ((*records)->Shows(saved, c.format, ShowRule::SavingChangesNothing, *encoded), c.unchanged);
    EXPECT_EQ((*records)->Shows(saved, c.format, ShowRule::Exactly, *encoded), c.exactly);
  }
}

TEST_F(GatewayForTest, SavedRecordsAreCheckedAsTheSaveDecodedThem) {
  state_->records = ServerItems();
  const std::string served = Exported("csv");
  // The same records in another layout: nothing is imported, and the decoded records stay.
  std::string saved = Replaced(served, "\n", "\r\n");
  auto outcome = Save(saved, "csv", {served});
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(outcome->Imported);
  ASSERT_TRUE(outcome->Decoded);
  const SavedContent content{
      {std::make_shared<const std::string>(saved), std::make_shared<const std::vector<std::string>>(), ""},
      outcome->Decoded};
  for (const bool renamed : {false, true}) {
    SCOPED_TRACE(renamed ? "a record renamed since" : "the records as saved");
    if (renamed) state_->records[1].Name = "Berta";
    auto records = gateway_.Fetch();
    ASSERT_TRUE(records);
    const auto encoded = (*records)->Encode("csv", {});
    ASSERT_TRUE(encoded);
    EXPECT_EQ((*records)->Shows(content, "csv", ShowRule::Exactly, *encoded), !renamed);
  }
}

}  // namespace
}  // namespace dz::webdav
