#include "webdav/gateway_for.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recordio/type_info.h"

namespace dz::webdav {
namespace {

// A small record with an identifier and a mandatory name.
struct Item {
  std::string ID;
  std::optional<std::string> Name;

  std::string GetID() const { return ID; }
};
void describe(recordio::RecordBuilder<Item>& b) {
  b.field<&Item::ID>(R"(json:"id" yaml:"id" csv:"id")")
      .field<&Item::Name>(R"(json:"name,omitempty" yaml:"name,omitempty" csv:"name" mandatory:"Name")");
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
    const std::string out = Log();
    if (HasFailure()) std::cout << out;
  }
  std::string Log() { return testing::internal::GetCapturedStdout(); }

  std::shared_ptr<HandlerState> state_ = std::make_shared<HandlerState>();
  GatewayFor<Item, FakeHandler> gateway_{"accounts", [] { return std::string("en"); }, FakeHandler{state_}};
};

TEST_F(GatewayForTest, ExportsEncodeTheRecordsInEachFormatAndImportsReadThemBack) {
  state_->records = {{"a1", "Anna"}, {"b2", "Bert"}};
  for (std::string_view format : {"json", "yaml", "csv", "xlsx"}) {
    auto bytes = gateway_.Export(format);
    ASSERT_TRUE(bytes) << format << ": " << bytes.error().Text();
    ASSERT_TRUE(gateway_.Import(*bytes, format)) << format;
    ASSERT_EQ(state_->imports.size(), 1u) << format;
    ASSERT_EQ(state_->imports[0].size(), 2u) << format;
    EXPECT_EQ(state_->imports[0][1].ID, "b2") << format;
    EXPECT_EQ(state_->imports[0][1].Name, "Bert") << format;
    state_->imports.clear();
  }
  EXPECT_EQ(*gateway_.Export("json"), R"([{"id":"a1","name":"Anna"},{"id":"b2","name":"Bert"}])");
  // Every export asks for all records: no export options.
  EXPECT_EQ(std::count(state_->exportOptions.begin(), state_->exportOptions.end(), nullptr),
            static_cast<std::ptrdiff_t>(state_->exportOptions.size()));
  const std::string log = Log();
  testing::internal::CaptureStdout();
  EXPECT_NE(log.find("[virtualfs] generated accounts.csv with 2 accounts from server\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[virtualfs] successfully imported 2 accounts to server\n"), std::string::npos) << log;
}

TEST_F(GatewayForTest, ExportFailuresNameTheResourceAndTheFormat) {
  state_->records.clear();  // the server's empty list
  EXPECT_EQ(gateway_.Export("json").value(), "[]");
  EXPECT_EQ(gateway_.Export("csv").error().Text(), "failed to convert accounts to CSV: data is empty");
  EXPECT_EQ(gateway_.Export("xlsx").error().Text(), "failed to convert accounts to XLSX: data is empty");
  state_->exportError = core::NewError("HTTP GET /account: request_error");
  EXPECT_EQ(gateway_.Export("json").error().Text(),
            "failed to export accounts from server: HTTP GET /account: request_error");
}

TEST_F(GatewayForTest, ImportFailuresAreToldApartByTheirCause) {
  struct Case {
    const char* name;
    const char* bytes;
    const char* format;
    std::optional<core::Error> serverError;
    const char* textPrefix;
    const core::Error& kind;
    bool sent;
  };
  const Case cases[] = {
      {"undecodable", "[{", "json", std::nullopt, "failed to parse json: ", ErrConflict(), false},
      {"no records", "[]", "json", std::nullopt, "no accounts to import", ErrConflict(), false},
      {"invalid records", R"([{"id":"a1"}])", "json", std::nullopt, "failed to import accounts to server: ",
       ErrConflict(), false},
      {"server failure", R"([{"id":"a1","name":"Anna"}])", "json", core::NewError("import failed: 500"),
       "failed to import accounts to server: import failed: 500", ErrBadGateway(), true},
      {"unknown format", "x", "toml", std::nullopt, "failed to parse toml: unknown format: toml", ErrConflict(), false},
  };
  for (const Case& c : cases) {
    state_->imports.clear();
    state_->importError = c.serverError;
    auto imported = gateway_.Import(c.bytes, c.format);
    ASSERT_FALSE(imported) << c.name;
    EXPECT_TRUE(imported.error().Text().starts_with(c.textPrefix)) << c.name << ": " << imported.error().Text();
    EXPECT_TRUE(imported.error().Is(c.kind)) << c.name;
    EXPECT_EQ(state_->imports.size(), c.sent ? 1u : 0u) << c.name;
  }
}

}  // namespace
}  // namespace dz::webdav
