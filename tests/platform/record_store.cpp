/*
 * Keeps JSON records in memory for each API group and resource, and serves them over the routes it
 * adds to the router. Each table is keyed "group/resource" and holds records in insertion order,
 * plus an index from id to vector position. Each record keeps its serialized JSON text, its
 * "status", its last change time, removed and archived flags, and a history list. Every handler
 * takes mu_ before touching tables_, and list responses are built by joining the stored texts
 * rather than reserializing them. Seed and Put fill tables directly, as the seed route and the
 * server program do.
 */
#include "platform/record_store.h"

#include <chrono>

#include "core/base64.h"
#include "core/fmt.h"
#include "platform/random_ids.h"

namespace dz::platform {

namespace {

using httpserver::HttpResponse;
using nlohmann::json;

// An id equal to this counts as absent, so a fresh one is generated; it is also the accountId of
// every history entry.
constexpr std::string_view kNilUuid = "00000000-0000-0000-0000-000000000000";
// Each resource route is registered once under each of these prefixes, so "api/x" and "admin/x"
// are separate tables.
constexpr std::string_view kGroups[] = {"api", "admin"};
// How long a new registration token and a prolonged session are valid.
constexpr std::int64_t kTokenLifetimeMillis = 7LL * 24 * 3600 * 1000;
constexpr std::int64_t kSessionLifetimeMillis = 24LL * 3600 * 1000;

// Unix milliseconds, the same scale as the "since" query parameter, so a record's modified stamp
// compares directly with it.
std::int64_t NowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

HttpResponse NoContent() { return HttpResponse{204, {}, "", false}; }

// Wraps the text as {"message": text}; Create uses this to return the new record's id.
HttpResponse Message(int status, std::string_view text) { return JsonResponse(status, json{{"message", text}}.dump()); }

// Uses at(), so it is only for routes whose pattern has both :resource and :id; otherwise at()
// throws std::out_of_range.
HttpResponse NotFound(const Call& call) {
  return ErrorResponse(404, core::Sprintf("%s %s not found", call.Params.at("resource"), call.Params.at("id")));
}

// The "id" (else "ID") of a record object when it is a usable text.
std::optional<std::string> IdOf(const json& record) {
  auto it = record.find("id");
  if (it == record.end()) it = record.find("ID");
  // An "id" that is present but not a string yields nothing even when "ID" is usable, because the
  // fallback runs only when "id" is missing.
  if (it == record.end() || !it->is_string()) return std::nullopt;
  std::string id = it->get<std::string>();
  if (id.empty() || id == kNilUuid) return std::nullopt;
  return id;
}

// Missing or non-text status gives "", so such records match only lists without a status filter.
std::string StatusOf(const json& record) {
  const auto it = record.find("status");
  return it != record.end() && it->is_string() ? it->get<std::string>() : "";
}

// The API group of a routed call: its path's first segment.
std::string GroupOf(const Call& call) { return call.Path.substr(1, call.Path.find('/', 1) - 1); }

// These are templates so that List and Updates can take plain function pointers such as
// &Active<Stored>; an archived record that is also removed counts only as removed.
bool Active(const auto& r) { return !r.removed && !r.archived; }
bool ArchivedOnly(const auto& r) { return r.archived && !r.removed; }
bool RemovedOnly(const auto& r) { return r.removed; }
bool Any(const auto&) { return true; }

// A generated record in the shape of a partner, numbered `n`.
std::string GeneratedRecord(std::size_t n) {
  // The id equals NumberedUuidText(n), the same id Seed stores it under, so a Read by that id
  // returns this text; "Capacity" cycles 0..49, e.g. n = 123 gives 23.
  const std::string num = std::to_string(n);
  std::string s;
  s.reserve(400);
  s += R"({"id":")" + NumberedUuidText(n) + R"(","ref":"P-)" + num + R"(","companyName":"Firma )" + num +
       R"( GmbH & Co. KG","email":"info)" + num + R"(@example.com","phone":"+49 30 )" + num +
       R"(","firstName":"Anna","lastName":"Muster)" + num + R"(","street":"Hauptstraße )" + num +
       R"(","city":"Berlin","zip":"10115","country":"DE","bankName":"Testbank","iban":"DE89370400440532013000",)" +
       R"("generalManager":"Max Mustermann","Capacity":)" + std::to_string(n % 50) + "}";
  return s;
}

}  // namespace

// Splits on '&' and compares the part before its first '=' with the name exactly, without
// percent-decoding; the first match wins. For "since=5&status=open", "status" gives "open", and a
// bare "flag" gives "".
std::optional<std::string> QueryValue(std::string_view query, std::string_view name) {
  std::size_t start = 0;
  while (start <= query.size()) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string_view part = query.substr(start, end - start);
    const std::size_t eq = part.find('=');
    if (part.substr(0, eq) == name) return std::string(eq == std::string_view::npos ? "" : part.substr(eq + 1));
    start = end + 1;
  }
  return std::nullopt;
}

namespace {

// Reads the optional query parameter "since" (Unix milliseconds) into `since`; false when it is not a number.
bool SinceOf(const Call& call, std::int64_t& since) {
  // A missing parameter leaves `since` as the caller set it (0, which keeps every record);
  // std::stoll accepts a leading number, so "12abc" reads as 12, while non-numeric or out-of-range
  // text fails.
  const auto v = QueryValue(call.Query, "since");
  if (!v) return true;
  try {
    since = std::stoll(*v);
    return true;
  } catch (...) {
    return false;
  }
}

// The bytes of a sync body (one JSON text holding Base64), or nothing with `error` set.
std::optional<std::string> SyncBytes(const Call& call, std::string& error) {
  // Parsing without exceptions turns malformed JSON into a discarded value, which fails the string
  // check and reports the first error.
  const json body = json::parse(call.Http.Body, nullptr, false);
  if (!body.is_string()) {
    error = "sync expects one JSON text of Base64";
    return std::nullopt;
  }
  auto bytes = core::Base64Decode(body.get<std::string>());
  if (!bytes) {
    error = "sync expects Base64";
    return std::nullopt;
  }
  return std::move(*bytes);
}

}  // namespace

// operator[] creates an empty table on first mention, so an unknown resource lists as [] rather
// than 404.
RecordStore::Table& RecordStore::TableOf(const std::string& group, const std::string& resource) {
  return tables_[group + "/" + resource];
}

// The pointer aims into the records vector, so Store's push_back and Erase invalidate it; callers
// look the record up again after storing.
RecordStore::Stored* RecordStore::Find(Table& table, std::string_view id) {
  const auto it = table.index.find(id);
  return it == table.index.end() ? nullptr : &table.records[it->second];
}

// Replacing keeps the old history but takes every other field from the new record, including its
// removed and archived flags; a new record goes at the end, so its index entry is its position.
void RecordStore::Store(Table& table, Stored record) {
  if (Stored* old = Find(table, record.id)) {
    record.history = std::move(old->history);
    *old = std::move(record);
    return;
  }
  table.index.emplace(record.id, table.records.size());
  table.records.push_back(std::move(record));
}

// Erasing shifts later records down a slot, so the whole index is rebuilt: deleting position 1 of
// 3 moves the record at 2 to 1.
void RecordStore::Erase(Table& table, std::string_view id) {
  const auto it = table.index.find(id);
  if (it == table.index.end()) return;
  table.records.erase(table.records.begin() + static_cast<std::ptrdiff_t>(it->second));
  table.index.clear();
  for (std::size_t i = 0; i < table.records.size(); ++i) table.index.emplace(table.records[i].id, i);
}

// "type" is the HistoryKind's integer value and the display name comes from the calling session.
void RecordStore::AddHistory(Stored& record, const std::string& resource, HistoryKind kind, const Session& session) {
  record.history.push_back(json{{"entityId", record.id},
                                {"timestamp", NowMillis()},
                                {"type", static_cast<int>(kind)},
                                {"entityType", resource},
                                {"accountId", kNilUuid},
                                {"accountDisplayName", session.AccountName}});
}

// The first pass sums every text plus a comma to reserve an upper bound, avoiding reallocation on
// large seeded tables. Records are emitted in insertion order when the predicate keeps them,
// modified is at least `since`, and the status matches if one is given. No match gives "[]".
std::string RecordStore::ListText(const Table& table, bool (*keep)(const Stored&), std::int64_t since,
                                  const std::string& status) {
  std::size_t size = 2;
  for (const Stored& r : table.records) size += r.text.size() + 1;
  std::string out;
  out.reserve(size);
  out += '[';
  bool first = true;
  for (const Stored& r : table.records) {
    if (!keep(r) || r.modified < since || (!status.empty() && r.status != status)) continue;
    if (!first) out += ',';
    first = false;
    out += r.text;
  }
  out += ']';
  return out;
}

// Ids run from first to first + count - 1, so seeding the same numbers again replaces those
// records, keeping their history, instead of adding more; all share one timestamp.
void RecordStore::Seed(const std::string& group, const std::string& resource, std::size_t count, std::size_t first) {
  std::lock_guard lock(mu_);
  Table& table = TableOf(group, resource);
  table.records.reserve(table.records.size() + count);
  const std::int64_t now = NowMillis();
  for (std::size_t n = first; n < first + count; ++n) {
    Store(table, Stored{NumberedUuidText(n), GeneratedRecord(n), "", now, false, false, {}});
  }
}

// A record without a usable id is dropped silently; the text is stored as given, without writing
// the id back.
void RecordStore::Put(const std::string& group, const std::string& resource, const json& record) {
  const auto id = IdOf(record);
  if (!id) return;
  std::lock_guard lock(mu_);
  Store(TableOf(group, resource), Stored{*id, record.dump(), StatusOf(record), NowMillis(), false, false, {}});
}

// The auth object and this are captured by reference, so both must outlive the router; every route
// but the seed route checks the bearer session on each call, and guarded ones also pass it on for
// history entries.
void RecordStore::AddRoutes(Router& router, const DeviceAuth& auth) {
  // Every resource route needs an open session.
  auto guarded = [&auth, this](HttpResponse (RecordStore::*route)(const Call&, const Session&)) -> Route {
    return [&auth, this, route](const Call& call) {
      const auto session = auth.Authorize(call.Http);
      if (!session) return ErrorResponse(401, "unauthorized");
      return (this->*route)(call, *session);
    };
  };
  auto plain = [&auth](std::function<HttpResponse(const Call&)> fn) -> Route {
    return [&auth, fn = std::move(fn)](const Call& call) {
      if (!auth.Authorize(call.Http)) return ErrorResponse(401, "unauthorized");
      return fn(call);
    };
  };

  // The fixed routes come first: "/api/sync" and "/api/updates" also fit the resource patterns.
  router.Add("POST", "/api/sync", plain([this](const Call& c) { return GlobalSync(c); }));
  router.Add("GET", "/api/updates", plain([this](const Call& c) { return GlobalUpdates(c); }));
  // These routes work on the fixed tables admin/account, admin/session and admin/token whatever
  // the group.
  router.Add("POST", "/admin/account/:id/token", plain([this](const Call& c) { return AccountToken(c); }));
  // Expiry with 0 stamps expiresAt as now; prolong sets it a day ahead.
  router.Add("POST", "/admin/session/:id/expire", plain([this](const Call& c) { return SessionExpiry(c, 0); }));
  router.Add("POST", "/admin/session/:id/prolong",
             plain([this](const Call& c) { return SessionExpiry(c, kSessionLifetimeMillis); }));
  router.Add("POST", "/admin/account/:id/enable", plain([this](const Call& c) { return Enable(c, true); }));
  router.Add("POST", "/admin/account/:id/disable", plain([this](const Call& c) { return Enable(c, false); }));
  // The literal suffixes are added before base + "/:id", which "/list" and the others would also
  // fit.
  for (std::string_view g : kGroups) {
    const std::string base = "/" + std::string(g) + "/:resource";
    router.Add("GET", base + "/list", plain([this](const Call& c) { return List(c, "list"); }));
    router.Add("GET", base + "/archived", plain([this](const Call& c) { return List(c, "archived"); }));
    router.Add("GET", base + "/removed", plain([this](const Call& c) { return List(c, "removed"); }));
    router.Add("GET", base + "/updates", plain([this](const Call& c) { return Updates(c); }));
    router.Add("POST", base + "/import", guarded(&RecordStore::Import));
    router.Add("POST", base + "/sync", plain([this](const Call& c) { return Sync(c); }));
    // The bare GET is the export, the only list honouring "since" and "status".
    router.Add("GET", base, plain([this](const Call& c) { return List(c, "export"); }));
    router.Add("POST", base, guarded(&RecordStore::Create));
    router.Add("GET", base + "/:id", plain([this](const Call& c) { return Read(c); }));
    router.Add("PUT", base + "/:id", guarded(&RecordStore::Update));
    router.Add("DELETE", base + "/:id", guarded(&RecordStore::Delete));
    // Written out rather than through guarded, because Move also needs the action name.
    for (std::string_view action : {"remove", "restore", "archive", "unarchive"}) {
      const std::string a(action);
      router.Add("POST", base + "/:id/" + a, [&auth, this, a](const Call& call) {
        const auto session = auth.Authorize(call.Http);
        if (!session) return ErrorResponse(401, "unauthorized");
        return Move(call, *session, a);
      });
    }
    router.Add("GET", base + "/:id/history", plain([this](const Call& c) { return History(c); }));
  }
  // No session check here, so seeding needs no sign-in.
  router.Add("POST", "/_test/seed", [this](const Call& c) { return SeedRoute(c); });
}

// A usable client id is kept, else a random UUID is made; writing it back as "id" keeps it in the
// stored text even when the client sent "ID". A duplicate id is refused with 409.
HttpResponse RecordStore::Create(const Call& call, const Session& s) {
  json body = json::parse(call.Http.Body, nullptr, false);
  if (!body.is_object()) return ErrorResponse(400, "a record must be a JSON object");
  const std::string id = IdOf(body).value_or(NewUuidText());
  body["id"] = id;
  const std::string& resource = call.Params.at("resource");
  std::lock_guard lock(mu_);
  Table& table = TableOf(GroupOf(call), resource);
  if (Find(table, id)) return ErrorResponse(409, core::Sprintf("%s %s exists", resource, id));
  Store(table, Stored{id, body.dump(), StatusOf(body), NowMillis(), false, false, {}});
  AddHistory(*Find(table, id), resource, HistoryKind::Create, s);
  return Message(201, id);
}

// Returns the record whatever its removed or archived flags.
HttpResponse RecordStore::Read(const Call& call) {
  std::lock_guard lock(mu_);
  Table& table = TableOf(GroupOf(call), call.Params.at("resource"));
  const Stored* r = Find(table, call.Params.at("id"));
  if (!r) return NotFound(call);
  return JsonResponse(200, r->text);
}

// The path id overrides any id in the body; flags and history are kept and an unknown id gives 404
// rather than creating a record.
HttpResponse RecordStore::Update(const Call& call, const Session& s) {
  json body = json::parse(call.Http.Body, nullptr, false);
  if (!body.is_object()) return ErrorResponse(400, "a record must be a JSON object");
  const std::string& id = call.Params.at("id");
  body["id"] = id;
  std::lock_guard lock(mu_);
  Table& table = TableOf(GroupOf(call), call.Params.at("resource"));
  Stored* r = Find(table, id);
  if (!r) return NotFound(call);
  r->text = body.dump();
  r->status = StatusOf(body);
  r->modified = NowMillis();
  AddHistory(*r, call.Params.at("resource"), HistoryKind::Update, s);
  return Message(200, "updated");
}

// Removes the record and its history from the table, unlike the remove action, which only sets a
// flag.
HttpResponse RecordStore::Delete(const Call& call, const Session&) {
  std::lock_guard lock(mu_);
  Table& table = TableOf(GroupOf(call), call.Params.at("resource"));
  if (!Find(table, call.Params.at("id"))) return NotFound(call);
  Erase(table, call.Params.at("id"));
  return NoContent();
}

// Any action other than the first three is treated as unarchive; the four registered names are the
// only callers. Touching modified makes the change show in updates.
HttpResponse RecordStore::Move(const Call& call, const Session& s, std::string_view action) {
  std::lock_guard lock(mu_);
  Table& table = TableOf(GroupOf(call), call.Params.at("resource"));
  Stored* r = Find(table, call.Params.at("id"));
  if (!r) return NotFound(call);
  HistoryKind kind = HistoryKind::Remove;
  if (action == "remove") {
    r->removed = true;
  } else if (action == "restore") {
    r->removed = false;
    kind = HistoryKind::Restore;
  } else if (action == "archive") {
    r->archived = true;
    kind = HistoryKind::Archive;
  } else {
    r->archived = false;
    kind = HistoryKind::Unarchive;
  }
  r->modified = NowMillis();
  AddHistory(*r, call.Params.at("resource"), kind, s);
  return NoContent();
}

// Rewrites only "enabled" in the account's text, and adds no history entry.
HttpResponse RecordStore::Enable(const Call& call, bool enabled) {
  std::lock_guard lock(mu_);
  Stored* r = Find(TableOf("admin", "account"), call.Params.at("id"));
  if (!r) return ErrorResponse(404, core::Sprintf("account %s not found", call.Params.at("id")));
  json body = json::parse(r->text, nullptr, false);
  body["enabled"] = enabled;
  r->text = body.dump();
  r->modified = NowMillis();
  return NoContent();
}

// "list" and "export" both keep active records; only "export" reads "since" and "status".
HttpResponse RecordStore::List(const Call& call, std::string_view which) {
  std::int64_t since = 0;
  std::string status;
  if (which == "export") {
    if (!SinceOf(call, since)) return ErrorResponse(400, "since must be Unix milliseconds");
    status = QueryValue(call.Query, "status").value_or("");
  }
  bool (*keep)(const Stored&) = &Active<Stored>;
  if (which == "archived") keep = &ArchivedOnly<Stored>;
  if (which == "removed") keep = &RemovedOnly<Stored>;
  std::lock_guard lock(mu_);
  return JsonResponse(200, ListText(TableOf(GroupOf(call), call.Params.at("resource")), keep, since, status));
}

// Each element is stored with its own timestamp and replaces a record with the same id, whose
// flags are reset to false. History records Update for a known id and Create otherwise. The first
// non-object element stops the loop with 400; elements before it stay stored.
HttpResponse RecordStore::Import(const Call& call, const Session& s) {
  const json body = json::parse(call.Http.Body, nullptr, false);
  if (!body.is_array()) return ErrorResponse(400, "an import must be a JSON array of records");
  const std::string& resource = call.Params.at("resource");
  std::lock_guard lock(mu_);
  Table& table = TableOf(GroupOf(call), resource);
  for (json record : body) {
    if (!record.is_object()) return ErrorResponse(400, "an import must be a JSON array of records");
    const std::string id = IdOf(record).value_or(NewUuidText());
    record["id"] = id;
    const bool known = Find(table, id) != nullptr;
    Store(table, Stored{id, record.dump(), StatusOf(record), NowMillis(), false, false, {}});
    AddHistory(*Find(table, id), resource, known ? HistoryKind::Update : HistoryKind::Create, s);
  }
  // The count is the array's length, e.g. three elements give "3 imported".
  return Message(200, core::Sprintf("%d imported", body.size()));
}

// Only decodes the body and reports its byte count; nothing is stored.
HttpResponse RecordStore::Sync(const Call& call) {
  std::string error;
  const auto bytes = SyncBytes(call, error);
  if (!bytes) return ErrorResponse(400, error);
  return JsonResponse(200, json{{"resource", call.Params.at("resource")}, {"bytes", bytes->size()}}.dump());
}

// Includes removed and archived records, so a client sees those moves as changes.
HttpResponse RecordStore::Updates(const Call& call) {
  std::int64_t since = 0;
  if (!SinceOf(call, since)) return ErrorResponse(400, "since must be Unix milliseconds");
  std::lock_guard lock(mu_);
  return JsonResponse(200, ListText(TableOf(GroupOf(call), call.Params.at("resource")), &Any<Stored>, since, ""));
}

// Entries come in the order they were added; seeded and Put records have none.
HttpResponse RecordStore::History(const Call& call) {
  std::lock_guard lock(mu_);
  const Stored* r = Find(TableOf(GroupOf(call), call.Params.at("resource")), call.Params.at("id"));
  if (!r) return NotFound(call);
  return JsonResponse(200, json(r->history).dump());
}

// Records are stored before the count is generated; "count" must be an unsigned integer and
// "first" defaults to 0.
HttpResponse RecordStore::SeedRoute(const Call& call) {
  const json body = json::parse(call.Http.Body, nullptr, false);
  if (!body.is_object() || !body.value("group", json()).is_string() || !body.value("resource", json()).is_string()) {
    return ErrorResponse(400, R"(a seed needs "group" and "resource")");
  }
  const std::string group = body["group"], resource = body["resource"];
  if (const auto records = body.find("records"); records != body.end() && records->is_array()) {
    for (const json& r : *records) Put(group, resource, r);
  }
  if (const auto count = body.find("count"); count != body.end() && count->is_number_unsigned()) {
    Seed(group, resource, count->get<std::size_t>(), body.value("first", std::size_t{0}));
  }
  return NoContent();
}

// The token lasts seven days from now and is stored in admin/token under an "rt-" id; a missing
// "fullName" gives "".
HttpResponse RecordStore::AccountToken(const Call& call) {
  const std::string& account = call.Params.at("id");
  std::lock_guard lock(mu_);
  const Stored* owner = Find(TableOf("admin", "account"), account);
  if (!owner) return ErrorResponse(404, core::Sprintf("account %s not found", account));
  const json accountRecord = json::parse(owner->text, nullptr, false);
  const std::int64_t now = NowMillis();
  json token{{"id", "rt-" + NewUuidText()},
             {"accountId", account},
             {"accountFullName", accountRecord.value("fullName", "")},
             {"createdAt", now},
             {"expiresAt", now + kTokenLifetimeMillis},
             {"multiUse", false}};
  Store(TableOf("admin", "token"), Stored{token["id"].get<std::string>(), token.dump(), "", now, false, false, {}});
  return JsonResponse(200, token.dump());
}

// expiresAt becomes now plus validFor, and modified is bumped so the session shows in updates.
HttpResponse RecordStore::SessionExpiry(const Call& call, std::int64_t validFor) {
  std::lock_guard lock(mu_);
  Stored* r = Find(TableOf("admin", "session"), call.Params.at("id"));
  if (!r) return ErrorResponse(404, core::Sprintf("session %s not found", call.Params.at("id")));
  json body = json::parse(r->text, nullptr, false);
  r->modified = NowMillis();
  body["expiresAt"] = r->modified + validFor;
  r->text = body.dump();
  return NoContent();
}

// Like Sync, it only checks and measures the body.
HttpResponse RecordStore::GlobalSync(const Call& call) {
  std::string error;
  const auto bytes = SyncBytes(call, error);
  if (!bytes) return ErrorResponse(400, error);
  return JsonResponse(200, json{{"received", bytes->size()}, {"status", "synchronized"}}.dump());
}

// Each table's changed records are reparsed so they nest as JSON; tables with none are left out.
HttpResponse RecordStore::GlobalUpdates(const Call& call) {
  std::int64_t since = 0;
  if (!SinceOf(call, since)) return ErrorResponse(400, "since must be Unix milliseconds");
  // One member per resource with changes since then: "group/resource" to its changed records.
  json out = json::object();
  std::lock_guard lock(mu_);
  for (const auto& [name, table] : tables_) {
    const std::string text = ListText(table, &Any<Stored>, since, "");
    if (text != "[]") out[name] = json::parse(text);
  }
  return JsonResponse(200, out.dump());
}

}  // namespace dz::platform
