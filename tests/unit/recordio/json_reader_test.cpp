/*
 * Exercises FromJSON, ReadJSONInto and JSONListDecoder on customer records: every member kind,
 * keys in any case, a leading byte order mark, reading only the first value, null handling, error
 * texts and the nesting depth. Options set the bounds. With boundByInput and a BuildLimit, a text
 * that would build more than its bytes allow is refused, while without the bound the same text is
 * read. Decoder tests call Take for each piece and then Finish once.
 */
#include "recordio/json_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_records.h"
#include "recordio/table_limits.h"

namespace dz::recordio {
namespace {

using readertest::AsJSON;
using readertest::Customer;

TEST(JsonReaderTest, ReadsMembersPartsListsAndReferences) {
  // Amount 12.345 comes back as "12.35", so the amount is rounded to two places as it is read.
  // Consent "J" reads as true.
  const auto c = FromJSON<Customer>(
      R"({"id":"6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a11","email":"a@b.c","name":"Ada","count":12,"small":-3,)"
      R"("unsigned":7,"score":2.5,"ratio":0.5,"active":true,"verified":false,"amount":12.345,"flag":true,)"
      R"("consent":"J","tags":["x","y"],"items":[{"name":"pen","qty":2}],"parent":{"name":"Boss"}})");
  ASSERT_TRUE(c.has_value()) << c.error().Text();
  EXPECT_EQ(c->key.ID.String(), "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a11");
  EXPECT_EQ(c->contact.Email, "a@b.c");
  EXPECT_EQ(c->Name, "Ada");
  EXPECT_EQ(c->Count, 12);
  EXPECT_EQ(c->Small, -3);
  EXPECT_EQ(c->Unsigned, 7u);
  EXPECT_EQ(c->Score, 2.5);
  EXPECT_EQ(c->Ratio, 0.5f);
  EXPECT_TRUE(c->Active);
  EXPECT_EQ(c->Verified, false);
  EXPECT_EQ(c->Amount.String(), "12.35");
  EXPECT_TRUE(c->Flag.ToBool());
  EXPECT_TRUE(c->Consent.ToBool());
  EXPECT_EQ(c->Tags, (List<std::string>{"x", "y"}));
  ASSERT_EQ(c->Items.size(), 1u);
  EXPECT_EQ(c->Items[0].Qty, 2);
  ASSERT_TRUE(c->Parent.has_value());
  EXPECT_EQ(c->Parent->Name, "Boss");
}

TEST(JsonReaderTest, MatchesKeysWithoutRegardToCase) {
  const auto c = FromJSON<Customer>(R"({"NAME":"Ada","Ref":"R-1","eMail":"x@y.z"})");
  ASSERT_TRUE(c.has_value()) << c.error().Text();
  EXPECT_EQ(c->Name, "Ada");
  // "Ref" fills REF, and "eMail" fills Email even though Email lives in the nested contact part.
  // So keys match case-insensitively across parts as well.
  EXPECT_EQ(c->REF, "R-1");
  EXPECT_EQ(c->contact.Email, "x@y.z");
}

TEST(JsonReaderTest, SkipsAByteOrderMark) {
  const auto c = FromJSON<Customer>("\xEF\xBB\xBF{\"name\":\"Ada\"}");
  ASSERT_TRUE(c.has_value()) << c.error().Text();
  EXPECT_EQ(c->Name, "Ada");
  const auto list = FromJSON<std::vector<Customer>>("\xEF\xBB\xBF [{\"name\":\"a\"}]");
  ASSERT_TRUE(list.has_value()) << list.error().Text();
  EXPECT_EQ(list->size(), 1u);
}

TEST(JsonReaderTest, ReadsOnlyTheFirstValue) {
  const auto c = FromJSON<Customer>("  {\"name\":\"first\"} {\"name\":\"second\"} trailing garbage {");
  ASSERT_TRUE(c.has_value()) << c.error().Text();
  EXPECT_EQ(c->Name, "first");
  // The second ] ends nothing. Reading stops after the first complete value, so the stray bracket
  // and the text after it are never looked at.
  const auto list = FromJSON<std::vector<Customer>>(R"([{"name":"a"},{"name":"b"}]] oops)");
  ASSERT_TRUE(list.has_value()) << list.error().Text();
  EXPECT_EQ(list->size(), 2u);
}

// Under null, plain members keep their earlier values. Optional members and the parent reference
// are cleared, and Tags and Items become null lists rather than empty ones.
TEST(JsonReaderTest, NullKeepsPlainMembersAndClearsOptionalOnes) {
  Customer c = readertest::FullCustomer();
  ASSERT_TRUE(ReadJSONInto(MutableView(c), R"({"name":null,"count":null,"active":null,"verified":null,)"
                                           R"("created":null,"tags":null,"items":null,"parent":null,"amount":null})"));
  EXPECT_EQ(c.Name, readertest::FullCustomer().Name);
  EXPECT_EQ(c.Count, readertest::FullCustomer().Count);
  EXPECT_EQ(c.Active, readertest::FullCustomer().Active);
  EXPECT_FALSE(c.Verified.has_value());
  EXPECT_FALSE(c.Created.has_value());
  EXPECT_TRUE(c.Tags.IsNull());
  EXPECT_TRUE(c.Items.IsNull());
  EXPECT_FALSE(c.Parent.has_value());
  // A value type reads null itself: an amount becomes zero.
  EXPECT_EQ(c.Amount.String(), "0.00");
}

// An explicit [] leaves the list set but empty, which differs from the null state a List starts
// in.
TEST(JsonReaderTest, EmptyArraySetsAnEmptyList) {
  const auto c = FromJSON<Customer>(R"({"tags":[]})");
  ASSERT_TRUE(c.has_value());
  EXPECT_FALSE(c->Tags.IsNull());
  EXPECT_TRUE(c->Tags.empty());
}

TEST(JsonReaderTest, ReadsGenericValues) {
  // The largest unsigned 64-bit value comes back unchanged, not as a float.
  const auto any = FromJSON<nlohmann::json>(R"({"a":[1,-2,18446744073709551615,1.5,"x",true,null]})");
  ASSERT_TRUE(any.has_value());
  EXPECT_EQ(any->dump(), R"({"a":[1,-2,18446744073709551615,1.5,"x",true,null]})");
}

struct ErrorCase {
  const char* name;
  const char* input;
  const char* error;
};

class JsonReaderErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Texts are compared whole. An empty input and a blank one both give just "EOF".
TEST_P(JsonReaderErrorTest, FailsWithTheReadersText) {
  const auto c = FromJSON<Customer>(GetParam().input);
  ASSERT_FALSE(c.has_value());
  EXPECT_EQ(c.error().Text(), GetParam().error);
}

// By default an unknown key is refused. UnknownKeysMayBeAllowed shows the option that lets it
// pass.
INSTANTIATE_TEST_SUITE_P(Cases, JsonReaderErrorTest,
                         ::testing::Values(ErrorCase{"UnknownKey", R"({"name":"a","nickname":"b"})",
                                                     R"(a customer has no member "nickname")"},
                                           ErrorCase{"ArrayForRecord", R"([1])",
                                                     "a list where a customer was expected"},
                                           ErrorCase{"Empty", "", "EOF"}, ErrorCase{"Blank", " \n\t ", "EOF"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JsonReaderTest, ListNeedsAnArray) {
  const auto list = FromJSON<std::vector<Customer>>(R"({"name":"a"})");
  ASSERT_FALSE(list.has_value());
  EXPECT_EQ(list.error().Text(), "an object where a list of customers was expected");
}

TEST(JsonReaderTest, RejectsNestingBeyondTheLimit) {
  // Five levels past kMaxJSONDepth must fail with a "json: " text, while 50 levels read without
  // error.
  const std::string deep = std::string(kMaxJSONDepth + 5, '[') + std::string(kMaxJSONDepth + 5, ']');
  const auto any = FromJSON<nlohmann::json>(deep);
  ASSERT_FALSE(any.has_value());
  EXPECT_TRUE(any.error().Text().starts_with("json: ")) << any.error().Text();
  const std::string fine = std::string(50, '[') + std::string(50, ']');
  EXPECT_TRUE(FromJSON<nlohmann::json>(fine).has_value());
}

// A limit small enough that a test shows it with a few thousand records.
constexpr BuildLimit kSmallLimit{64 * sizeof(Customer), 0};
// Import options turn on the bound. FromJSON without options reads the same text without it.
constexpr JSONReadOptions kSmallImport{.boundByInput = true, .limit = kSmallLimit};

TEST(JsonReaderTest, AnImportBuildsNoMoreThanItsSizeAllows) {
  // Three bytes a record: a small input that would stand for far more than it holds.
  std::string many = "[{}";
  for (std::size_t i = 0; i < 64; ++i) many += ",{}";
  many += "]";
  // many holds 65 empty records in 196 bytes, one record more than the 64 Customers' room of
  // kSmallLimit allows, so it is refused.
  const auto refused = FromJSON<std::vector<Customer>>(many, kSmallImport);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(IsSizeLimitError(refused.error()));
  EXPECT_TRUE(refused.error().Text().starts_with("input too large for what it holds: ")) << refused.error().Text();
  // One record fewer fits; a server answer, read without the bound, is not refused.
  const std::string fits = "[" + many.substr(4);
  // substr(4) drops "[{},", and the "[" put back leaves 64 records, exactly the room the limit
  // allows.
  EXPECT_TRUE(FromJSON<std::vector<Customer>>(fits, kSmallImport));
  EXPECT_TRUE(FromJSON<std::vector<Customer>>(many));
}

// A record that holds a list of large records.
struct Holder {
  // Each nested element is a whole Customer, so a few bytes of "{}" build a full record's room.
  List<Customer> Nested;
};
// Binds Nested to the JSON key "nested" through its json tag.
void describe(RecordBuilder<Holder>& b) { b.field<&Holder::Nested>(R"(json:"nested")"); }

TEST(JsonReaderTest, NestedListsAndTextsCountAgainstWhatAnImportMayBuild) {
  // One top-level record whose nested list stands for far more than its few bytes a record.
  std::string text = R"([{"nested":[{})";
  for (std::size_t i = 0; i < 64; ++i) text += ",{}";
  text += "]}]";
  const auto refused = FromJSON<std::vector<Holder>>(text, kSmallImport);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(IsSizeLimitError(refused.error()));
  // Read without the bound, as a server answer is, it is built.
  const auto built = FromJSON<std::vector<Holder>>(text);
  ASSERT_TRUE(built.has_value());
  // 65 elements: one written before the loop and 64 added by it.
  EXPECT_EQ((*built)[0].Nested.size(), 65u);
  // A text too long to live inside its record counts too.
  const std::string longName = R"([{"Name":")" + std::string(64 * sizeof(Customer), 'x') + R"("}])";
  const auto tooLong = FromJSON<std::vector<Customer>>(longName, kSmallImport);
  ASSERT_FALSE(tooLong.has_value());
  EXPECT_TRUE(IsSizeLimitError(tooLong.error()));
}

TEST(JsonReaderTest, AListAnswerStopsOnceItsRecordsPassTheBound) {
  // An answer of tiny records, arriving in pieces: refused once what is built passes the limit
  // for what has arrived, long before the answer ends.
  const BuildLimit limit{256 * sizeof(Customer), sizeof(Customer) / 6};
  std::vector<Customer> list;
  JSONListDecoder decoder(MutableView(list), JSONReadOptions{.boundByInput = true, .limit = limit});
  core::Status status = decoder.Take("[{}");
  std::size_t pieces = 0;
  const std::string piece = [] {
    std::string p;
    for (int i = 0; i < 4096; ++i) p += ",{}";
    return p;
  }();
  // Each piece adds 4096 empty records in 12288 bytes. The cap of 1000 pieces ends the loop even
  // if no refusal came, and the check below wants the refusal within 10 pieces.
  while (status && pieces < 1000) {
    status = decoder.Take(piece);
    ++pieces;
  }
  ASSERT_FALSE(status.has_value());
  // The decoder stays marked as failed after Take has returned the error.
  EXPECT_TRUE(decoder.Failed());
  EXPECT_LT(pieces, 10u);
  EXPECT_TRUE(status.error().Text().starts_with("answer too large for what it holds: ")) << status.error().Text();
  // Records worth their bytes pass.
  std::vector<Customer> fine;
  JSONListDecoder roomy(MutableView(fine), JSONReadOptions{.boundByInput = true, .limit = limit});
  // Every name is twice a Customer's size in bytes. 2001 such records taken in one piece are built
  // without refusal.
  std::string text = "[" + std::string(R"({"Name":")") + std::string(2 * sizeof(Customer), 'n') + R"("})";
  for (int i = 0; i < 2000; ++i) text += R"(,{"Name":")" + std::string(2 * sizeof(Customer), 'n') + R"("})";
  text += "]";
  ASSERT_TRUE(roomy.Take(text));
  ASSERT_TRUE(roomy.Finish());
  EXPECT_EQ(fine.size(), 2001u);
}

TEST(JsonReaderTest, AnImportTakesNoMoreRecordsThanASheetHasRows) {
  std::string many = "[{}";
  // Together with the record before the loop this writes kMaxImportRecords + 1 empty records, one
  // past the limit that the message names.
  for (std::size_t i = 0; i < kMaxImportRecords; ++i) many += ",{}";
  many += "]";
  const auto refused = FromJSON<std::vector<Customer>>(many, JSONReadOptions{.boundByInput = true});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().Text(), "too many records: more than 1048575");
}

TEST(JsonReaderTest, UnknownKeysMayBeAllowed) {
  const auto c = FromJSON<Customer>(R"({"name":"a","nickname":"b"})", JSONReadOptions{.allowUnknownKeys = true});
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->Name, "a");
}

TEST(JsonReaderTest, ReadsWhatTheWriterWrote) {
  const Customer c = readertest::FullCustomer();
  // Writing FullCustomer, reading it back and writing it again must give the same text, so the
  // reader accepts every member the writer emits.
  const auto back = FromJSON<Customer>(AsJSON(c));
  ASSERT_TRUE(back.has_value()) << back.error().Text();
  EXPECT_EQ(AsJSON(*back), AsJSON(c));
}

}  // namespace
}  // namespace dz::recordio
