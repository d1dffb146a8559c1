/*
 * Tests two checks run on a saved file. RefuseCutLastCell looks at CSV text that ends without a
 * line end and compares its last filled cell with the cell in the copy the file was made from. It
 * refuses when the saved cell is a proper beginning of that cell, as a read cut short would leave
 * it. RefuseRepeatedIds refuses when one ID appears on several rows or records, and names the
 * positions of the first ID found repeated. Depot supplies the CSV headers both checks read.
 */
#include "webdav/save_checks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "recordio/type_info.h"

namespace dz::webdav {
namespace {

// A record whose CSV columns are an identifier, a name and a capacity.
struct Depot {
  std::string ID;
  std::optional<std::string> Name;
  // An int member shows that a cut number such as 123 from 123456 still reads as a valid value, so
  // parsing alone would not catch it.
  std::optional<int> Capacity;
};
void describe(recordio::RecordBuilder<Depot>& b) {
  b.field<&Depot::ID>(R"(json:"id" csv:"id")")
      .field<&Depot::Name>(R"(json:"name,omitempty" csv:"name")")
      .field<&Depot::Capacity>(R"(json:"capacity,omitempty" csv:"capacity")");
}

TEST(RefuseCutLastCell, RefusesALastCellThatIsAProperBeginningOfItsEarlierCell) {
  // The base copy holds row d2 with capacity 123456 and name "Lager Nord", which is what each
  // saved text is compared against.
  const std::string base = "id;name;capacity\nd2;Lager Nord;123456\n";
  struct Case {
    const char* name;
    std::string saved;
    std::optional<std::string> refusal;
  };
  // The cases show the rules. A final LF or CR counts as a line end. A last cell that differs, or
  // is longer, passes. Headers match regardless of case, and the message uses the header as
  // written. Trailing blank header cells are ignored. A cut inside an open quote is still refused.
  // An empty last cell, a column the record does not know, and an empty last row all pass.
  const std::vector<Case> cases = {
      {"cut inside the last cell", "id;name;capacity\nd1;Süd;5\nd2;Lager Nord;123",
       "row 3 ends without a line end inside its cell capacity, which holds 123 where the copy the file was made "
       "from holds 123456, as a read cut short leaves it; read the file anew and make the changes there"},
      {"the whole file without a final line end", "id;name;capacity\nd2;Lager Nord;123456", std::nullopt},
      {"with a final line end", "id;name;capacity\nd2;Lager Nord;123\n", std::nullopt},
      {"with a final CR", "id;name;capacity\nd2;Lager Nord;123\r", std::nullopt},
      {"a last cell that is no beginning of the earlier one", "id;name;capacity\nd2;Lager Nord;223", std::nullopt},
      {"a longer last cell", "id;name;capacity\nd2;Lager Nord;1234567", std::nullopt},
      {"columns in another order", "capacity;id;name\n123456;d2;Lager",
       "row 2 ends without a line end inside its cell name, which holds Lager where the copy the file was made from "
       "holds Lager Nord, as a read cut short leaves it; read the file anew and make the changes there"},
      {"a column by another header", "ID;Name;Capacity\nd2;Lager Nord;12",
       "row 2 ends without a line end inside its cell Capacity, which holds 12 where the copy the file was made "
       "from holds 123456, as a read cut short leaves it; read the file anew and make the changes there"},
      {"a last filled cell before an empty one", "id;capacity;name\nd2;1;", std::nullopt},
      {"a last filled cell under a header padded with blank cells", "id;name;capacity;;\nd2;Lager Nord;12",
       "row 2 ends without a line end inside its cell capacity, which holds 12 where the copy the file was made "
       "from holds 123456, as a read cut short leaves it; read the file anew and make the changes there"},
      {"inside a quoted cell", "id;capacity;name\nd2;123456;\"Lager N",
       "row 2 ends without a line end inside its cell name, which holds Lager N where the copy the file was made "
       "from holds Lager Nord, as a read cut short leaves it; read the file anew and make the changes there"},
      {"a column the record does not know", "id;name;capacity;memo\nd2;Lager Nord;123456;x", std::nullopt},
      {"an empty last row", "id;name;capacity\nd2;Lager Nord;123456\n;;", std::nullopt},
  };
  const recordio::TypeInfo& type = recordio::TypeInfoOf<Depot>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The row label is passed in by the caller and appears in the message word for word. Only the
    // text that has an extra d1 row puts d2 on row 3.
    const std::string place = c.saved.starts_with("id;name;capacity\nd1") ? "row 3" : "row 2";
    const core::Status checked = RefuseCutLastCell(c.saved, base, type, place);
    // A Status with a value means the save was accepted, so it must have one exactly when no
    // refusal is expected.
    ASSERT_EQ(checked.has_value(), !c.refusal.has_value());
    if (!c.refusal) continue;
    EXPECT_EQ(checked.error().Text(), *c.refusal);
  }
}

// Empty IDs may repeat freely. The ID named is the one whose repeat comes first. For example, in
// a, b, b, a, the second b at index 2 comes before the second a at index 3, so rows 3 and 4 are
// named. The message also lists every row carrying that ID, as in "rows 2, 4 and 7".
TEST(RefuseRepeatedIds, NamesTheRowsOfTheFirstIdCarriedTwice) {
  struct Case {
    const char* name;
    std::vector<std::string> ids;
    std::vector<std::size_t> rows;
    std::optional<std::string> refusal;
  };
  const std::string clear =
      ": a row copied with its ID changes that record and makes no new one; clear the ID in the copy's row so that "
      "it makes a new record";
  // The row numbers need not be consecutive: each ID's row comes from the list at the same index,
  // so IDs at indexes 1 and 3 with rows {2, 3, 5, 6} are named as rows 3 and 6.
  const std::vector<Case> cases = {
      {"each ID once", {"a", "b", "", ""}, {2, 3, 4, 5}, std::nullopt},
      {"a copied row", {"a", "b", "c", "b"}, {2, 3, 5, 6}, "rows 3 and 6 carry the same ID b" + clear},
      {"three rows", {"b", "a", "b", "b"}, {2, 3, 4, 7}, "rows 2, 4 and 7 carry the same ID b" + clear},
      {"the first ID repeated is named",
       {"a", "b", "b", "a"},
       {2, 3, 4, 5},
       "rows 3 and 4 carry the same ID b" + clear},
      {"records of a list",
       {"a", "a"},
       {},
       "records 1 and 2 carry the same ID a: a record copied with its ID changes that record and makes no new one; "
       "clear the ID in the copy's record so that it makes a new record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SavedMembers members;
    // With no rows given, as in the last case, the message speaks of records numbered from 1 and
    // asks to clear the ID in the copy's record instead.
    members.SetRows(c.rows);
    const core::Status checked = RefuseRepeatedIds(c.ids, members);
    ASSERT_EQ(checked.has_value(), !c.refusal.has_value());
    if (!c.refusal) continue;
    EXPECT_EQ(checked.error().Text(), *c.refusal);
  }
}

}  // namespace
}  // namespace dz::webdav
