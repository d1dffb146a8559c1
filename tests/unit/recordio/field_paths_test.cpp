/*
 * Tests how getTaggedFieldPaths turns a record's tags into ordered column paths, how
 * printableValue and rowValuesFromStruct render values, and how getFieldByPath and its setting
 * variant walk those paths. Tagged and Holder are local records for the tag and reference rules;
 * the rest use the shared Person fixture. A path lists one member index per level, so {2, 0} is
 * the first member of Person's third member, the address part.
 */
#include "recordio/field_paths.h"

#include <gtest/gtest.h>

#include "core/types/byte_text.h"
#include "core/types/currency.h"
#include "fixture_records.h"

namespace dz::recordio {
namespace {

using fixture::Person;

// A record for the tag-selection rules.
struct Tagged {
  std::string A;
  std::string B;
  std::string C;
  std::string D;
  std::string E;
};
void describe(RecordBuilder<Tagged>& b) {
  // E has no tags at all, so it is never selected; D names no column but carries the shorten flag.
  b.field<&Tagged::A>(R"(csv:"-" xlsx:"name")")
      .field<&Tagged::B>(R"(human:"Human B")")
      .field<&Tagged::C>(R"(human:"Human C" wide:"Wide C")")
      .field<&Tagged::D>(R"(human:",shorten")")
      .field<&Tagged::E>("");
}

// A record embedding a part by reference.
struct Holder {
  // Held by reference rather than registered as a part, so its members are not flattened into
  // Holder.
  Ref<fixture::Address> address;
  std::string Name;
};
void describe(RecordBuilder<Holder>& b) { b.field<&Holder::address>("").field<&Holder::Name>(R"(human:"Name")"); }

// Collects each path's Tag in order so a whole selection compares as one list.
std::vector<std::string> Tags(const std::vector<FieldPath>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(p.Tag);
  return out;
}

TEST(FieldPathsTest, DashUnderAnyKeyExcludes) {
  // A's csv dash excludes it even though xlsx names it, and B to E carry neither key, so nothing
  // is left.
  EXPECT_TRUE(getTaggedFieldPaths(TypeInfoOf<Tagged>(), {"xlsx", "csv"}).empty());
}

TEST(FieldPathsTest, KeysAreSearchedInOrder) {
  // A has neither key and is dropped; B has only human; C takes wide because wide is searched
  // first; D yields an empty name; E is dropped.
  EXPECT_EQ(Tags(getTaggedFieldPaths(TypeInfoOf<Tagged>(), {"wide", "human"})),
            (std::vector<std::string>{"Human B", "Wide C", ""}));
}

TEST(FieldPathsTest, ShortenAndEmptyName) {
  const auto paths = getTaggedFieldPaths(TypeInfoOf<Tagged>(), {"human"});
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[2].Tag, "");
  EXPECT_TRUE(paths[2].Shorten);
  EXPECT_FALSE(paths[0].Shorten);
  // D is the fourth member of Tagged, hence index 3.
  EXPECT_EQ(paths[2].Path, (std::vector<int>{3}));
}

TEST(FieldPathsTest, IdentifierShortenedOnlyUnderHuman) {
  const auto human = getTaggedFieldPaths(TypeInfoOf<Person>(), {"human"});
  ASSERT_FALSE(human.empty());
  EXPECT_EQ(human[0].Tag, "ID");
  EXPECT_TRUE(human[0].Shorten);
  // The key part is member 0 of Person and ID is member 0 of the key part; the shorten flag comes
  // only from the human tag "ID,shorten".
  EXPECT_EQ(human[0].Path, (std::vector<int>{0, 0}));
  const auto list = getTaggedFieldPaths(TypeInfoOf<Person>(), {"list"});
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[0].Tag, "id");
  EXPECT_FALSE(list[0].Shorten);
}

TEST(FieldPathsTest, PartMembersStandInThePartsPlace) {
  const auto paths = getTaggedFieldPaths(TypeInfoOf<Person>(), {"csv"});
  // Key, notes and address members are flattened in member order, and the dto part adds nothing.
  EXPECT_EQ(Tags(paths),
            (std::vector<std::string>{"id", "notes", "street", "city", "name", "age", "balance", "active", "tags"}));
  EXPECT_EQ(paths[2].Path, (std::vector<int>{2, 0}));
  EXPECT_EQ(paths[3].Path, (std::vector<int>{2, 1}));
  // Name is member 4 of Person because the empty dto part still occupies index 3.
  EXPECT_EQ(paths[4].Path, (std::vector<int>{4}));
}

TEST(FieldPathsTest, ReferencedRecordIsAnOrdinaryMemberAndNonRecordsHaveNone) {
  // The referenced Address has an empty tag and so is skipped, and its members are not flattened,
  // so only Name remains.
  EXPECT_EQ(Tags(getTaggedFieldPaths(TypeInfoOf<Holder>(), {"human"})), (std::vector<std::string>{"Name"}));
  EXPECT_TRUE(getTaggedFieldPaths(TypeInfoOf<std::string>(), {"human"}).empty());
  EXPECT_TRUE(getTaggedFieldPaths(TypeInfoOf<std::map<std::string, int>>(), {"human"}).empty());
}

TEST(FieldPathsTest, PrintableValues) {
  Person p = fixture::SamplePerson();
  std::optional<fixture::Money> none;
  const double f = 2.5;
  const int i = -7;
  const std::optional<bool> yes = true;
  // An absent optional and an empty view both print as an empty string.
  EXPECT_EQ(printableValue(View(none)), "");
  EXPECT_EQ(printableValue(ConstView{}), "");
  // Money prints through its ValueTraits Text: 1250 cents become "12.50".
  EXPECT_EQ(printableValue(View(p.Balance)), "12.50");
  // A double prints with six decimals, while integers print plainly.
  EXPECT_EQ(printableValue(View(f)), "2.500000");
  EXPECT_EQ(printableValue(View(i)), "-7");
  EXPECT_EQ(printableValue(View(yes)), "true");
  EXPECT_EQ(printableValue(View(p.Tags)), "[x y]");
  EXPECT_EQ(printableValue(View(p.Name)), "Ada");
  const nlohmann::json nothing;
  // A null JSON value prints as "<nil>", and maps print with sorted keys, as in the Extra line
  // below.
  EXPECT_EQ(printableValue(View(nothing)), "<nil>");
  EXPECT_EQ(printableValue(View(p.Extra)), "map[f:1e+21 n:1 s:a<b]");
}

TEST(FieldPathsTest, PrintableValuesOfValueTypesUseTheirOwnString) {
  // Amounts with a decimal comma and raw bytes show differently on the console than in their text form.
  const core::CurrencyDE amount(1234.5);
  const std::optional<core::CurrencyDE> present = amount;
  const core::ByteArray bytes(std::string("raw"));
  const std::vector<core::CurrencyDE> amounts{amount};
  EXPECT_EQ(printableValue(View(amount)), "1234,50");
  EXPECT_EQ(printableValue(View(present)), "1234,50");
  EXPECT_EQ(printableValue(View(bytes)), "raw");
  EXPECT_EQ(printableValue(View(amounts)), "[1234,50]");
}

TEST(FieldPathsTest, PrintableValuesOfGenericValuesFollowWhatTheyHold) {
  struct Case {
    const char* json;
    std::string_view want;
  };
  // A lone float gets six decimals, but inside an array 1.5 prints in its short form.
  const Case cases[] = {
      {"2.5", "2.500000"},       {"3", "3"},
      {"true", "true"},          {"\"x\"", "x"},
      {"null", "<nil>"},         {"[1.5,2]", "[1.5 2]"},
      {"{\"a\":1}", "map[a:1]"},
  };
  for (const auto& c : cases) {
    const nlohmann::json value = nlohmann::json::parse(c.json);
    EXPECT_EQ(printableValue(View(value)), c.want) << c.json;
  }
}

TEST(FieldPathsTest, RowValuesJoinTextListsAndFollowReferences) {
  Person p = fixture::SamplePerson();
  const auto paths = getTaggedFieldPaths(TypeInfoOf<Person>(), {"csv"});
  // The absent street gives an empty cell, and the tag list is joined with ";" into "x;y".
  const auto row = rowValuesFromStruct(View(p), paths);
  EXPECT_EQ(row, (std::vector<std::string>{"a1b2c3d4-0000", R"(likes <tea> & "cake")", "", "Köln", "Ada", "36", "12.50",
                                           "true", "x;y"}));
  Ref<Person> ref(p);
  // A reference to the person gives the same row, so rows follow references.
  EXPECT_EQ(rowValuesFromStruct(View(ref), paths), row);
}

TEST(FieldPathsTest, FieldByPathStopsAtAbsentReference) {
  Holder h;
  // The address reference is absent, so a path into it fails, while {0} still yields the reference
  // member itself.
  EXPECT_FALSE(getFieldByPath(View(h), std::vector<int>{0, 1}));
  const ConstView ref = getFieldByPath(View(h), std::vector<int>{0});
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref.type->kind, Kind::Ref);
  // An index past the last member gives an empty view.
  EXPECT_FALSE(getFieldByPath(View(h), std::vector<int>{5}));
}

TEST(FieldPathsTest, FieldByPathForSettingCreatesReferences) {
  Holder h;
  // The setting variant creates the absent reference on the way and returns the City optional,
  // which the next line fills through boxEmplace.
  MutView city = getFieldByPathForSetting(MutableView(h), std::vector<int>{0, 1});
  ASSERT_TRUE(city);
  ASSERT_EQ(city.type->kind, Kind::Optional);
  *static_cast<std::string*>(city.type->boxEmplace(city.data)) = "Bonn";
  ASSERT_TRUE(h.address.has_value());
  EXPECT_EQ(h.address->City, "Bonn");
}

TEST(FieldPathsTest, ExtractTaggedValues) {
  Person p = fixture::SamplePerson();
  const auto values = ExtractTaggedValues(View(p), {"human"});
  ASSERT_TRUE(values.contains("City"));
  EXPECT_EQ(printableValue(values.at("City")), "Köln");
  // Under human, Person has five named members: ID, City, Name, Balance and Tags.
  EXPECT_EQ(values.size(), 5u);
  // No keys, an absent reference, a non-record and an empty view each give no values.
  EXPECT_TRUE(ExtractTaggedValues(View(p), {}).empty());
  EXPECT_TRUE(ExtractTaggedValues(View(Ref<Person>()), {"human"}).empty());
  EXPECT_TRUE(ExtractTaggedValues(View(p.Name), {"human"}).empty());
  EXPECT_TRUE(ExtractTaggedValues(ConstView{}, {"human"}).empty());
  // The later of two entries with one name wins.
  const auto tagged = ExtractTaggedValues(View(Tagged{"a", "b", "c", "d", "e"}), {"human"});
  EXPECT_EQ(printableValue(tagged.at("Human B")), "b");
}

}  // namespace
}  // namespace dz::recordio
