/*
 * Checks the member tables that describe functions build. TypeInfoOf gives a type's name and its
 * described members, with names taken from the code by MemberName and UnqualifiedTypeName unless
 * renamedField sets one. DescriptionProblems compares each table with the struct and its tags:
 * each faulty record in namespace mistakes must yield exactly one problem text, and the shared
 * fixture records none.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_records.h"
#include "reader_records.h"
#include "recordio/type_info.h"

namespace dz::recordio {
namespace mistakes {

// Records described wrongly in the ways a long member table invites.
struct MissingMiddle {
  std::string ID;
  std::string Forgotten;
  std::string Name;
};
// Forgotten sits between ID and Name undescribed, and the problem names the member after the gap:
// "a member before Name".
void describe(RecordBuilder<MissingMiddle>& b) { b.field<&MissingMiddle::ID>("").field<&MissingMiddle::Name>(""); }

struct MissingLast {
  std::int64_t ID = 0;
  bool Forgotten = false;
};
// With nothing described after the gap, the problem reads "a member after the last described one".
void describe(RecordBuilder<MissingLast>& b) { b.field<&MissingLast::ID>(""); }

struct MalformedTag {
  std::string ID;
};
// The blank after "yaml:" breaks the key:"value" form, and the problem quotes the tag from that
// point on.
void describe(RecordBuilder<MalformedTag>& b) { b.field<&MalformedTag::ID>(R"(json:"id" yaml: "id" csv:"id")"); }

struct UnknownKey {
  std::string ID;
};
// "jsno" is no known tag key, so the tag is rejected even though "json" before it is sound.
void describe(RecordBuilder<UnknownKey>& b) { b.field<&UnknownKey::ID>(R"(json:"id" jsno:"id")"); }

struct Inner {
  bool Flag = false;
  bool Forgotten = false;
};
void describe(RecordBuilder<Inner>& b) { b.field<&Inner::Flag>(""); }

// A sound record that refers to a faulty one: the sweep follows references.
struct Outer {
  std::string ID;
  List<Inner> Items;
};
// Outer itself is sound; its one problem comes from Inner, reached through List<Inner>, and it is
// reported under Inner's name.
void describe(RecordBuilder<Outer>& b) { b.field<&Outer::ID>("").field<&Outer::Items>(""); }

struct Renamed {
  std::string RVAR_Strasse;
};
void describe(RecordBuilder<Renamed>& b) { b.renamedField<&Renamed::RVAR_Strasse>("RVAR_Straße", ""); }

}  // namespace mistakes

namespace {

TEST(DescriptionTest, MemberAndRecordNamesComeFromTheCode) {
  EXPECT_EQ(MemberName<&mistakes::MissingMiddle::Forgotten>(), "Forgotten");
  EXPECT_EQ(UnqualifiedTypeName<mistakes::MissingMiddle>(), "MissingMiddle");
  EXPECT_EQ(UnqualifiedTypeName<fixture::Person>(), "Person");
  const TypeInfo& t = TypeInfoOf<mistakes::MissingMiddle>();
  EXPECT_EQ(t.name, "MissingMiddle");
  // The table holds only described members, so Forgotten is missing and Name is at index 1.
  ASSERT_EQ(t.members.size(), 2u);
  EXPECT_EQ(t.members[1].name, "Name");
  EXPECT_EQ(TypeInfoOf<mistakes::Renamed>().members[0].name, "RVAR_Straße");
}

struct MistakeCase {
  const char* what;
  const TypeInfo& type;
  const char* problem;
};

TEST(DescriptionTest, EveryMistakeIsReported) {
  const MistakeCase cases[] = {
      {"member left out in the middle", TypeInfoOf<mistakes::MissingMiddle>(),
       "MissingMiddle: a member before Name is not described"},
      {"member left out at the end", TypeInfoOf<mistakes::MissingLast>(),
       "MissingLast: a member after the last described one is not described"},
      {"malformed tag", TypeInfoOf<mistakes::MalformedTag>(),
       R"(MalformedTag: member ID: malformed tag at "yaml: "id" csv:"id"": expected key:"value")"},
      {"unknown tag key", TypeInfoOf<mistakes::UnknownKey>(), R"(UnknownKey: member ID: unknown tag key "jsno")"},
      {"mistake in a listed record", TypeInfoOf<mistakes::Outer>(),
       "Inner: a member after the last described one is not described"},
  };
  for (const auto& c : cases) {
    // Comparing against a one-element vector requires exactly one problem, so an extra report for
    // the same mistake would fail too.
    EXPECT_EQ(DescriptionProblems(c.type), std::vector<std::string>{c.problem}) << c.what;
  }
}

TEST(DescriptionTest, TheTestRecordsAreDescribedSoundly) {
  const TypeInfo* types[] = {&TypeInfoOf<fixture::Person>(), &TypeInfoOf<fixture::Account>(),
                             &TypeInfoOf<readertest::Customer>(), &TypeInfoOf<mistakes::Renamed>()};
  for (const TypeInfo* t : types) EXPECT_EQ(DescriptionProblems(*t), std::vector<std::string>{}) << t->name;
}

}  // namespace
}  // namespace dz::recordio
