/*
 * Builds the table of selectable rights from compact groups of a resource and its actions, labels
 * each row in German, and expands lists of right texts into the concrete rights they grant.
 * GetAtomicRights looks up a process-wide cache under cacheKey. On a miss it runs one Expansion,
 * which copies the table, indexes it and follows wildcards and the implied-action table depth
 * first. The cache sits behind a read-write lock: hits share it, while a miss computes without the
 * lock and then stores under the exclusive lock. splitRightAndRelations and normalizeRelations
 * take apart texts that carry relations after "resource:action".
 */
#include "model/rights.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "core/unicode.h"

// Registers ID and Name of Right with the record layer, with their tags for the human, CSV and
// list forms.
DZ_DESCRIBE_RECORD(dz::model, Right) {
  using R = dz::model::Right;
  // The list and quiet tags make the list form of the right resource work: without them it
  // has no columns at all.
  b.field<&R::ID>(R"(human:"ID" csv:"ID" list:"id" quiet:"true")")
      .field<&R::Name>(R"(human:"Name" csv:"Name" list:"name")");
}

namespace dz::model {
namespace {

// One group of the rights table: a resource, its German noun and its actions in table order,
// separated by blanks. A group without resource holds bare identifiers.
struct RightGroup {
  std::string_view resource;
  // Empty for the system and scope groups, whose rows all take their labels from kOwnLabels.
  std::string_view noun;
  // The action "*" makes the wildcard row (such as "task:*"), which stays selectable but never
  // appears in an expansion.
  std::string_view actions;
};

// The resources and actions of the rights table, in table order.
constexpr RightGroup kRightGroups[] = {
    {"task", "Aufträge",
     "* import sync create assigned list read update remove restore delete archive unarchive history"},
    {"vqr1", "VQR1", "* import"},
    {"vqr2", "VQR2", "* import"},
    {"vqr3", "VQR3", "* read import"},
    {"vqrplz", "PLZ", "* read import"},
    {"account", "Accounts", "* create list read update delete import token restore archive unarchive history"},
    {"token", "Tokens", "* create list read update delete import history"},
    {"registration", "Registrationen", "* create read update delete history"},
    {"session", "Sitzungen", "* create read update delete expire prolong list history"},
    {"role", "Rollen", "* create read update delete import list history"},
    {"service", "Services", "* create list read update delete import history"},
    {"partner", "Partner", "* create list read update remove restore delete import sync archive unarchive history"},
    {"client", "Klienten", "* create list read update remove restore delete import sync archive unarchive history"},
    {"creditor", "Gläubiger", "* create list read update remove restore delete import archive unarchive history"},
    {"debtor", "Schuldner", "* create list read update remove restore delete import sync archive unarchive history"},
    {"document", "Dokumente", "* create list read update remove restore delete import sync archive unarchive history"},
    {"masterdata", "Stammdaten", "* create list read update delete history"},
    {"region", "Regionen", "* create list read update delete import sync history"},
    {"assignment", "Aufgaben", "* create list read update"},
    {"", "", "assignmentResult"},
    {"assignment", "Aufgaben",
     "state delete restore import sync archive unarchive history pending invalid cancelled to_confirm returned "
     "confirmed rejected processed cancellation_requested cancellation_accepted to_invoice invoiced to_delete"},
    {"assignment-phase", "Aufgabenphase", "* create list read update delete import sync history"},
    {"assignment-type", "Aufgabentypen", "* create list read update delete import sync history"},
    {"assignment-state", "Aufgabenstatus", "* list read sync history"},
    {"system", "", "alpha beta audit"},
    {"scope", "", "all org personal"},
};

// The phrase of an action in the label "<noun> <phrase>".
constexpr std::pair<std::string_view, std::string_view> kActionPhrases[] = {
    {"*", "verwalten"},
    {"create", "erstellen"},
    {"list", "anzeigen"},
    {"read", "lesen"},
    {"update", "bearbeiten"},
    {"remove", "entfernen"},
    {"restore", "wiederherstellen"},
    {"delete", "dauerhaft löschen"},
    {"import", "importieren"},
    {"sync", "synchronisieren"},
    {"archive", "archivieren"},
    {"unarchive", "aus dem Archiv holen"},
    {"history", "Verlauf anzeigen"},
};

// Rows whose label is not made of noun and phrase.
constexpr std::pair<std::string_view, std::string_view> kOwnLabels[] = {
    {"task:assigned", "Aufträge anzeigen (Organisation/Zugewiesene)"},
    {"task:list", "Aufträge anzeigen (Organisation/*)"},
    {"account:token", "Token für einen Account erzeugen"},
    {"session:expire", "Sitzungen ablaufen lassen"},
    {"session:prolong", "Sitzungen verlängern"},
    {"assignmentResult", "Ergebnisse bearbeiten"},
    {"assignment:state", "Aufgabenstatus ändern"},
    {"assignment:pending", "Aufgabenstatus auf Ausstehend setzen"},
    {"assignment:invalid", "Aufgabenstatus auf Ungültig setzen"},
    {"assignment:cancelled", "Aufgabenstatus auf Storniert setzen"},
    {"assignment:to_confirm", "Aufgabenstatus auf Zu bestätigen setzen"},
    {"assignment:returned", "Aufgabenstatus auf Zurückgewiesen setzen"},
    {"assignment:confirmed", "Aufgabenstatus auf Bestätigt setzen"},
    {"assignment:rejected", "Aufgabenstatus auf Abgelehnt setzen"},
    {"assignment:processed", "Aufgabenstatus auf Bearbeitet setzen"},
    {"assignment:cancellation_requested", "Aufgabenstatus auf Rückruf erbeten setzen"},
    {"assignment:cancellation_accepted", "Aufgabenstatus auf Rückruf akzeptiert setzen"},
    {"assignment:to_invoice", "Aufgabenstatus auf Abzurechnen setzen"},
    {"assignment:invoiced", "Aufgabenstatus auf Abgerechnet setzen"},
    {"assignment:to_delete", "Aufgabenstatus auf Zu löschen setzen"},
    {"system:alpha", "Alpha Features freischalten"},
    {"system:beta", "Beta Features freischalten"},
    {"system:audit", "Audit Logs lesen"},
    {"scope:all", "Darf Mandantenübergreifen arbeiten"},
    {"scope:org", "Darf nur im eigenen Mandanten arbeiten"},
    {"scope:personal", "Darf nur auf persönliche zugewiesene Daten zugreifen"},
};

// The further actions of the same resource that an action grants, in order, separated by blanks.
constexpr std::pair<std::string_view, std::string_view> kImpliedActions[] = {
    {"update", "read list"},
    {"read", "list"},
    {"delete", "restore remove list"},
    {"import", "create update list read"},
    {"sync", "create update list read"},
};

// Calls `fn(word)` for each blank-separated word of `words`.
template <class F>
void ForEachWord(std::string_view words, F&& fn) {
  while (!words.empty()) {
    // With no blank left, find returns npos and min clamps the end to the length, so the last word
    // is the whole rest.
    const std::size_t end = std::min(words.find(' '), words.size());
    fn(words.substr(0, end));
    // Skips the word and its blank, clamped so the last word empties the view; "* import" yields
    // "*" and then "import". Two blanks in a row would yield an empty word.
    words.remove_prefix(std::min(end + 1, words.size()));
  }
}

// A table of texts listed under keys.
using TextTable = std::span<const std::pair<std::string_view, std::string_view>>;

// The text listed under `key`, or nullptr.
const std::string_view* Lookup(TextTable table, std::string_view key) {
  // Linear scan of a small static table; the first match wins, and the returned pointer points
  // into the table, so it stays valid for the whole program.
  for (const auto& entry : table) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

// The label of a row made from the table of own labels, or from the noun and the action's phrase.
std::string Label(const RightGroup& group, std::string_view action, const std::string& id) {
  // The full identifier is tried first, so "task:list" takes its own label although "list" has a
  // phrase; "account:create" has no own label and becomes "Accounts erstellen".
  if (const auto* own = Lookup(kOwnLabels, id)) return std::string(*own);
  const auto* phrase = Lookup(kActionPhrases, action);
  // An action without a phrase gives the noun alone.
  return phrase ? std::string(group.noun) + " " + std::string(*phrase) : std::string(group.noun);
}

// Whether `id` is the identifier of the row of `action` in `group`.
bool IsRowID(const RightGroup& group, std::string_view action, std::string_view id) {
  // Bare groups have no prefix, so the whole identifier must be the action.
  if (group.resource.empty()) return id == action;
  // The length check ties prefix and suffix together: for "task" and "read" the identifier must
  // have 9 characters, so "task:xread" fails although it starts with "task" and ends with "read".
  return id.size() == group.resource.size() + 1 + action.size() && id.starts_with(group.resource) &&
         id[group.resource.size()] == ':' && id.ends_with(action);
}

// Only rows made from the action "*" contain one.
bool HasWildcard(std::string_view id) { return id.find('*') != std::string_view::npos; }

// The table with an index from identifier to row, for one expansion.
struct IndexedTable {
  // Each expansion builds its own copy of the table, so no table is shared between threads.
  std::vector<Right> rows = GetSelectableRights();
  // The views point into the strings of rows, so rows must not change once the index is built; on
  // duplicate identifiers emplace keeps the first row.
  std::unordered_map<std::string_view, std::size_t> index;

  IndexedTable() {
    index.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) index.emplace(rows[i].ID, i);
  }
};

// One computation of GetAtomicRights: depth first, each text expanded at most once.
class Expansion {
 public:
  // Expands `text` and everything it grants into the result.
  void Expand(const std::string& text) {
    // Every text is marked before it is handled, so repeats and chains such as delete to restore
    // end here; unknown and wildcard texts are marked too.
    if (!visited_.insert(text).second) return;
    if (text == "*:*") {
      // "*:*" takes every concrete row, bare ones such as "assignmentResult" included, and expands
      // each on its own.
      for (const Right& row : table_.rows) {
        if (!HasWildcard(row.ID)) Expand(row.ID);
      }
      return;
    }
    if (!HasWildcard(text)) {
      // Unknown concrete texts are dropped without error.
      if (const auto at = table_.index.find(text); at != table_.index.end()) {
        // The row is added before its implied actions, which gives first-discovery order:
        // "task:update" yields task:update, task:read, task:list, and update's own later request
        // for task:list stops at visited_.
        result_.push_back(table_.rows[at->second]);
        ExpandImplied(text);
      }
      return;
    }
    // Strips one trailing "*" and then one ":" to get the resource, so "task:*" and "task*" both
    // give the lead "task:". A wildcard elsewhere, or a bare "*", gives a lead that no row starts
    // with ("*:read" gives "*:read:"), so it grants nothing. Bare identifiers are never reached
    // this way.
    std::string_view prefix = text;
    if (prefix.ends_with('*')) prefix.remove_suffix(1);
    if (prefix.ends_with(':')) prefix.remove_suffix(1);
    const std::string lead = std::string(prefix) + ":";
    for (const Right& row : table_.rows) {
      // Wildcard rows are skipped, and each match goes through Expand, so its implied actions and
      // the visited check apply.
      if (row.ID.starts_with(lead) && !HasWildcard(row.ID)) Expand(row.ID);
    }
  }

  // The rights found so far.
  std::vector<Right> Take() { return std::move(result_); }

 private:
  // Only identifiers with a colon have implied actions; the action is the part after the first
  // colon.
  void ExpandImplied(std::string_view id) {
    const std::size_t colon = id.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view resource = id.substr(0, colon);
    const auto* implied = Lookup(kImpliedActions, id.substr(colon + 1));
    if (implied == nullptr) return;
    // Each implied action is requested under the same resource, whether or not such a row exists.
    // "vqr1:import" requests vqr1:create, vqr1:update, vqr1:list and vqr1:read; none of them is in
    // the table, so Expand drops them all.
    ForEachWord(*implied, [&](std::string_view action) { Expand(std::string(resource) + ":" + std::string(action)); });
  }

  IndexedTable table_;
  // Holds the texts as given, not only the identifiers that matched.
  std::unordered_set<std::string> visited_;
  std::vector<Right> result_;
};

// The process-wide cache of expansions, guarded by one read-write lock.
struct AtomicRightsCache {
  std::shared_mutex lock;
  // Keyed by cacheKey; this file only adds or replaces entries and never removes one.
  std::map<std::string, AtomicRights, std::less<>> entries;
};

AtomicRightsCache& Cache() {
  // A function-local static, built once on first use; the language runs that construction only
  // once even when several threads call at the same time.
  static AtomicRightsCache cache;
  return cache;
}

// Always returns at least one part: "" gives one empty part, and "a::b" split on ':' gives "a", ""
// and "b". For the last part, at is npos and substr clamps the overlong length to the rest.
std::vector<std::string> SplitText(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.emplace_back(text.substr(start, at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

}  // namespace

const std::vector<std::string_view>& KnownRelations() {
  // The order is fixed; callers see these five names in this order.
  static const std::vector<std::string_view> relations = {"owner", "partner", "client", "creator", "assignee"};
  return relations;
}

std::vector<Right> GetSelectableRights() {
  std::vector<Right> rows;
  // Only a capacity hint; a longer table still grows the vector.
  rows.reserve(211);
  // Rows follow group order and, within a group, word order, so the bare "assignmentResult" row
  // sits between the two runs of assignment rows.
  for (const RightGroup& group : kRightGroups) {
    ForEachWord(group.actions, [&](std::string_view action) {
      std::string id =
          group.resource.empty() ? std::string(action) : std::string(group.resource) + ":" + std::string(action);
      std::string name = Label(group, action, id);
      rows.push_back(Right{std::move(id), std::move(name)});
    });
  }
  return rows;
}

// Checks the groups directly without building rows; once found is true, the || skips the remaining
// comparisons. Wildcard rows such as "task:*" and bare ones such as "assignmentResult" count as
// selectable.
bool IsSelectableRight(std::string_view id) {
  bool found = false;
  for (const RightGroup& group : kRightGroups) {
    ForEachWord(group.actions, [&](std::string_view action) { found = found || IsRowID(group, action, id); });
  }
  return found;
}

AtomicRights GetAtomicRights(const std::vector<std::string>& rights) {
  // The key ignores order, so ["a","b"] and ["b","a"] share one entry.
  const std::string key = cacheKey(rights);
  AtomicRightsCache& cache = Cache();
  {
    std::shared_lock read(cache.lock);
    // A hit hands out another owner of the same immutable list.
    if (const auto hit = cache.entries.find(key); hit != cache.entries.end()) return hit->second;
  }
  // Computed without any lock, so two threads that miss on the same key may both compute.
  Expansion expansion;
  // Texts are expanded in the caller's order, but the key ignores order, so a cached list is in
  // the order of whichever call stored it last.
  for (const std::string& text : rights) expansion.Expand(text);
  auto result = std::make_shared<const std::vector<Right>>(expansion.Take());
  std::unique_lock write(cache.lock);
  // insert_or_assign replaces a list that a concurrent miss may have stored first; callers that
  // hold the earlier list keep it alive through their shared_ptr.
  cache.entries.insert_or_assign(key, result);
  return result;
}

RightAndRelations splitRightAndRelations(std::string_view text) {
  const std::string_view trimmed = core::TrimSpace(text);
  // Blank input gives an empty base and no relations.
  if (trimmed.empty()) return {};
  const std::vector<std::string> parts = SplitText(trimmed, ':');
  // "task:read" or "task" becomes the whole base, with no relations.
  if (parts.size() <= 2) return {std::string(trimmed), {}};
  // Everything after the second colon is joined back with ":", so colons there survive.
  // "task:read:owner, Client,x,owner" gives the base "task:read" and the relations owner and
  // client. "a:b:owner:client" yields the single piece "owner:client", which is unknown and
  // dropped.
  std::vector<std::string> rest(parts.begin() + 2, parts.end());
  return {parts[0] + ":" + parts[1], normalizeRelations(SplitText(JoinTexts(rest, ":"), ','))};
}

std::vector<std::string> normalizeRelations(const std::vector<std::string>& relations) {
  std::vector<std::string> valid;
  for (const std::string& piece : relations) {
    // Lower-cased and trimmed first, so " Owner" and "owner" count as the same name in the checks
    // below.
    std::string name(core::TrimSpace(core::ToLower(piece)));
    if (name.empty()) continue;
    // Unknown names are dropped without error.
    if (std::ranges::find(KnownRelations(), name) == KnownRelations().end()) continue;
    // The first occurrence keeps its place; later duplicates are skipped.
    if (std::ranges::find(valid, name) != valid.end()) continue;
    valid.push_back(std::move(name));
  }
  return valid;
}

std::string cacheKey(const std::vector<std::string>& rights) {
  // Sorting a copy leaves the input untouched and makes the key independent of order.
  std::vector<std::string> sorted = rights;
  std::ranges::sort(sorted);
  std::string key;
  for (const std::string& text : sorted) {
    // The length prefix keeps the boundaries apart: ["ab","c"] gives "2:ab1:c" and ["a","bc"]
    // gives "1:a2:bc". Duplicates stay, so ["a","a"] and ["a"] get different entries, and an empty
    // list gives the empty key.
    key += std::to_string(text.size());
    key += ':';
    key += text;
  }
  return key;
}

// An empty list gives "", and a single text gives itself.
std::string JoinTexts(const std::vector<std::string>& texts, std::string_view separator) {
  std::string joined;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) joined += separator;
    joined += texts[i];
  }
  return joined;
}

}  // namespace dz::model
