// The transfer form of the bookkeeping data, the record base's conversions and the platform logger.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../recordio/capture_stdout.h"
#include "model/dto/meta.h"
#include "model/dto/platform_log.h"
#include "recordio/json_writer.h"
#include "recordio/yaml_writer.h"

namespace dz::model::dto {
namespace {

using recordio::testing::CaptureStdout;

// The number of lines in `text`.
std::size_t Lines(const std::string& text) {
  // Counts newlines, so one logged line with its trailing newline counts as 1.
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Each of the 14 fields gets a distinct value, so a conversion that dropped or swapped one shows
// in the equality checks.
model::Meta SampleModelMeta() {
  model::Meta m;
  m.ClientID = core::MustParseUUID("11111111-1111-4111-8111-111111111111");
  m.PartnerID = core::MustParseUUID("22222222-2222-4222-8222-222222222222");
  m.AssigneeID = core::MustParseUUID("33333333-3333-4333-8333-333333333333");
  m.OwnerID = core::MustParseUUID("44444444-4444-4444-8444-444444444444");
  m.Created = core::NewTime(1700000000000);
  m.CreatorID = core::MustParseUUID("55555555-5555-4555-8555-555555555555");
  m.Modified = core::NewTime(1700000001000);
  m.ModifierID = core::MustParseUUID("66666666-6666-4666-8666-666666666666");
  m.Archived = core::NewTime(1700000002000);
  m.Deleted = core::NewTime(1700000003000);
  m.REF = "R-7";
  m.Hash = "hash-a";
  m.DisplayName = "shown-a";
  m.Tags = {"a", "b"};
  return m;
}

// FromModel copies without logging; DtoToModel logs one ERROR line yet still writes back, leaving
// Hash and DisplayName at the target's values, so 12 of the 14 sample fields move across.
TEST(DtoMetaTest, FromModelThenDtoToModelTransfersTheTwelveFields) {
  const model::Meta source = SampleModelMeta();
  Meta meta;
  // An ASSERT inside the lambda returns only from the lambda, so a failure is recorded but the
  // capture and the test go on.
  std::string logged = CaptureStdout([&] { ASSERT_TRUE(meta.FromModel(source).has_value()); });
  EXPECT_EQ(logged, "");
  EXPECT_EQ(meta.REF, "R-7");
  EXPECT_EQ(meta.Tags, (recordio::List<std::string>{"a", "b"}));

  model::Meta target;
  target.Hash = "hash-b";
  target.DisplayName = "shown-b";
  logged = CaptureStdout([&] { ASSERT_TRUE(meta.DtoToModel(target).has_value()); });
  EXPECT_EQ(Lines(logged), 1u);
  EXPECT_NE(logged.find("\"message\":\"Meta To Model should not happen uncontrolled!\""), std::string::npos) << logged;
  EXPECT_NE(logged.find("\"level\":\"ERROR\""), std::string::npos) << logged;

  model::Meta want = source;
  want.Hash = "hash-b";
  want.DisplayName = "shown-b";
  EXPECT_EQ(target, want);
}

// ToModel only logs: the model record stays equal to its copy and one line names the unimplemented
// conversion.
TEST(DtoMetaTest, ToModelLeavesTheModelRecordAndLogsOneLine) {
  model::Meta m = SampleModelMeta();
  const model::Meta before = m;
  Meta meta;
  meta.REF = "other";
  const std::string logged = CaptureStdout([&] { ASSERT_TRUE(meta.ToModel(m).has_value()); });
  EXPECT_EQ(m, before);
  EXPECT_EQ(Lines(logged), 1u);
  EXPECT_NE(logged.find("\"message\":\"Not implemented: ToModel on *dto.Dto[model.Meta]\""), std::string::npos)
      << logged;
}

// The base Dto<model::Meta> FromModel likewise only logs and reports success.
TEST(DtoMetaTest, RecordBaseFromModelLogsAndChangesNothing) {
  Dto<model::Meta> base;
  const std::string logged = CaptureStdout([&] { ASSERT_TRUE(base.FromModel(model::Meta{}).has_value()); });
  EXPECT_NE(logged.find("Not implemented: FromModel on *dto.Dto[model.Meta]"), std::string::npos) << logged;
}

// rfind from position 0 checks the prefix: the Dto base is the first key, written as an empty flow
// mapping.
TEST(DtoMetaTest, YAMLNestsTheRecordBaseAsAnEmptyMapping) {
  Meta meta;
  meta.REF = "R";
  const std::string yaml = recordio::ToYAML(meta).value();
  EXPECT_EQ(yaml.rfind("dto: {}\n", 0), 0u) << yaml;
  EXPECT_NE(yaml.find("\nref: R\n"), std::string::npos) << yaml;
}

// A default Meta writes only the two time keys, as null; empty identifiers and other unset fields
// are left out.
TEST(DtoMetaTest, JSONLeavesOutEmptyIdentifiersButKeepsTheTimes) {
  const std::string json = recordio::ToJSON(Meta{}).value();
  EXPECT_EQ(json, R"({"created":null,"modified":null})");
}

// JsonLogLine writes the time with its zone offset and a trimmed fraction, .12 for 120000000 ns,
// or Z for a time built without a zone; it keeps the file's base name, writes the line number as a
// string and escapes quotes and angle brackets.
TEST(PlatformLogTest, LineForm) {
  const core::Time t = core::Time::Unix(1722759330, 120000000, core::TimeZone::Fixed(2 * 3600));
  EXPECT_EQ(JsonLogLine(t, "ERROR", "-", "/src/model/dto/meta.cpp", 42, "a \"b\" <c>"),
            R"({"time":"2024-08-04T10:15:30.12+02:00","level":"ERROR","prefix":"-","file":"meta.cpp","line":"42",)"
            R"("message":"a \"b\" \u003cc\u003e"})");
  const core::Time utc = core::Time::Unix(1722759330, 0);
  EXPECT_EQ(JsonLogLine(utc, "INFO", "-", "x.cpp", 1, ""),
            R"({"time":"2024-08-04T08:15:30Z","level":"INFO","prefix":"-","file":"x.cpp","line":"1","message":""})");
}

// The default level passes Error and the file key names the calling source file; with Level at
// LevelFatal, Error writes nothing.
TEST(PlatformLogTest, WritesOneLineAtOrAboveItsLevel) {
  JsonLineLogger logger;
  std::string out = CaptureStdout([&] { logger.Error("boom"); });
  ASSERT_EQ(Lines(out), 1u);
  EXPECT_EQ(out.back(), '\n');
  EXPECT_NE(out.find("\"file\":\"dto_meta_test.cpp\""), std::string::npos) << out;
  logger.Level = core::log::LevelFatal;
  out = CaptureStdout([&] { logger.Error("quiet"); });
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace dz::model::dto
