/*
 * Tests the fixed table of selectable rights, with its count, order, unique IDs and German labels,
 * and checks IsSelectableRight against it. It also tests how a right text is split into a base and
 * a list of relations, how relations are normalized, and how cacheKey turns a list of texts into
 * one key. GetAtomicRights builds on these: it expands rights and wildcards into table rows and
 * returns a shared entry for lists that give the same key.
 */
#include "model/rights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "model/state.h"

namespace dz::model {
namespace {

using Texts = std::vector<std::string>;

// Collects the IDs of an AtomicRights result in order; the result is dereferenced like a pointer
// to a list of rows.
Texts IDs(const AtomicRights& rights) {
  Texts ids;
  for (const Right& r : *rights) ids.push_back(r.ID);
  return ids;
}

// Looks up a row's label by a linear search. An unknown ID yields "<missing>", so the comparison
// fails and shows the ID.
std::string LabelOf(std::string_view id) {
  for (const Right& r : GetSelectableRights()) {
    if (r.ID == id) return r.Name;
  }
  return "<missing>";
}

// The table has 211 rows, of which 189 hold no '*', leaving 22 wildcard rows. Every ID is unique.
TEST(RightsTableTest, HasTheFixedRowsInOrder) {
  const std::vector<Right> rows = GetSelectableRights();
  ASSERT_EQ(rows.size(), 211u);
  EXPECT_EQ(rows.front().ID, "task:*");
  EXPECT_EQ(rows[1].ID, "task:import");
  EXPECT_EQ(rows.back().ID, "scope:personal");
  std::set<std::string> unique;
  for (const Right& r : rows) unique.insert(r.ID);
  EXPECT_EQ(unique.size(), rows.size());
  EXPECT_EQ(std::ranges::count_if(rows, [](const Right& r) { return r.ID.find('*') == std::string::npos; }), 189);
  // The bare result row stands between the assignment's update and state rows.
  const auto at = std::ranges::find(rows, std::string("assignmentResult"), &Right::ID);
  ASSERT_NE(at, rows.end());
  EXPECT_EQ((at - 1)->ID, "assignment:update");
  EXPECT_EQ((at + 1)->ID, "assignment:state");
}

// Rows checked against their German labels, covering wildcard, scoped and system rights.
TEST(RightsTableTest, Labels) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"task:*", "Aufträge verwalten"},
      {"assignment-type:delete", "Aufgabentypen dauerhaft löschen"},
      {"task:list", "Aufträge anzeigen (Organisation/*)"},
      {"task:assigned", "Aufträge anzeigen (Organisation/Zugewiesene)"},
      {"client:unarchive", "Klienten aus dem Archiv holen"},
      {"vqrplz:read", "PLZ lesen"},
      {"session:expire", "Sitzungen ablaufen lassen"},
      {"account:token", "Token für einen Account erzeugen"},
      {"assignmentResult", "Ergebnisse bearbeiten"},
      {"assignment:to_confirm", "Aufgabenstatus auf Zu bestätigen setzen"},
      {"assignment:cancellation_accepted", "Aufgabenstatus auf Rückruf akzeptiert setzen"},
      {"assignment-state:history", "Aufgabenstatus Verlauf anzeigen"},
      {"scope:all", "Darf Mandantenübergreifen arbeiten"},
      {"system:audit", "Audit Logs lesen"},
  };
  for (const auto& [id, label] : cases) EXPECT_EQ(LabelOf(id), label) << id;
}

// For every row, the text after the first ':' is read as a state name. When the ID has no ':',
// find gives npos, npos + 1 wraps to 0, and the whole ID is used. Only "assignment:" rows whose
// state has a label are counted, and exactly 13 of them must read "Aufgabenstatus auf <label>
// setzen".
TEST(RightsTableTest, StateRowsCarryTheStateLabels) {
  int states = 0;
  for (const Right& r : GetSelectableRights()) {
    const std::string_view label = AssignmentStateType(r.ID.substr(r.ID.find(':') + 1)).Name();
    if (!r.ID.starts_with("assignment:") || label.empty()) continue;
    ++states;
    EXPECT_EQ(r.Name, "Aufgabenstatus auf " + std::string(label) + " setzen") << r.ID;
  }
  EXPECT_EQ(states, 13);
}

// Each call returns its own vector, so changing one copy does not affect later calls.
TEST(RightsTableTest, EveryCallBuildsNewRows) {
  std::vector<Right> first = GetSelectableRights();
  first[0].Name = "changed";
  EXPECT_EQ(GetSelectableRights()[0].Name, "Aufträge verwalten");
}

// Only an exact table ID matches. A bare prefix, a relation suffix, a plural or a nested ID is
// rejected.
TEST(RightsTableTest, IsSelectableRight) {
  EXPECT_TRUE(IsSelectableRight("task:*"));
  EXPECT_TRUE(IsSelectableRight("assignmentResult"));
  EXPECT_TRUE(IsSelectableRight("assignment-state:sync"));
  EXPECT_FALSE(IsSelectableRight("task"));
  EXPECT_FALSE(IsSelectableRight("task:read:owner"));
  EXPECT_FALSE(IsSelectableRight("tasks:read"));
  EXPECT_FALSE(IsSelectableRight("assignment:assignmentResult"));
  EXPECT_FALSE(IsSelectableRight(""));
}

// The base is the trimmed first two ':' parts, with their case kept. A third part is a comma list
// of relations that are trimmed and lowercased. Unknown ones such as foo are dropped and repeats
// are dropped, keeping the first. With four parts the base is kept but no relations are returned.
TEST(SplitRightTest, BaseAndRelations) {
  struct Case {
    std::string text, base;
    Texts relations;
  };
  const std::vector<Case> cases = {
      {"", "", {}},
      {"   ", "", {}},
      {"task", "task", {}},
      {" task:read ", "task:read", {}},
      {"task:read:owner,client", "task:read", {"owner", "client"}},
      {"task:read:Owner, CLIENT ,foo,owner", "task:read", {"owner", "client"}},
      {"task:read:", "task:read", {}},
      {"task:read:owner:client", "task:read", {}},
      {"Task:Read:assignee", "Task:Read", {"assignee"}},
      {"task:*:owner", "task:*", {"owner"}},
  };
  for (const Case& c : cases) {
    const RightAndRelations got = splitRightAndRelations(c.text);
    EXPECT_EQ(got.Base, c.base) << c.text;
    EXPECT_EQ(got.Relations, c.relations) << c.text;
  }
}

// Relations are trimmed and lowercased. Empty texts, unknown ones such as boss, and later repeats
// are dropped, and the remaining order is kept.
TEST(SplitRightTest, NormalizeRelations) {
  EXPECT_EQ(normalizeRelations({" Partner", "creator", "", "PARTNER", "boss", "assignee "}),
            (Texts{"partner", "creator", "assignee"}));
  EXPECT_TRUE(normalizeRelations({}).empty());
}

// The key ignores the order of the list but counts repeats, and a text containing "|" or "1:"
// cannot collide with a split list. The caller's vector is left unchanged.
TEST(CacheKeyTest, SortedAndUnambiguous) {
  EXPECT_EQ(cacheKey({}), "");
  EXPECT_EQ(cacheKey({"b", "a"}), cacheKey({"a", "b"}));
  EXPECT_NE(cacheKey({"a", "a"}), cacheKey({"a"}));
  // A "|"-joined key would make these two lists one entry.
  EXPECT_NE(cacheKey({"a|b"}), cacheKey({"a", "b"}));
  EXPECT_NE(cacheKey({"1:a"}), cacheKey({"a"}));
  const Texts input = {"z", "a"};
  (void)cacheKey(input);
  EXPECT_EQ(input, (Texts{"z", "a"}));
}

// An expansion lists the given right first and then the rights it implies; task:import, for
// example, adds create, update, read and list. Unknown texts, a bare '*' or "assign*", and bases
// with relations give nothing. Repeats appear once, and assignmentResult implies nothing more.
TEST(AtomicRightsTest, Expansions) {
  struct Case {
    Texts input, want;
  };
  const std::vector<Case> cases = {
      {{"task:update"}, {"task:update", "task:read", "task:list"}},
      {{"task:delete"}, {"task:delete", "task:restore", "task:remove", "task:list"}},
      {{"task:import"}, {"task:import", "task:create", "task:update", "task:read", "task:list"}},
      {{"session:*"},
       {"session:create", "session:read", "session:list", "session:update", "session:delete", "session:expire",
        "session:prolong", "session:history"}},
      {{"assign*"}, {}},
      {{"*"}, {}},
      {{"task:*:owner"}, {}},
      {{"nothing:here", "task"}, {}},
      {{"system:beta", "system:beta", "task:list"}, {"system:beta", "task:list"}},
      {{"assignmentResult"}, {"assignmentResult"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IDs(GetAtomicRights(c.input)), c.want) << testing::PrintToString(c.input);
  }
}

// "assignment*" gives the same 25 rows as "assignment:*" and leaves out assignmentResult even
// though that ID shares the prefix. "*:*" gives each of the 189 rows without '*' exactly once.
TEST(AtomicRightsTest, Wildcards) {
  const Texts assignment = IDs(GetAtomicRights({"assignment:*"}));
  EXPECT_EQ(assignment.size(), 25u);
  EXPECT_EQ(IDs(GetAtomicRights({"assignment*"})), assignment);
  EXPECT_EQ(std::ranges::count(assignment, std::string("assignmentResult")), 0);
  EXPECT_EQ(assignment.front(), "assignment:create");
  EXPECT_EQ(IDs(GetAtomicRights({"task:*"})).size(), 13u);

  const Texts all = IDs(GetAtomicRights({"*:*"}));
  EXPECT_EQ(all.size(), 189u);
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 189u);
  EXPECT_EQ(std::ranges::count_if(all, [](const std::string& id) { return id.find('*') != std::string::npos; }), 0);
}

// Each returned row carries its table label along with its ID.
TEST(AtomicRightsTest, LabelsComeWithTheRights) {
  const AtomicRights got = GetAtomicRights({"vqr3:read"});
  ASSERT_EQ(got->size(), 1u);
  EXPECT_EQ((*got)[0].Name, "VQR3 lesen");
}

// The reordered list gets the very same entry. Its IDs therefore follow the first request's order,
// with region before debtor, even though the second request named debtor first.
TEST(AtomicRightsTest, SameTextsInAnotherOrderShareOneEntry) {
  const AtomicRights first = GetAtomicRights({"region:read", "debtor:update"});
  const AtomicRights second = GetAtomicRights({"debtor:update", "region:read"});
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(IDs(second), (Texts{"region:read", "region:list", "debtor:update", "debtor:read", "debtor:list"}));
}

TEST(AtomicRightsTest, TextsWithTheSeparatorDoNotShareAnEntry) {
  // Joined with "|", both lists would give the key "document:read|task:read".
  const AtomicRights joined = GetAtomicRights({"document:read|task:read"});
  const AtomicRights two = GetAtomicRights({"document:read", "task:read"});
  EXPECT_TRUE(joined->empty());
  EXPECT_EQ(IDs(two), (Texts{"document:read", "document:list", "task:read", "task:list"}));
  // A repeated request for the joined text still gives an empty entry, so it was never merged with
  // the two-text entry.
  EXPECT_TRUE(GetAtomicRights({"document:read|task:read"})->empty());
}

}  // namespace
}  // namespace dz::model
