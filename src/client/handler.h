#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/http.h"
#include "core/error.h"
#include "model/dto/history_entry.h"
#include "model/export.h"
#include "recordio/type_info.h"

namespace dz::client {

// A value of a described type that the holder owns, seen through its type description.
struct OwnedValue {
  // Keeps the value alive.
  std::shared_ptr<void> holder;
  // The value.
  recordio::MutView view;

  // The value, read-only.
  recordio::ConstView Const() const { return {view.type, view.data}; }
};

// Makes an OwnedValue holding a default T.
template <class T>
OwnedValue MakeOwnedValue() {
  auto value = std::make_shared<T>();
  recordio::MutView view = recordio::MutableView(*value);
  return OwnedValue{std::move(value), view};
}

// Decodes a reply body into `target`, skipping unknown keys; fails with "JSON unmarshal: ...".
// The text's spare capacity lets the parser read it in place, without a copy.
core::Status DecodeReply(const std::string& body, recordio::MutView target);

// The body of a sync request: one JSON text holding the standard Base64 of the bytes.
std::string SyncBody(std::string_view bytes);

// The resource handler without its record type: every server operation of one resource, the
// decoding of the answers into described values, and the identifier cache of the resource. The
// error of a failed request names its method and its path as requested ("HTTP GET /api/partner/list").
class ResourceHandler {
 public:
  // A handler for `resource` (path segment, cache name, message word) in the API group `group`
  // ("api" or "admin"), whose own command word is `use` in lower case.
  ResourceHandler(std::string resource, std::string group, std::string use);
  virtual ~ResourceHandler() = default;
  ResourceHandler(const ResourceHandler&) = delete;
  ResourceHandler& operator=(const ResourceHandler&) = delete;

  // The resource segment of the API paths.
  const std::string Resource;
  // The API group segment of the paths.
  const std::string Group;
  // The text whose lower-case form is the resource's command word.
  const std::string Use;

  // A new default record of the resource's type.
  virtual OwnedValue NewRecord() const = 0;
  // A new empty list of records of the resource's type.
  virtual OwnedValue NewRecordList() const = 0;

  // POST /G/R: creates the record and gives the new identifier (the reply's message); 201 only.
  core::Result<std::string> CreateRecord(recordio::ConstView record) const;
  // GET /G/R/id: decodes the record into `record`.
  core::Status GetByIDInto(std::string_view id, recordio::MutView record) const;
  // PUT /G/R/id with the record.
  core::Status UpdateRecord(recordio::ConstView record, std::string_view id) const;
  // DELETE /G/R/id.
  core::Status Delete(std::string_view id) const;
  // POST /G/R/id/remove: moves the record to the trash.
  core::Status Remove(std::string_view id) const;
  // POST /G/R/id/restore: brings the record back from the trash.
  core::Status Restore(std::string_view id) const;
  // POST /G/R/id/archive.
  core::Status Archive(std::string_view id) const;
  // POST /G/R/id/unarchive.
  core::Status Unarchive(std::string_view id) const;
  // POST /admin/account/id/enable, whatever the handler's resource.
  core::Status Enable(std::string_view id) const;
  // POST /admin/account/id/disable, whatever the handler's resource.
  core::Status Disable(std::string_view id) const;

  // GET /G/R/list into `list` (a list of the resource's records); caches the identifiers.
  core::Status ListInto(recordio::MutView list) const;
  // GET /G/R with the query `query` ("" or the GetOptionsUrl of export options) into `list`;
  // caches the identifiers.
  core::Status ExportInto(recordio::MutView list, std::string_view query) const;
  // GET /G/R/archived into `list`; caches the identifiers.
  core::Status ExportArchivedInto(recordio::MutView list) const;
  // GET /G/R/removed into `list`; caches the identifiers.
  core::Status ExportRemovedInto(recordio::MutView list) const;
  // GET /G/R without export options: the answer's body as it came, a JSON list of the records as
  // the platform gives them (members the record types do not know included).
  core::Result<std::string> ExportText() const;
  // Validates the records of `list` in the configured language, then POSTs them to /G/R/import as
  // ImportText does, their JSON list written while it is sent. Validation findings fail before
  // anything is sent.
  core::Status ImportRecords(recordio::ConstView list) const;
  // POSTs `body`, a JSON list of `count` records that the caller validated, to /G/R/import,
  // writing progress lines to standard error.
  core::Status ImportText(std::string body, std::size_t count) const;
  // POST /G/R/sync with the bytes as one JSON text of their Base64; gives the decoded answer.
  core::Result<nlohmann::json> Sync(std::string_view bytes) const;
  // GET /G/R/updates, with "?since=<since>" unless it is empty; gives the decoded answer.
  core::Result<nlohmann::json> Updates(std::string_view since) const;
  // GET /G/R/id/history: the record's history entries.
  core::Result<std::vector<model::dto::HistoryEntry>> History(std::string_view id) const;

  // The identifier a prefix stands for (MatchIDPrefix) among the cached identifiers, or among a
  // fresh ListIDs when the cache is empty or may lack it (PrefixMayNameAnUnlistedID).
  core::Result<std::string> LookupIDPrefix(std::string_view prefix) const;
  // The identifiers of a fresh List, in the order received; the List merges them into the cache.
  core::Result<std::vector<std::string>> ListIDs() const;
  // The identifiers of the cache file.
  core::Result<std::vector<std::string>> ReadIDCache() const;
  // Merges the identifiers of a list of records (which tell their identifier) into the cache file.
  core::Status WriteIDCache(recordio::ConstView list) const;
  // The cache file of the current server host and this resource in the configuration folder.
  std::filesystem::path getIDCachePath() const;

 private:
  // The collection's path relative to the server, "/<group>/<resource>", followed by `suffix`.
  std::string CollectionPath(std::string_view suffix) const;
  // The path of one record, the collection's followed by "/", the escaped identifier and `suffix`;
  // fails for the identifiers "." and "..".
  core::Result<std::string> RecordPath(std::string_view id, std::string_view suffix) const;
  core::Status SimpleAction(std::string_view action, std::string_view id, std::string_view failedKey) const;
  core::Status AccountAction(std::string_view action, std::string_view id, std::string_view failedKey) const;
  // POSTs the body of `request`, `count` records, to /G/R/import, writing progress lines to
  // standard error; only the platform's import answer counts as success.
  core::Status SendImport(FetchOptions request, std::size_t count) const;
  // GETs the list at `path` (with `query`, "" or "?..." after it) into `list`, decoding it while it
  // arrives; failures name `path`.
  core::Status FetchList(std::string_view path, std::string_view query, recordio::MutView list,
                         std::string_view failedKey) const;
};

// The resource handler for records of type T: the operations of ResourceHandler with typed
// records. One explicit instantiation per resource lives in the resource's own source file.
template <class T>
class ClientHandler : public ResourceHandler {
 public:
  using ResourceHandler::ResourceHandler;

  OwnedValue NewRecord() const override { return MakeOwnedValue<T>(); }
  OwnedValue NewRecordList() const override { return MakeOwnedValue<std::vector<T>>(); }

  // Creates the record; gives its new identifier.
  core::Result<std::string> Create(const T& record) const { return CreateRecord(recordio::View(record)); }
  // Reads one record.
  core::Result<T> GetByID(std::string_view id) const {
    T record{};
    if (auto st = GetByIDInto(id, recordio::MutableView(record)); !st) return core::Fail(st.error());
    return record;
  }
  // Replaces the record `id` by `record`.
  core::Status Update(const T& record, std::string_view id) const { return UpdateRecord(recordio::View(record), id); }
  // Every record of the resource.
  core::Result<std::vector<T>> List() const { return Fetch(&ResourceHandler::ListInto); }
  // The records the export options select; all active ones without options.
  core::Result<std::vector<T>> Export(const model::ExportOptions* options = nullptr) const {
    std::vector<T> records;
    const std::string query = options != nullptr ? options->GetOptionsUrl("") : std::string();
    if (auto st = ExportInto(recordio::MutableView(records), query); !st) return core::Fail(st.error());
    return records;
  }
  // The archived records.
  core::Result<std::vector<T>> ExportArchived() const { return Fetch(&ResourceHandler::ExportArchivedInto); }
  // The removed records.
  core::Result<std::vector<T>> ExportRemoved() const { return Fetch(&ResourceHandler::ExportRemovedInto); }
  // Validates and sends the records in one import request.
  core::Status Import(const std::vector<T>& records) const { return ImportRecords(recordio::View(records)); }

 private:
  core::Result<std::vector<T>> Fetch(core::Status (ResourceHandler::*into)(recordio::MutView) const) const {
    std::vector<T> records;
    if (auto st = (this->*into)(recordio::MutableView(records)); !st) return core::Fail(st.error());
    return records;
  }
};

}  // namespace dz::client
