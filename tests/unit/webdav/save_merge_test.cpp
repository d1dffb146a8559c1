#include "webdav/save_merge.h"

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

// A record with an identifier, two members a user fills and the creation time that the platform
// fills itself.
struct Firm {
  std::string ID;
  std::optional<std::string> Name;
  std::optional<std::string> Zip;
  std::optional<core::Time> Einstelldatum;
};
void describe(recordio::RecordBuilder<Firm>& b) {
  b.field<&Firm::ID>(R"(json:"id")")
      .field<&Firm::Name>(R"(json:"name,omitempty")")
      .field<&Firm::Zip>(R"(json:"zip,omitempty")")
      .field<&Firm::Einstelldatum>(R"(json:"einstelldatum,omitempty")");
}

// The members under the JSON keys in `keys` (separated by blanks).
MemberSet Carrying(const std::string& keys) {
  std::istringstream words(keys);
  const std::vector<std::string> wanted{std::istream_iterator<std::string>(words), {}};
  MemberSet set;
  for (const recordio::KeyedField& field :
       recordio::KeyedFields(recordio::TypeInfoOf<Firm>(), recordio::Format::JSON)) {
    if (std::ranges::find(wanted, field.key) != wanted.end()) set.Add(field.chain.back());
  }
  return set;
}

// The records of a JSON list.
std::vector<Firm> Firms(const char* json) {
  std::vector<Firm> firms;
  EXPECT_TRUE(recordio::ReadJSONInto(recordio::MutableView(firms), json)) << json;
  return firms;
}

TEST(ClaimRecordsTest, ARowClaimsTheFirstUnclaimedRecordItAgreesWithBothWays) {
  constexpr auto kSheet = TextRule::SpreadsheetNumbers;
  constexpr auto kExact = TextRule::Exact;
  struct Case {
    const char* name;
    TextRule rule;
    const char* records;
    const char* rows;
    std::vector<std::string> carried;  // the JSON keys each row carries
    std::vector<std::optional<std::size_t>> claims;
  };
  const std::string table = "id name zip";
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
  };
  const recordio::TypeInfo& type = recordio::TypeInfoOf<Firm>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Firm> records = Firms(c.records);
    const std::vector<Firm> rows = Firms(c.rows);
    ASSERT_EQ(rows.size(), c.carried.size());
    std::vector<MemberSet> sets;
    for (const std::string& keys : c.carried) sets.push_back(Carrying(keys));
    std::vector<const void*> rowPointers, recordPointers;
    std::vector<const MemberSet*> present;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      rowPointers.push_back(&rows[i]);
      present.push_back(&sets[i]);
    }
    for (const Firm& record : records) recordPointers.push_back(&record);
    EXPECT_EQ(ClaimRecords(type, rowPointers, present, recordPointers, c.rule), c.claims);
  }
}

}  // namespace
}  // namespace dz::webdav
