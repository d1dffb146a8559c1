/*
 * Tests how saved rows are matched to records. Firm has one member, Einstelldatum, that the cases
 * treat as filled by the platform. Each case reads records and rows from JSON and gives every row
 * its own set of carried members, which are the only members compared. The cases then check three
 * functions. ClaimRecords tells which existing record each row is unchanged from. PairRows pairs
 * each row with an earlier row, counting changed cells. MadeRecords tells which newly created
 * record each row produced. Rows and records are passed as untyped pointers together with the
 * type's TypeInfo.
 */
#include "webdav/row_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/types/time.h"
#include "recordio/json_reader.h"
#include "recordio/key_plan.h"
#include "recordio/type_info.h"

namespace dz::webdav {
namespace {

// A record with an identifier, three members a user fills and the creation time that the platform
// fills itself.
struct Firm {
  std::string ID;
  // The optional members let JSON leave them absent, which the cases distinguish from an empty
  // text only where the rule says they differ.
  std::optional<std::string> Name;
  std::optional<std::string> Zip;
  std::optional<std::string> City;
  // The platform sets this member on creation; the cases treat it differently from the members a
  // user fills.
  std::optional<core::Time> Einstelldatum;
};
// Only JSON keys are declared, so Carrying and Firms both work through the JSON keys.
void describe(recordio::RecordBuilder<Firm>& b) {
  b.field<&Firm::ID>(R"(json:"id")")
      .field<&Firm::Name>(R"(json:"name,omitempty")")
      .field<&Firm::Zip>(R"(json:"zip,omitempty")")
      .field<&Firm::City>(R"(json:"city,omitempty")")
      .field<&Firm::Einstelldatum>(R"(json:"einstelldatum,omitempty")");
}

// The members under the JSON keys in `keys` (separated by blanks).
MemberSet Carrying(const std::string& keys) {
  // Splitting on whitespace lets a case name its carried members as a single text such as "name
  // zip".
  std::istringstream words(keys);
  const std::vector<std::string> wanted{std::istream_iterator<std::string>(words), {}};
  MemberSet set;
  for (const recordio::KeyedField& field :
       recordio::KeyedFields(recordio::TypeInfoOf<Firm>(), recordio::Format::JSON)) {
    // The member added is the one at the end of the field's chain, which is the member itself
    // rather than any enclosing one.
    if (std::ranges::find(wanted, field.key) != wanted.end()) set.Add(field.chain.back());
  }
  return set;
}

// The records of a JSON list.
std::vector<Firm> Firms(const char* json) {
  std::vector<Firm> firms;
  // A parse failure is reported through EXPECT_TRUE and does not stop the case, which then goes on
  // with whatever was read.
  EXPECT_TRUE(recordio::ReadJSONInto(recordio::MutableView(firms), json)) << json;
  return firms;
}

// Pointers to each of `firms`.
std::vector<const void*> Pointers(const std::vector<Firm>& firms) {
  // The pointers stay valid only while `firms` is not resized; the tests keep the vectors const
  // for the whole call.
  std::vector<const void*> pointers;
  for (const Firm& firm : firms) pointers.push_back(&firm);
  return pointers;
}

// The member sets of `carried` (one text of JSON keys each) and pointers to each of them.
struct MemberSets {
  // The pointers are taken in a second loop, after `sets` is complete, because push_back may
  // reallocate and would leave earlier pointers dangling.
  explicit MemberSets(const std::vector<std::string>& carried) {
    for (const std::string& keys : carried) sets.push_back(Carrying(keys));
    for (const MemberSet& set : sets) pointers.push_back(&set);
  }
  std::vector<MemberSet> sets;
  std::vector<const MemberSet*> pointers;
};

// ClaimRecords returns, for each row, the index of the record it claims, or nothing. A row claims
// a record only when every carried member agrees in both directions: no cell the row fills is
// empty in the record, and no cell the row leaves empty is filled in the record. Once claimed, a
// record is passed over by later rows.
TEST(ClaimRecordsTest, ARowClaimsTheFirstUnclaimedRecordItAgreesWithBothWays) {
  // Under SpreadsheetNumbers, a row's "4109" matches a record's "04109", a form a spreadsheet
  // writes for a number. The reverse does not hold: a row's "04109" does not match a record's
  // "4109", which is why that case claims record 1.
  constexpr auto kSheet = TextRule::SpreadsheetNumbers;
  constexpr auto kExact = TextRule::Exact;
  struct Case {
    const char* name;
    TextRule rule;
    const char* records;
    const char* rows;
    // One entry per row, naming the members that row carries.
    std::vector<std::string> carried;  // the JSON keys each row carries
    std::vector<std::optional<std::size_t>> claims;
  };
  // "id" is carried, but the rows never fill it, so these cases show that the row's empty ID does
  // not stop a claim.
  const std::string table = "id name zip";
  // Worked case: the rows "Alt/04109", "Alt/1" and "Alt/1" each take the first equal record not
  // yet claimed. This gives r1 and r3 for the "zip 1" rows and r2 for the "zip 2" row. The fourth
  // row finds none left.
  const Case cases[] = {
      {"every cell holds the record's",
       kSheet,
       R"([{"id":"r1","name":"Alt","zip":"04109"}])",
       R"([{"name":"Alt","zip":"04109"}])",
       {table},
       {0}},
      {"a cell the row leaves empty is filled in the record",
       kSheet,
       R"([{"id":"r1","name":"Alt","zip":"04109"}])",
       R"([{"zip":"04109"}])",
       {table},
       {std::nullopt}},
      {"a cell the row fills is empty in the record",
       kSheet,
       R"([{"id":"r1","zip":"04109"}])",
       R"([{"name":"Alt","zip":"04109"}])",
       {table},
       {std::nullopt}},
      {"a member the row does not carry is not compared",
       kSheet,
       R"([{"id":"r1","name":"Alt","zip":"04109"}])",
       R"([{"zip":"04109"}])",
       {"zip"},
       {0}},
      {"an empty text and an absent one are both empty",
       kExact,
       R"([{"id":"r1","name":"Alt"},{"id":"r2","name":"Neu","zip":""}])",
       R"([{"name":"Alt","zip":""},{"name":"Neu"}])",
       {table, table},
       {0, 1}},
      {"the row may leave empty what the platform fills on creation",
       kExact,
       R"([{"id":"r1","name":"Neu","einstelldatum":1700000000000}])",
       R"([{"name":"Neu"}])",
       {"id name einstelldatum"},
       {0}},
      {"what the platform fills, the row fills as the record holds it",
       kExact,
       R"([{"id":"r1","name":"Neu","einstelldatum":1700000001000},{"id":"r2","name":"Neu","einstelldatum":1700000000000}])",
       R"([{"name":"Neu","einstelldatum":1700000000000},{"name":"Neu","einstelldatum":1700000001000}])",
       {"id name einstelldatum", "id name einstelldatum"},
       {1, 0}},
      {"a row that fills only what the platform fills claims nothing",
       kExact,
       R"([{"id":"r1","einstelldatum":1700000000000}])",
       R"([{"einstelldatum":1700000000000}])",
       {"id name einstelldatum"},
       {std::nullopt}},
      {"a spreadsheet's form of the record's number in a table",
       kSheet,
       R"([{"id":"r1","name":"Alt","zip":"04109"}])",
       R"([{"name":"Alt","zip":"4109"}])",
       {table},
       {0}},
      {"that form in JSON or YAML is another text",
       kExact,
       R"([{"id":"r1","name":"Alt","zip":"04109"}])",
       R"([{"name":"Alt","zip":"4109"}])",
       {table},
       {std::nullopt}},
      {"a form a spreadsheet does not write stands only for the same text",
       kSheet,
       R"([{"id":"r1","name":"Alt","zip":"4109"},{"id":"r2","name":"Alt","zip":"04109"}])",
       R"([{"name":"Alt","zip":"04109"}])",
       {table},
       {1}},
      {"two identical rows claim two identical records, a third is new",
       kSheet,
       R"([{"id":"r1","name":"Alt"},{"id":"r2","name":"Alt"},{"id":"r3","name":"Neu"}])",
       R"([{"name":"Alt"},{"name":"Alt"},{"name":"Alt"}])",
       {table, table, table},
       {0, 1, std::nullopt}},
      {"the first matching record in list order",
       kSheet,
       R"([{"id":"r1","name":"Neu"},{"id":"r2","name":"Alt"},{"id":"r3","name":"Alt"}])",
       R"([{"name":"Alt"}])",
       {table},
       {1}},
      {"objects with other members compare in their own members",
       kExact,
       R"([{"id":"r1","name":"Alt","zip":"04109"},{"id":"r2","name":"Alt"}])",
       R"([{"name":"Alt","zip":""},{"name":"Alt"},{"name":"Alt"}])",
       {"name zip", "name", "name"},
       {1, 0, std::nullopt}},
      {"every object with a set of members of its own",
       kExact,
       R"([{"id":"r1","name":"Alt","zip":"04109","city":"Halle"},{"id":"r2","name":"Alt","city":"Jena"},)"
       R"({"id":"r3","zip":"04109","city":"Jena"}])",
       R"([{"city":"Jena"},{"zip":"04109"},{"name":"Alt","city":"Halle"},{"name":"Alt"}])",
       {"city", "zip", "name city", "name zip city"},
       {1, 0, std::nullopt, std::nullopt}},
      {"a record claimed through one member is passed over in another's",
       kExact,
       R"([{"id":"r1","name":"Alt","zip":"04109"},{"id":"r2","name":"Neu","zip":"04109"}])",
       R"([{"name":"Alt","zip":"04109"},{"zip":"04109"},{"zip":"04109"}])",
       {table, "zip", "zip"},
       {0, 1, std::nullopt}},
      {"an emptied member finds the record that has it empty, past one that fills it",
       kExact,
       R"([{"id":"r1","name":"Alt","zip":"04109"},{"id":"r2","name":"Alt"},{"id":"r3","name":"Alt","zip":"04109"}])",
       R"([{"name":"Alt","zip":""},{"name":"Alt","zip":""}])",
       {table, table},
       {1, std::nullopt}},
      {"duplicates claim equal records in list order, also among records that differ",
       kSheet,
       R"([{"id":"r1","name":"Alt","zip":"1"},{"id":"r2","name":"Alt","zip":"2"},{"id":"r3","name":"Alt","zip":"1"}])",
       R"([{"name":"Alt","zip":"1"},{"name":"Alt","zip":"2"},{"name":"Alt","zip":"1"},{"name":"Alt","zip":"1"}])",
       {table, table, table, table},
       {0, 1, 2, std::nullopt}},
      {"a value no record holds claims nothing, whatever the other members",
       kExact,
       R"([{"id":"r1","name":"Alt","zip":"04109"}])",
       R"([{"name":"Alt","zip":"99999"}])",
       {table},
       {std::nullopt}},
  };
  const recordio::TypeInfo& type = recordio::TypeInfoOf<Firm>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Firm> records = Firms(c.records);
    const std::vector<Firm> rows = Firms(c.rows);
    ASSERT_EQ(rows.size(), c.carried.size());
    const MemberSets present(c.carried);
    // The expected vector holds one optional record index per row, in row order.
    EXPECT_EQ(ClaimRecords(type, Pointers(rows), present.pointers, Pointers(records), c.rule), c.claims);
  }
}

// PairRows gives each row an optional RowPair holding the earlier row's index in `at` and the
// number of differing cells in `changed`. Rows equal to an earlier row are paired first, in order.
// Each remaining row then takes the closest earlier row left, with ties going to the first one. A
// row that changes more than half of its cells stays unpaired.
TEST(PairRowsTest, EqualRowsPairFirstThenEachRowLeftWithTheClosest) {
  constexpr auto kSheet = TextRule::SpreadsheetNumbers;
  constexpr auto kExact = TextRule::Exact;
  struct Case {
    const char* name;
    TextRule rule;
    const char* earlier;
    const char* rows;
    std::vector<std::string> carried;  // the JSON keys each row carries
    std::vector<std::optional<RowPair>> pairs;
  };
  const std::string table = "id name zip city einstelldatum";
  // Builds the expected pair for a row: the earlier row's index and the number of cells changed.
  const auto pair = [](std::size_t at, std::size_t changed) { return std::optional<RowPair>(RowPair{at, changed}); };
  // Worked case: rows Vier/4, Eins/1 with a later date, and Fuenf/5, against earlier rows Eins,
  // Zwei and Drei. Row 1 differs from earlier row 0 only in the date, so it keeps that row with 1
  // change. Rows 0 and 2 each differ from every other earlier row in name and zip, so they take
  // earlier rows 1 and 2 in order with 2 changes. A further example of the limit: changing zip and
  // city in a three-cell row is 2 of 3 and pairs with nothing, while 2 of 4 still pairs.
  const Case cases[] = {
      {"equal rows pair in order, one each",
       kExact,
       R"([{"name":"Alt","zip":"04109"},{"name":"Alt","zip":"04109"},{"name":"Neu","zip":"99999"}])",
       R"([{"name":"Alt","zip":"04109"},{"name":"Alt","zip":"04109"},{"name":"Alt","zip":"04109"}])",
       {table, table, table},
       {pair(0, 0), pair(1, 0), std::nullopt}},
      {"an edited row pairs with the row it was edited from",
       kExact,
       R"([{"name":"Neu","zip":"99999"},{"name":"Alt","zip":"04109"}])",
       R"([{"name":"Alt GmbH","zip":"04109"}])",
       {table},
       {pair(1, 1)}},
      {"a row that changes more than half of its cells is another row",
       kExact,
       R"([{"name":"Alt","zip":"04109","city":"Halle"}])",
       R"([{"name":"Alt","zip":"99999","city":"Jena"}])",
       {table},
       {std::nullopt}},
      {"an equal row goes before an edited one that comes first",
       kExact,
       R"([{"name":"Alt","zip":"04109"}])",
       R"([{"name":"Alt GmbH","zip":"04109"},{"name":"Alt","zip":"04109"}])",
       {table, table},
       {std::nullopt, pair(0, 0)}},
      {"an edited row takes the closest row the equal ones left",
       kExact,
       R"([{"name":"Alt","zip":"04109"},{"name":"Alt","zip":"04110"}])",
       R"([{"name":"Alt","zip":"04111"},{"name":"Alt","zip":"04109"}])",
       {table, table},
       {pair(1, 1), pair(0, 0)}},
      {"a tie goes to the first earlier row",
       kExact,
       R"([{"name":"Alt","zip":"1"},{"name":"Alt","zip":"2"}])",
       R"([{"name":"Alt","zip":"3"}])",
       {table},
       {pair(0, 1)}},
      {"the closest row, though a farther one shares a rarer value",
       kExact,
       R"([{"name":"Alt","zip":"04109","city":"Halle","einstelldatum":1700000001000},)"
       R"({"name":"Alt","zip":"1","city":"Jena","einstelldatum":1700000002000},)"
       R"({"name":"Alt","zip":"1","city":"Jena","einstelldatum":1700000003000}])",
       R"([{"name":"Alt","zip":"04109","city":"Jena","einstelldatum":1700000002000}])",
       {table},
       {pair(1, 1)}},
      {"two rows close to one earlier row: the closer keeps it",
       kExact,
       R"([{"name":"Alt","zip":"04109","city":"Halle","einstelldatum":1700000001000}])",
       R"([{"name":"Alt AG","zip":"04109","city":"Jena","einstelldatum":1700000001000},)"
       R"({"name":"Alt","zip":"04109","city":"Jena","einstelldatum":1700000001000}])",
       {table, table},
       {std::nullopt, pair(0, 1)}},
      {"on a tie the first of them keeps it",
       kExact,
       R"([{"name":"Alt","zip":"04109"}])",
       R"([{"name":"Alt","zip":"1"},{"name":"Neu","zip":"04109"}])",
       {table, table},
       {pair(0, 1), std::nullopt}},
      {"rows edited alike, each as close to every earlier row, pair in order",
       kExact,
       R"([{"name":"Eins GmbG","zip":"04109","city":"Leipzig"},{"name":"Zwei GmbG","zip":"04109","city":"Leipzig"},)"
       R"({"name":"Drei GmbG","zip":"04109","city":"Leipzig"}])",
       R"([{"name":"Eins GmbH","zip":"04109","city":"Leipzig"},{"name":"Zwei GmbH","zip":"04109","city":"Leipzig"},)"
       R"({"name":"Drei GmbH","zip":"04109","city":"Leipzig"}])",
       {table, table, table},
       {pair(0, 1), pair(1, 1), pair(2, 1)}},
      {"two of four cells edited in every row",
       kExact,
       R"([{"name":"Eins","zip":"1","city":"Leipzig","einstelldatum":1700000001000},)"
       R"({"name":"Zwei","zip":"2","city":"Leipzig","einstelldatum":1700000001000}])",
       R"([{"name":"Eins AG","zip":"11","city":"Leipzig","einstelldatum":1700000001000},)"
       R"({"name":"Zwei AG","zip":"22","city":"Leipzig","einstelldatum":1700000001000}])",
       {table, table},
       {pair(0, 2), pair(1, 2)}},
      {"a closer row keeps its earlier row, the rows tied with the rest take them in order",
       kExact,
       R"([{"name":"Eins","zip":"1","city":"Leipzig","einstelldatum":1700000001000},)"
       R"({"name":"Zwei","zip":"2","city":"Leipzig","einstelldatum":1700000001000},)"
       R"({"name":"Drei","zip":"3","city":"Leipzig","einstelldatum":1700000001000}])",
       R"([{"name":"Vier","zip":"4","city":"Leipzig","einstelldatum":1700000001000},)"
       R"({"name":"Eins","zip":"1","city":"Leipzig","einstelldatum":1700000009000},)"
       R"({"name":"Fuenf","zip":"5","city":"Leipzig","einstelldatum":1700000001000}])",
       {table, table, table},
       {pair(1, 2), pair(0, 1), pair(2, 2)}},
      {"more rows tied than earlier rows: the first ones take them",
       kExact,
       R"([{"name":"Eins","zip":"04109"},{"name":"Zwei","zip":"04109"}])",
       R"([{"name":"Drei","zip":"04109"},{"name":"Vier","zip":"04109"},{"name":"Fuenf","zip":"04109"}])",
       {table, table, table},
       {pair(0, 1), pair(1, 1), std::nullopt}},
      {"a row that fills nothing pairs with none",
       kExact,
       R"([{"name":"Alt"},{}])",
       R"([{}])",
       {table},
       {std::nullopt}},
      {"only the members a row carries count",
       kExact,
       R"([{"name":"Alt","zip":"04109","city":"Halle"}])",
       R"([{"name":"Alt"},{"name":"Alt"}])",
       {"name", "name zip"},
       {pair(0, 0), std::nullopt}},
      {"a spreadsheet's form of a number is the same cell in a table",
       kSheet,
       R"([{"name":"Alt","zip":"04109"}])",
       R"([{"name":"Alt","zip":"4109"}])",
       {table},
       {pair(0, 0)}},
      {"and another cell in JSON",
       kExact,
       R"([{"name":"Alt","zip":"04109"}])",
       R"([{"name":"Alt","zip":"4109"}])",
       {table},
       {pair(0, 1)}},
  };
  const recordio::TypeInfo& type = recordio::TypeInfoOf<Firm>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Firm> earlier = Firms(c.earlier);
    const std::vector<Firm> rows = Firms(c.rows);
    // Each row needs its own member set, or the row and set lists would be misaligned.
    ASSERT_EQ(rows.size(), c.carried.size());
    const MemberSets present(c.carried);
    const auto pairs = PairRows(type, Pointers(rows), present.pointers, Pointers(earlier), c.rule);
    // Sizes are checked first, and unpaired rows are skipped, so that the field comparisons below
    // never read an empty optional.
    ASSERT_EQ(pairs.size(), c.pairs.size());
    for (std::size_t r = 0; r < pairs.size(); ++r) {
      SCOPED_TRACE(r);
      ASSERT_EQ(pairs[r].has_value(), c.pairs[r].has_value());
      if (!pairs[r]) continue;
      EXPECT_EQ(pairs[r]->at, c.pairs[r]->at);
      EXPECT_EQ(pairs[r]->changed, c.pairs[r]->changed);
    }
  }
}

// MadeRecords gives, for each row, the index of the record it made. This is the record equal to
// the row if there is one, else the closest record left, else the first record left in list order.
// When no record is left, it gives nothing. The identifier and the members the platform fills on
// creation are not compared.
TEST(MadeRecordsTest, ARowMadeTheRecordItIsElseTheClosestElseTheFirstLeft) {
  constexpr auto kExact = TextRule::Exact;
  struct Case {
    const char* name;
    const char* records;
    const char* rows;
    std::vector<std::string> carried;  // the JSON keys each row carries
    std::vector<std::optional<std::size_t>> made;
  };
  // The rows leave "id" empty while new records have one, which the "not compared" case relies on.
  const std::string table = "id name zip city einstelldatum";
  // Worked case: records Eins, Alt/04109/Leipzig and Alt/04109/Leipzig, and rows Alt/04109,
  // Alt/04109 and X. The two Alt rows are tied between the two Alt records and take them in order,
  // as 1 then 2. Row X is close to none and takes record 0, the only one left.
  const Case cases[] = {
      {"each row is a record as it stands",
       R"([{"id":"n1","name":"Zeta"},{"id":"n2","name":"Alpha"}])",
       R"([{"name":"Alpha"},{"name":"Zeta"}])",
       {table, table},
       {1, 0}},
      {"records the platform filled a member of, listed in another order, go to the closest rows",
       R"([{"id":"n1","name":"Zeta","city":"Berlin"},{"id":"n2","name":"Alpha","city":"Berlin"}])",
       R"([{"name":"Alpha"},{"name":"Zeta"}])",
       {table, table},
       {1, 0}},
      {"the identifier and what the platform fills on creation are not compared",
       R"([{"id":"n1","name":"Neu","zip":"1","einstelldatum":1700000001000}])",
       R"([{"name":"Neu","zip":"2"}])",
       {table},
       {0}},
      {"rows close to none take the records left in list order",
       R"([{"id":"n1","name":"Eins"},{"id":"n2","name":"Alpha"},{"id":"n3","name":"Zwei"}])",
       R"([{"name":"X"},{"name":"Alpha"},{"name":"Y"}])",
       {table, table, table},
       {0, 1, 2}},
      {"rows tied with several records take them in order, rows close to none the records left",
       R"([{"id":"n1","name":"Eins"},{"id":"n2","name":"Alt","zip":"04109","city":"Leipzig"},)"
       R"({"id":"n3","name":"Alt","zip":"04109","city":"Leipzig"}])",
       R"([{"name":"Alt","zip":"04109"},{"name":"Alt","zip":"04109"},{"name":"X"}])",
       {table, table, table},
       {1, 2, 0}},
      {"a row left once no record is left",
       R"([{"id":"n1","name":"Eins"}])",
       R"([{"name":"X"},{"name":"Y"}])",
       {table, table},
       {0, std::nullopt}},
  };
  const recordio::TypeInfo& type = recordio::TypeInfoOf<Firm>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Firm> records = Firms(c.records);
    const std::vector<Firm> rows = Firms(c.rows);
    ASSERT_EQ(rows.size(), c.carried.size());
    const MemberSets present(c.carried);
    // The rule is always Exact here; SpreadsheetNumbers is exercised only by the claim and pair
    // tests.
    EXPECT_EQ(MadeRecords(type, Pointers(rows), present.pointers, Pointers(records), kExact), c.made);
  }
}

}  // namespace
}  // namespace dz::webdav
