/*
 * Tests the JSON list scanner and reader: JSONArraySeparators finds a top-level array's structure,
 * FirstJSONValue cuts off the first value of a text, and ConsumeJSONList must give the same
 * records or error as ReadJSONInto while using up its input. Each text is read from buffers with
 * and without kJSONReadTail bytes of spare capacity, and large listings check reading across
 * batches and the size budget.
 */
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
  // nullopt when the text is not a well-formed array.
  std::optional<std::vector<std::uint32_t>> separators;
};

class JsonArraySeparatorsTest : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(JsonArraySeparatorsTest, FindsTheArraysStructure) {
  EXPECT_EQ(JSONArraySeparators(GetParam().text), GetParam().separators);
}

// Offsets are the opening bracket, then the comma or closing bracket ending each element: "[1,true
// , null]" gives 0, commas at 2 and 8, and the bracket at 14; "[]" has no element and gives only
// 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonArraySeparatorsTest,
    ::testing::Values(
        SeparatorCase{"Empty", "[]", std::vector<std::uint32_t>{0}},
        SeparatorCase{"EmptyWithSpace", " [ \n] x", std::vector<std::uint32_t>{1}},
        SeparatorCase{"Scalars", "[1,true , null]", std::vector<std::uint32_t>{0, 2, 8, 14}},
        SeparatorCase{"BracketsInStrings", R"([ "a,]" , {"x":["}",2]} ])", std::vector<std::uint32_t>{0, 8, 24}},
        SeparatorCase{"EscapedQuotes", R"(["a\"],", "b\\"])", std::vector<std::uint32_t>{0, 8, 15}},
        SeparatorCase{"WhatFollowsIsIgnored", "[{}]] {", std::vector<std::uint32_t>{0, 3}},
        SeparatorCase{"NoArray", R"({"a":1})", std::nullopt},
        SeparatorCase{"Nothing", "  ", std::nullopt},
        SeparatorCase{"TrailingComma", "[1,]", std::nullopt},
        SeparatorCase{"LeadingComma", "[,1]", std::nullopt},
        SeparatorCase{"MissingComma", "[1 2]", std::nullopt},
        SeparatorCase{"Colon", "[1:2]", std::nullopt},
        SeparatorCase{"Unclosed", "[{}", std::nullopt},
        SeparatorCase{"UnclosedString", R"(["a\"])", std::nullopt},
        SeparatorCase{"UnclosedObject", R"([{"a":[1]])", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FirstJsonValueTest, EndsWhereTheValueEnds) {
  EXPECT_EQ(FirstJSONValue(R"(  {"a":"}"} tail)"), R"({"a":"}"})");
  EXPECT_EQ(FirstJSONValue("12, 13"), "12");
  EXPECT_EQ(FirstJSONValue(R"("a\"b" c)"), R"("a\"b")");
  // An unclosed value yields the rest of the text.
  EXPECT_EQ(FirstJSONValue("[1, [2"), "[1, [2");
}

// The outcome of a reading: the records as JSON, or the error's text.
template <class Read>
std::string Outcome(Read&& read) {
  std::vector<Customer> list;
  const core::Status st = read(MutableView(list));
  // Success and failure both become one string, so the two readers' outcomes compare directly.
  return st ? AsJSON(list) : "error: " + st.error().Text();
}

// What ConsumeJSONList makes of `text` when it may read `tail` bytes behind it, checked to be
// what ReadJSONInto makes of it, and that the text is used up.
std::string ConsumedLikeRead(const std::string& text, std::size_t tail, const JSONReadOptions& options = {}) {
  const std::string read = Outcome([&](MutView v) { return ReadJSONInto(v, text, options); });
  std::string consumed;
  // Reserving the tail before assigning gives the buffer spare capacity behind the text; with no
  // tail, shrink_to_fit asks to drop it.
  consumed.reserve(text.size() + tail);
  consumed = text;
  if (tail == 0) consumed.shrink_to_fit();
  const std::string outcome = Outcome([&](MutView v) { return ConsumeJSONList(v, consumed, options); });
  EXPECT_EQ(outcome, read) << text.substr(0, 200);
  // The input is used up whether or not the reading succeeded.
  EXPECT_TRUE(consumed.empty());
  return outcome;
}

TEST(ConsumeJsonListTest, ReadsWhatTheWholeReadingReads) {
  for (const std::size_t tail : {std::size_t{0}, kJSONReadTail}) {
    // Covers a BOM, data after the closing bracket, an escaped quote before "],", an object
    // instead of a list, a wrong type, a trailing comma, a stray token, a bad literal, empty text
    // and a scalar element.
    for (const char* text : {
             "[]", "null", " [ {\"name\":\"a\"} , {\"name\":\"b\",\"items\":[{\"name\":\"x\",\"qty\":2}]} ]",
             "\xEF\xBB\xBF[{\"name\":\"bom\"}]", R"([{"name":"a"},{"name":"b"}]] oops)", R"([{"name":"a\"],"}])",
             R"({"name":"a"})", R"([{"count":"12"}])", "[{\"name\":\"a\"},]", "[{\"name\":\"a\"} x]",
             "[{\"name\":tru}]", "", "[1]"}) {
      SCOPED_TRACE(text);
      ConsumedLikeRead(text, tail);
    }
  }
}

// A listing of many batches: records with escapes, nested lists and every kind of member.
std::string LargeListing(std::size_t n) {
  std::string text = "[";
  for (std::size_t i = 0; i < n; ++i) {
    // Every seventh separator carries a space and a newline, so the scan also meets whitespace
    // around commas.
    if (i > 0) text += i % 7 == 0 ? " ,\n " : ",";
    Customer c = readertest::FullCustomer();
    // Quotes, a backslash, brackets and braces inside the name must not be taken for structure.
    c.Name = "Firma " + std::to_string(i) + " \"GmbH\" \\ [Co.], {KG}";
    c.Count = static_cast<std::int64_t>(i);
    text += AsJSON(c);
  }
  return text + "]";
}

TEST(ConsumeJsonListTest, ReadsAListOfManyBatchesAsAWhole) {
  const std::string text = LargeListing(3000);
  // More than 1 MiB, so the reading spans many batches.
  ASSERT_GT(text.size(), std::size_t{1} << 20);
  for (const std::size_t tail : {std::size_t{0}, kJSONReadTail}) {
    const std::string outcome = ConsumedLikeRead(text, tail);
    EXPECT_FALSE(outcome.starts_with("error")) << outcome.substr(0, 300);
  }
}

TEST(ConsumeJsonListTest, AFaultInALaterBatchIsTheWholeReadingsFault) {
  const std::string good = LargeListing(3000);
  // Drops the final bracket and appends a record whose count is a string, a fault placed in the
  // last batch.
  const std::string wrongType = good.substr(0, good.size() - 1) + R"(,{"name":"last","count":"12"}])";
  EXPECT_EQ(ConsumedLikeRead(wrongType, kJSONReadTail),
            "error: json: cannot unmarshal string into Go struct field Customer.count of type int64");
  const std::string badLiteral = good.substr(0, good.size() - 1) + R"(,{"name":nul}])";
  EXPECT_TRUE(ConsumedLikeRead(badLiteral, kJSONReadTail).starts_with("error: json: "));
}

TEST(ConsumeJsonListTest, AnImportIsBoundByItsSize) {
  std::string many = "[{}";
  // One element more than BuildBudget(0) / sizeof(Customer) empty objects, so with boundByInput
  // the reading fails with the budget error for this input's size.
  for (std::size_t i = 0; i < BuildBudget(0) / sizeof(Customer); ++i) many += ",{}";
  many += "]";
  EXPECT_EQ(ConsumedLikeRead(many, kJSONReadTail, JSONReadOptions{.boundByInput = true}),
            "error: " + BuildBudgetError(many.size()).Text());
}

}  // namespace
}  // namespace dz::recordio
