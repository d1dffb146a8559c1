#include "client/handler.h"

#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "client/auth.h"
#include "client/config.h"
#include "client/idcache.h"
#include "client/json_list_upload.h"
#include "core/base64.h"
#include "core/fmt.h"
#include "core/i18n.h"
#include "core/output.h"
#include "core/types/json_text.h"
#include "core/url.h"
#include "recordio/json_reader.h"
#include "recordio/json_writer.h"
#include "recordio/table_limits.h"
#include "recordio/validation.h"

namespace dz::client {

namespace {

using namespace std::chrono_literals;
using recordio::ConstView;
using recordio::MutView;

constexpr auto kSingleTimeout = 10s;
constexpr auto kListTimeout = 60s;
constexpr auto kExportTimeout = 300s;
constexpr auto kImportTimeout = 600s;

// Imports above this many records get a note that they take time.
constexpr std::size_t kLargeImport = 1000;

constexpr int kCreated = 201;
constexpr int kOK = 200;
constexpr int kNoContent = 204;

// A GET of JSON whose answer may have at most `maxAnswer` bytes.
FetchOptions AcceptJSON(std::size_t maxAnswer) {
  return FetchOptions{HeaderMap{{"Accept", "application/json"}}, std::nullopt, maxAnswer};
}

// A request with a JSON body (or none yet, for a body source) whose answer may have at most
// `maxAnswer` bytes.
FetchOptions SendJSON(std::optional<std::string> body, std::size_t maxAnswer) {
  return FetchOptions{HeaderMap{{"Content-Type", "application/json"}}, std::move(body), maxAnswer};
}

// Whether a byte may stand unescaped in one path segment: letters, digits and "-._~$&+:=@".
bool IsSegmentByte(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case '$':
    case '&':
    case '+':
    case ':':
    case '=':
    case '@':
      return true;
    default:
      return false;
  }
}

// The identifier as one percent-escaped path segment.
std::string EscapeSegment(std::string_view id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(id.size());
  for (const char ch : id) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsSegmentByte(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// Fails when the records of a list do not tell their identifier (an empty list never does).
core::Status CheckRecordsHaveIDs(ConstView list, std::string_view resource) {
  const recordio::TypeInfo& t = *list.type;
  if (t.size(list.data) > 0 && t.element().getID == nullptr) {
    return core::Fail(core::Errorf("DTO type of resource %s does not implement GetID()", resource));
  }
  return {};
}

// The identifiers of a decoded list, in order, empty ones left out. Fails when the records do not
// tell their identifier.
core::Result<std::vector<std::string>> CollectIDs(ConstView list, std::string_view resource) {
  if (auto st = CheckRecordsHaveIDs(list, resource); !st) return core::Fail(st.error());
  const recordio::TypeInfo& t = *list.type;
  const std::size_t n = t.size(list.data);
  std::vector<std::string> ids;
  if (n == 0) return ids;
  const recordio::TypeInfo& element = t.element();
  ids.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::string id = element.getID(t.listAt(list.data, i));
    if (!id.empty()) ids.push_back(std::move(id));
  }
  return ids;
}

// Why the answer to an import does not tell of an import done, or nothing when it does. The
// platform answers an import with a JSON object that holds its message and no "error" text, or
// with no content; a proxy or a failing server in front of it may answer 200 with anything else.
std::optional<std::string> NotAnImportAnswer(const IxResponse& res) {
  const std::size_t first = res.Body.find_first_not_of(" \t\r\n");
  if (first == std::string::npos && res.Status == kNoContent) return std::nullopt;
  const auto json = first == std::string::npos || res.Body[first] != '{'
                        ? nlohmann::json()
                        : nlohmann::json::parse(res.Body, nullptr, false);
  if (!json.is_object()) {
    return core::Sprintf("the answer %s %q is not the platform's import answer", res.StatusText,
                         ServerTextForError(res.Body));
  }
  if (const auto e = json.find("error"); e != json.end() && e->is_string() && !e->get_ref<const std::string&>().empty())
    return core::Sprintf("the answer %s reports an error: %s", res.StatusText,
                         ServerTextForError(e->get<std::string>()));
  return std::nullopt;
}

// The error of a status other than the expected one: the catalogue text of `key` with the
// reply's status text and message.
core::Error FailedStatus(std::string_view key, const IxResponse& res) {
  return core::i18n::Errorf(key, res.StatusText, ServerTextForError(res.Message));
}

}  // namespace

core::Status DecodeReply(const std::string& body, MutView target) {
  recordio::JSONReadOptions options;
  options.allowUnknownKeys = true;
  options.readableTail = body.capacity() - body.size();
  if (auto st = recordio::ReadJSONInto(target, body, options); !st) {
    return core::Fail(core::Errorf("JSON unmarshal: %w", st.error()));
  }
  return {};
}

namespace {

// Decodes a list answer as DecodeReply does, while it arrives: the answer is never held whole.
class ListReplyDecoder : public BodySink {
 public:
  // A decoder into `list` that refuses an answer whose records take more than kAnswerLimit allows
  // it, as soon as they do.
  explicit ListReplyDecoder(MutView list)
      : decoder_(list, recordio::JSONReadOptions{
                           .allowUnknownKeys = true, .boundByInput = true, .limit = recordio::kAnswerLimit}) {}

  void Announced(std::size_t bytes) override { decoder_.ExpectBytes(bytes); }
  core::Status Take(std::string_view piece) override { return decoder_.Take(piece); }

  // Whether a piece was refused already.
  bool Failed() const { return decoder_.Failed(); }
  // Ends the answer, after `rest` (a body that was collected instead, as a dry run's); the
  // decoding's outcome.
  core::Status Finish(std::string_view rest) {
    if (!rest.empty()) (void)decoder_.Take(rest);
    auto st = decoder_.Finish();
    if (st || recordio::IsSizeLimitError(st.error())) return st;
    return core::Fail(core::Errorf("JSON unmarshal: %w", st.error()));
  }

 private:
  recordio::JSONListDecoder decoder_;
};

}  // namespace

std::string SyncBody(std::string_view bytes) {
  std::string body;
  core::AppendJSONString(body, core::Base64Encode(bytes));
  return body;
}

ResourceHandler::ResourceHandler(std::string resource, std::string group, std::string use)
    : Resource(std::move(resource)), Group(std::move(group)), Use(std::move(use)) {}

std::string ResourceHandler::CollectionPath(std::string_view suffix) const {
  return "/" + Group + "/" + Resource + std::string(suffix);
}

core::Result<std::string> ResourceHandler::RecordPath(std::string_view id, std::string_view suffix) const {
  if (id == "." || id == "..") return core::Fail(core::Errorf("invalid identifier %q", id));
  return CollectionPath("/" + EscapeSegment(id) + std::string(suffix));
}

core::Result<std::string> ResourceHandler::CreateRecord(ConstView record) const {
  auto body = recordio::ToJSON(record);
  if (!body) return core::Fail(body.error());
  const std::string path = CollectionPath("");
  auto url = GetUrl(path);
  if (!url) return core::Fail(url.error());
  auto res = FetchAuthorized(*url, "POST", SendJSON(std::move(*body), kRecordAnswerBytes), kSingleTimeout);
  if (!res) return core::Fail(RequestError("POST", path, res.error()));
  if (res->Status != kCreated) return core::Fail(FailedStatus("create_failed", *res));
  return res->Message;
}

core::Status ResourceHandler::GetByIDInto(std::string_view id, MutView record) const {
  auto path = RecordPath(id, "");
  if (!path) return core::Fail(path.error());
  auto url = GetUrl(*path);
  if (!url) return core::Fail(url.error());
  auto res = FetchAuthorized(*url, "GET", AcceptJSON(kRecordAnswerBytes), kSingleTimeout);
  // The text names the path as requested: "/<group>/<resource>" and the escaped identifier.
  if (!res) {
    return core::Fail(core::i18n::Errorf("http_get_resource_error", CollectionPath("").substr(1), EscapeSegment(id),
                                         res.error().Text()));
  }
  if (res->Status != kOK)
    return core::Fail(core::i18n::Errorf("not_found", Resource, res->StatusText, ServerTextForError(res->Message)));
  return DecodeReply(res->Body, record);
}

core::Status ResourceHandler::UpdateRecord(ConstView record, std::string_view id) const {
  auto body = recordio::ToJSON(record);
  if (!body) return core::Fail(body.error());
  auto path = RecordPath(id, "");
  if (!path) return core::Fail(path.error());
  auto url = GetUrl(*path);
  if (!url) return core::Fail(url.error());
  auto res = FetchAuthorized(*url, "PUT", SendJSON(std::move(*body), kRecordAnswerBytes), kSingleTimeout);
  if (!res) return core::Fail(RequestError("PUT", *path, res.error()));
  if (res->Status != kOK) return core::Fail(FailedStatus("update_failed", *res));
  return {};
}

core::Status ResourceHandler::SimpleAction(std::string_view action, std::string_view id,
                                           std::string_view failedKey) const {
  const bool del = action == "delete";
  const std::string_view method = del ? "DELETE" : "POST";
  auto path = RecordPath(id, del ? "" : "/" + std::string(action));
  if (!path) return core::Fail(path.error());
  auto url = GetUrl(*path);
  if (!url) return core::Fail(url.error());
  auto res = FetchAuthorized(*url, method, std::nullopt, kSingleTimeout);
  if (!res) return core::Fail(RequestError(method, *path, res.error()));
  if (res->Status != kNoContent) return core::Fail(FailedStatus(failedKey, *res));
  return {};
}

core::Status ResourceHandler::Delete(std::string_view id) const { return SimpleAction("delete", id, "delete_failed"); }
core::Status ResourceHandler::Remove(std::string_view id) const { return SimpleAction("remove", id, "remove_failed"); }
core::Status ResourceHandler::Restore(std::string_view id) const {
  return SimpleAction("restore", id, "restore_failed");
}
core::Status ResourceHandler::Archive(std::string_view id) const {
  return SimpleAction("archive", id, "archive_failed");
}
core::Status ResourceHandler::Unarchive(std::string_view id) const {
  return SimpleAction("unarchive", id, "unarchive_failed");
}

core::Status ResourceHandler::AccountAction(std::string_view action, std::string_view id,
                                            std::string_view failedKey) const {
  if (id == "." || id == "..") return core::Fail(core::Errorf("invalid identifier %q", id));
  const std::string path = "/admin/account/" + EscapeSegment(id) + "/" + std::string(action);
  auto url = GetUrl(path);
  if (!url) return core::Fail(url.error());
  auto res = FetchAuthorized(*url, "POST", FetchOptions{HeaderMap{}, std::nullopt}, kSingleTimeout);
  if (!res) return core::Fail(RequestError("POST", path, res.error()));
  if (res->Status != kNoContent) return core::Fail(FailedStatus(failedKey, *res));
  return {};
}

core::Status ResourceHandler::Enable(std::string_view id) const { return AccountAction("enable", id, "enable_failed"); }
core::Status ResourceHandler::Disable(std::string_view id) const {
  return AccountAction("disable", id, "disable_failed");
}

core::Status ResourceHandler::FetchList(std::string_view path, std::string_view query, MutView list,
                                        std::string_view failedKey) const {
  auto url = GetUrl(path);
  if (!url) return core::Fail(url.error());
  const bool export_ = failedKey == "export_failed";
  ListReplyDecoder decoder(list);
  FetchOptions options = AcceptJSON(kListAnswerBytes);
  options.Sink = &decoder;
  auto res =
      FetchAuthorized(*url + std::string(query), "GET", std::move(options), export_ ? kExportTimeout : kListTimeout);
  const ConstView records{list.type, list.data};
  const core::Status got = [&]() -> core::Status {
    if (decoder.Failed()) return decoder.Finish("");
    if (!res) return core::Fail(core::i18n::Errorf("http_get_error", path.substr(1), res.error().Text()));
    if (res->Status != kOK) return core::Fail(FailedStatus(failedKey, *res));
    if (auto st = decoder.Finish(res->Body); !st) return st;
    return CheckRecordsHaveIDs(records, Resource);
  }();
  if (!got) {
    // What arrived before the failure is no list.
    list.type->clear(list.data);
    return got;
  }
  // A cache that cannot be written only makes later prefix lookups ask the server again.
  (void)WriteIDCache(records);
  return {};
}

core::Status ResourceHandler::ListInto(MutView list) const {
  return FetchList(CollectionPath("/list"), "", list, "list_failed");
}

core::Status ResourceHandler::ExportInto(MutView list, std::string_view query) const {
  return FetchList(CollectionPath(""), query, list, "export_failed");
}

core::Result<std::string> ResourceHandler::ExportText() const {
  const std::string path = CollectionPath("");
  auto url = GetUrl(path);
  if (!url) return core::Fail(url.error());
  auto res = FetchAuthorized(*url, "GET", AcceptJSON(kListAnswerBytes), kExportTimeout);
  if (!res) return core::Fail(core::i18n::Errorf("http_get_error", path.substr(1), res.error().Text()));
  if (res->Status != kOK) return core::Fail(FailedStatus("export_failed", *res));
  return std::move(res->Body);
}

core::Status ResourceHandler::ExportArchivedInto(MutView list) const {
  return FetchList(CollectionPath("/archived"), "", list, "export_failed");
}

core::Status ResourceHandler::ExportRemovedInto(MutView list) const {
  return FetchList(CollectionPath("/removed"), "", list, "export_failed");
}

core::Status ResourceHandler::ImportRecords(ConstView list) const {
  const ClientContext ctx = GetClientContext();
  const recordio::TypeInfo& t = *list.type;
  const std::size_t n = t.size(list.data);
  core::WriteStderr(core::Sprintf("Validating %d %s objects\n", n, Resource));
  std::vector<ConstView> records;
  records.reserve(n);
  for (std::size_t i = 0; i < n; ++i) records.push_back(ConstView{&t.element(), t.listAt(list.data, i)});
  if (auto st = recordio::ValidateAll(ctx.Language, records); !st) return st;
  // The body is written while it is sent, so it never lies in memory whole beside the records.
  auto upload = JSONListUpload::For(list);
  if (!upload) return core::Fail(upload.error());
  FetchOptions options = SendJSON(std::nullopt, kListAnswerBytes);
  options.Source = &*upload;
  return SendImport(std::move(options), n);
}

core::Status ResourceHandler::ImportText(std::string body, std::size_t count) const {
  return SendImport(SendJSON(std::move(body), kListAnswerBytes), count);
}

core::Status ResourceHandler::SendImport(FetchOptions request, std::size_t count) const {
  core::WriteStderr(core::Sprintf("Sending %d valid %s objects to server\n", count, Resource));
  if (count > kLargeImport) {
    core::WriteStderr(core::Sprintf("Importing a large number of objects (%d). This may take some time.\n", count));
  }
  const std::string path = CollectionPath("/import");
  auto url = GetUrl(path);
  if (!url) return core::Fail(url.error());
  // The answer to a bulk write may honestly speak of every record sent.
  auto res = FetchAuthorized(*url, "POST", std::move(request), kImportTimeout);
  if (!res) return core::Fail(RequestError("POST", path, res.error()));
  if (!res->OK()) return core::Fail(FailedStatus("import_failed", *res));
  if (auto why = NotAnImportAnswer(*res)) return core::Fail(core::Errorf("HTTP POST %s: %s", path, *why));
  return {};
}

core::Result<nlohmann::json> ResourceHandler::Sync(std::string_view bytes) const {
  const std::string path = CollectionPath("/sync");
  auto url = GetUrl(path);
  if (!url) return core::Fail(url.error());
  auto res = FetchAuthorized(*url, "POST", SendJSON(SyncBody(bytes), kListAnswerBytes), kExportTimeout);
  if (!res) return core::Fail(RequestError("POST", path, res.error()));
  if (res->Status != kOK) return core::Fail(FailedStatus("sync_failed", *res));
  nlohmann::json value;
  if (auto st = DecodeReply(res->Body, recordio::MutableView(value)); !st) return core::Fail(st.error());
  return value;
}

core::Result<nlohmann::json> ResourceHandler::Updates(std::string_view since) const {
  auto url = GetUrl(CollectionPath("/updates"));
  if (!url) return core::Fail(url.error());
  const std::string target = core::AppendUrlParam(*url, "since", std::string(since));
  auto res = FetchAuthorized(target, "GET", AcceptJSON(kListAnswerBytes), kExportTimeout);
  if (!res) {
    return core::Fail(core::i18n::Errorf("http_get_updates_error", CollectionPath("").substr(1), res.error().Text()));
  }
  if (res->Status != kOK) return core::Fail(FailedStatus("updates_failed", *res));
  nlohmann::json value;
  if (auto st = DecodeReply(res->Body, recordio::MutableView(value)); !st) return core::Fail(st.error());
  return value;
}

core::Result<std::vector<model::dto::HistoryEntry>> ResourceHandler::History(std::string_view id) const {
  auto path = RecordPath(id, "/history");
  if (!path) return core::Fail(path.error());
  auto url = GetUrl(*path);
  if (!url) return core::Fail(url.error());
  auto res = FetchAuthorized(*url, "GET", AcceptJSON(kListAnswerBytes), kListTimeout);
  if (!res) return core::Fail(core::i18n::Errorf("http_get_error", path->substr(1), res.error().Text()));
  if (res->Status != kOK) return core::Fail(FailedStatus("history_failed", *res));
  std::vector<model::dto::HistoryEntry> entries;
  if (auto st = DecodeReply(res->Body, recordio::MutableView(entries)); !st) return core::Fail(st.error());
  return entries;
}

core::Result<std::string> ResourceHandler::LookupIDPrefix(std::string_view prefix) const {
  if (auto cached = ReadIDCache(); cached && !cached->empty()) {
    if (!PrefixMayNameAnUnlistedID(*cached, prefix)) return MatchIDPrefix(*cached, prefix);
    // A record made since the cache was filled is found in a fresh list; without one the server
    // judges the prefix as it stands.
    auto listed = ListIDs();
    if (!listed) return std::string(prefix);
    return MatchIDPrefix(*listed, prefix);
  }
  auto listed = ListIDs();
  if (!listed) return core::Fail(listed.error());
  return MatchIDPrefix(*listed, prefix);
}

core::Result<std::vector<std::string>> ResourceHandler::ListIDs() const {
  OwnedValue list = NewRecordList();
  if (auto st = ListInto(list.view); !st) return core::Fail(st.error());
  return CollectIDs(list.Const(), Resource);
}

core::Result<std::vector<std::string>> ResourceHandler::ReadIDCache() const {
  return ReadIDCacheFile(getIDCachePath());
}

core::Status ResourceHandler::WriteIDCache(ConstView list) const {
  const recordio::TypeInfo& t = *list.type;
  const std::size_t n = t.size(list.data);
  std::size_t at = 0;
  // The identifiers are made one at a time: only those new to the cache are kept.
  return MergeIntoIDCacheFile(getIDCachePath(), [&]() -> std::optional<std::string> {
    if (at == n) return std::nullopt;
    return t.element().getID(t.listAt(list.data, at++));
  });
}

std::filesystem::path ResourceHandler::getIDCachePath() const {
  return IDCacheFilePath(Config().Dir(), GetServerCacheName(), Resource);
}

}  // namespace dz::client
