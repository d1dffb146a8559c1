#include "webdav/gateway_for.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/types/time.h"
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
  std::optional<core::Error> exportError;
  std::optional<core::Error> importError;
  std::vector<std::vector<Item>> imports;
  std::vector<const model::ExportOptions*> exportOptions;
};

// A resource handler that serves its state's records and records what it is sent.
struct FakeHandler {
  std::shared_ptr<HandlerState> state;

  core::Result<std::vector<Item>> Export(const model::ExportOptions* options) const {
    state->exportOptions.push_back(options);
    if (state->exportError) return core::Fail(*state->exportError);
    return state->records;
  }

  core::Status Import(const std::vector<Item>& records) const {
    state->imports.push_back(records);
    if (state->importError) return core::Fail(*state->importError);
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
    auto bytes = (*records)->Encode(format);
    return bytes ? *bytes : "encode failed: " + bytes.error().Text();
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
  for (std::string_view format : {"json", "yaml", "csv", "xlsx"}) EXPECT_TRUE((*records)->Encode(format)) << format;
  EXPECT_EQ(*(*records)->Encode("json"), R"([{"id":"a1","name":"Anna"},{"id":"b2","name":"Bert"}])");
  EXPECT_EQ(*(*records)->Encode("csv"), "id;name;stamp\na1;Anna;\nb2;Bert;\n");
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
      const std::string seen = seenKnown ? exported : "";

      // Saving the file as exported changes nothing: no record is sent.
      ASSERT_TRUE(gateway_.Import(exported, format, seen));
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
      ASSERT_TRUE(gateway_.Import(saved, format, seen));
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

TEST_F(GatewayForTest, AValueTheUserSetBackIsSentAndAnUntouchedRecordGoneFromTheServerIsNot) {
  state_->records = ServerItems();
  const std::string seen = Exported("json");
  // The server changed a1 since the client read the file; the client renamed b2.
  state_->records[0].Name = "Anne";
  state_->records.pop_back();
  const std::string saved = Replaced(seen, R"("name":"Bert")", R"("name":"B.")");
  ASSERT_TRUE(gateway_.Import(saved, "json", seen));
  ASSERT_EQ(state_->imports.size(), 1u);
  ASSERT_EQ(state_->imports[0].size(), 1u) << "a1 keeps the server's newer name";
  EXPECT_EQ(state_->imports[0][0].ID, "b2");
  EXPECT_EQ(state_->imports[0][0].Name, "B.");
  // An untouched record that left the server's list is not brought back.
  state_->imports.clear();
  ASSERT_TRUE(gateway_.Import(seen, "json", seen));
  EXPECT_TRUE(state_->imports.empty());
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
      {"server failure", R"([{"id":"a1","name":"Anna"}])", "json", std::nullopt, core::NewError("import failed: 500"),
       "failed to import accounts to server: import failed: 500", ErrBadGateway(), true},
      {"unknown format", "x", "toml", std::nullopt, std::nullopt, "failed to parse toml: unknown format: toml",
       ErrConflict(), false},
  };
  for (const Case& c : cases) {
    state_->imports.clear();
    state_->exportError = c.exportError;
    state_->importError = c.serverError;
    auto imported = gateway_.Import(c.bytes, c.format, "");
    ASSERT_FALSE(imported) << c.name;
    EXPECT_TRUE(imported.error().Text().starts_with(c.textPrefix)) << c.name << ": " << imported.error().Text();
    EXPECT_TRUE(imported.error().Is(c.kind)) << c.name;
    EXPECT_EQ(state_->imports.size(), c.sent ? 1u : 0u) << c.name;
  }
}

}  // namespace
}  // namespace dz::webdav
