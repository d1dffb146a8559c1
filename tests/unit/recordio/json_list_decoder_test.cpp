#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reader_records.h"
#include "recordio/json_reader.h"
#include "recordio/json_scan.h"
#include "recordio/table_limits.h"

namespace dz::recordio {
namespace {

using readertest::AsJSON;
using readertest::Customer;

struct SeparatorCase {
  const char* name;
  std::string_view text;
  std::optional<std::vector<std::uint32_t>> separators;
};

class JsonArraySeparatorsTest : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(JsonArraySeparatorsTest, FindsTheArraysStructure) {
  EXPECT_EQ(JSONArraySeparators(GetParam().text), GetParam().separators);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonArraySeparatorsTest,
    ::testing::Values(
        SeparatorCase{"Empty", "[]", std::vector<std::uint32_t>{0}},
        SeparatorCase{"EmptyWithSpace", " [ \n] x", std::vector<std::uint32_t>{1}},
        SeparatorCase{"Scalars", "[1,true , null]", std::vector<std::uint32_t>{0, 2, 8, 14}},
        SeparatorCase{"BracketsInStrings", R"([ "a,]" , {"x":["}",2]} ])", std::vector<std::uint32_t>{0, 8, 24}},
        SeparatorCase{"EscapedQuotes", R"(["a\"],", "b\\"])", std::vector<std::uint32_t>{0, 8, 15}},
        SeparatorCase{"WhatFollowsIsIgnored", "[{}]] {", std::vector<std::uint32_t>{0, 3}},
        SeparatorCase{"NoArray", R"({"a":1})", std::nullopt}, SeparatorCase{"Nothing", "  ", std::nullopt},
        SeparatorCase{"TrailingComma", "[1,]", std::nullopt}, SeparatorCase{"LeadingComma", "[,1]", std::nullopt},
        SeparatorCase{"MissingComma", "[1 2]", std::nullopt}, SeparatorCase{"Colon", "[1:2]", std::nullopt},
        SeparatorCase{"Unclosed", "[{}", std::nullopt}, SeparatorCase{"UnclosedString", R"(["a\"])", std::nullopt},
        SeparatorCase{"UnclosedObject", R"([{"a":[1]])", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FirstJsonValueTest, EndsWhereTheValueEnds) {
  EXPECT_EQ(FirstJSONValue(R"(  {"a":"}"} tail)"), R"({"a":"}"})");
  EXPECT_EQ(FirstJSONValue("12, 13"), "12");
  EXPECT_EQ(FirstJSONValue(R"("a\"b" c)"), R"("a\"b")");
  EXPECT_EQ(FirstJSONValue("[1, [2"), "[1, [2");
}

// The outcome of a reading: the records as JSON, or the error's text.
template <class Read>
std::string Outcome(Read&& read) {
  std::vector<Customer> list;
  const core::Status st = read(MutableView(list));
  return st ? AsJSON(list) : "error: " + st.error().Text();
}

// What JSONListDecoder makes of `text` fed in pieces of `piece` bytes, checked to be what
// ReadJSONInto makes of the whole text.
std::string DecodedLikeRead(const std::string& text, std::size_t piece, const JSONReadOptions& options = {},
                            bool announced = true) {
  const std::string read = Outcome([&](MutView v) { return ReadJSONInto(v, text, options); });
  const std::string decoded = Outcome([&](MutView v) {
    JSONListDecoder decoder(v, options);
    if (announced) decoder.ExpectBytes(text.size());
    for (std::size_t at = 0; at < text.size(); at += piece) {
      if (auto st = decoder.Take(std::string_view(text).substr(at, piece)); !st) {
        EXPECT_TRUE(decoder.Failed());
        break;
      }
    }
    return decoder.Finish();
  });
  EXPECT_EQ(decoded, read) << "pieces of " << piece << ": " << text.substr(0, 200);
  return decoded;
}

TEST(JsonListDecoderTest, ReadsWhatTheWholeReadingReads) {
  for (const char* text :
       {"[]", " [ \n ] tail", "null", " [ {\"name\":\"a\"} , {\"name\":\"b\",\"items\":[{\"name\":\"x\",\"qty\":2}]} ]",
        "\xEF\xBB\xBF[{\"name\":\"bom\"}]", R"([{"name":"a"},{"name":"b"}]] oops)", R"([{"name":"a\"],"}])",
        R"({"name":"a"})", R"([{"count":"12"}])", "[{\"name\":\"a\"},]", "[{\"name\":\"a\"} x]", "[{\"name\":tru}]", "",
        "  ", "[1]", "[{}", "[{},", "[,{}]", R"([{"name":"a"}:1])"}) {
    SCOPED_TRACE(text);
    for (const std::size_t piece : {1, 2, 3, 7, 100000}) DecodedLikeRead(text, piece);
  }
}

// A listing of many batches: records with escapes, nested lists and every kind of member.
std::string LargeListing(std::size_t n) {
  std::string text = "[";
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) text += i % 7 == 0 ? " ,\n " : ",";
    Customer c = readertest::FullCustomer();
    c.Name = "Firma " + std::to_string(i) + " \"GmbH\" \\ [Co.], {KG}";
    c.Count = static_cast<std::int64_t>(i);
    text += AsJSON(c);
  }
  return text + "]";
}

TEST(JsonListDecoderTest, ReadsAListOfManyBatchesAsAWhole) {
  const std::string text = LargeListing(3000);
  ASSERT_GT(text.size(), std::size_t{1} << 20);
  for (const std::size_t piece : {std::size_t{977}, std::size_t{16384}, std::size_t{200000}, text.size()}) {
    const std::string outcome = DecodedLikeRead(text, piece);
    EXPECT_FALSE(outcome.starts_with("error")) << outcome.substr(0, 300);
  }
  // Without an announced length (a chunked answer) the list grows as it goes.
  EXPECT_FALSE(DecodedLikeRead(text, 16384, {}, false).starts_with("error"));
}

TEST(JsonListDecoderTest, AFaultInALaterBatchFailsTheReading) {
  const std::string good = LargeListing(3000);
  const std::string body = good.substr(0, good.size() - 1);
  // A member of the wrong type reads as the whole reading tells it.
  EXPECT_EQ(DecodedLikeRead(body + R"(,{"name":"last","count":"12"}])", 16384),
            "error: a text where the whole number member count of a customer was expected");
  // Faults of the text itself are told of the part after what was read.
  for (const std::string& broken : {body + R"(,{"name":nul}])", body + ",]", body + " x]", body + ",{}"}) {
    std::vector<Customer> list;
    JSONListDecoder decoder(MutableView(list), {});
    core::Status st;
    for (std::size_t at = 0; at < broken.size() && st; at += 16384) {
      st = decoder.Take(std::string_view(broken).substr(at, 16384));
    }
    if (st) st = decoder.Finish();
    ASSERT_FALSE(st) << broken.substr(broken.size() - 20);
    EXPECT_TRUE(st.error().Text().starts_with("json: ")) << st.error().Text();
  }
}

// A reading of a list of empty records bounded by `elements` times the bytes its elements take,
// with the length announced or not, and whether it is refused.
struct RoomCase {
  const char* name;
  double elements;
  bool announced;
  bool refused;
};

class JsonListDecoderRoomTest : public ::testing::TestWithParam<RoomCase> {};

// The room a list holds is counted, not only its elements: a list that grows moves its elements
// from the old room to a new one, and both are held while they move. Room reserved for an
// announced length is counted as well, and is never more than the limit allows.
TEST_P(JsonListDecoderRoomTest, CountsTheRoomTheListHolds) {
  constexpr std::size_t kRecords = 20'000;
  // Each record's text is padded to half of what it takes in memory, so that the room reserved
  // for the announced length is the estimate, not the bound on room per byte of text.
  const std::string record = "{}" + std::string(sizeof(Customer) / 2, ' ');
  std::string text = "[" + record;
  for (std::size_t i = 1; i < kRecords; ++i) text += "," + record;
  text += "]";
  const std::size_t elements = kRecords * sizeof(Customer);
  JSONReadOptions options;
  options.boundByInput = true;
  options.limit = BuildLimit{static_cast<std::size_t>(GetParam().elements * static_cast<double>(elements)), 0};
  std::vector<Customer> list;
  JSONListDecoder decoder(MutableView(list), options);
  if (GetParam().announced) decoder.ExpectBytes(text.size());
  core::Status st = decoder.Take(text);
  if (st) st = decoder.Finish();
  if (GetParam().refused) {
    ASSERT_FALSE(st);
    EXPECT_TRUE(IsSizeLimitError(st.error())) << st.error().Text();
    EXPECT_TRUE(st.error().Text().starts_with("answer too large for what it holds: ")) << st.error().Text();
  } else {
    ASSERT_TRUE(st) << st.error().Text();
    EXPECT_EQ(list.size(), kRecords);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonListDecoderRoomTest,
                         ::testing::Values(
                             // Growing batch by batch, the last move holds the old room beside the new one.
                             RoomCase{"GrownMoveDoesNotFit", 1.2, false, true},
                             RoomCase{"GrownMoveFits", 2.2, false, false},
                             // With the length announced the room is taken once, an eighth beyond the estimate.
                             RoomCase{"AnnouncedRoomFits", 1.2, true, false},
                             // Room beyond the limit is not taken, and what is read still has to fit.
                             RoomCase{"AnnouncedElementsDoNotFit", 0.9, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dz::recordio
