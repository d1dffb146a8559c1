#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/fmt.h"
#include "model/export.h"
#include "recordio/validation.h"
#include "webdav/file_system.h"
#include "webdav/record_codec.h"
#include "webdav/resource_gateway.h"
#include "webdav/save_merge.h"

namespace dz::webdav {

// What a table file needs of a resource handler over record type T: `Export(nullptr)` gives all
// records of the resource (no export options), and `Import(records)` validates the records and
// sends them to the server in one request. client::ClientHandler<T> is one.
template <class H, class T>
concept ExportImportHandler = requires(const H& handler, const std::vector<T>& records) {
  { handler.Export(static_cast<const model::ExportOptions*>(nullptr)) } -> std::same_as<core::Result<std::vector<T>>>;
  { handler.Import(records) } -> std::convertible_to<core::Status>;
};

// The gateway of one resource over its resource handler H and record type T: exports are decoded
// once and encoded in each table-file format, and saves are decoded, merged with the server's
// current records and imported, with the log lines and error texts of the virtual file system.
// `plural` is the word in those texts ("accounts").
template <class T, class H>
requires ExportImportHandler<H, T>
class GatewayFor : public ResourceGateway {
 public:
  // A gateway whose handler is made from `handlerArgs`; `language` gives the language in which
  // records are validated.
  template <class... HandlerArgs>
  GatewayFor(std::string plural, std::function<std::string()> language, HandlerArgs&&... handlerArgs)
      : handler_(std::forward<HandlerArgs>(handlerArgs)...),
        plural_(std::move(plural)),
        language_(std::move(language)) {}

  // See ResourceGateway.
  core::Result<std::shared_ptr<const RecordSnapshot>> Fetch() override {
    auto records = handler_.Export(nullptr);
    if (!records) return core::Fail(core::Errorf("failed to export %s from server: %w", plural_, records.error()));
    return std::shared_ptr<const RecordSnapshot>(std::make_shared<const Snapshot>(std::move(*records), plural_));
  }

  // See ResourceGateway. Only records that the save changes are sent, validated first, so that
  // records the server would never get are told apart from a failure of the server.
  core::Status Import(std::string_view bytes, std::string_view format, std::string_view seen) override {
    // The file as the client got it changes nothing.
    if (!seen.empty() && bytes == seen) {
      core::console::Printf("[virtualfs] nothing to import: the saved %s are those on the server\n", plural_);
      return {};
    }
    std::vector<T> records;
    if (auto decoded = DecodeRecords(recordio::MutableView(records), bytes, format); !decoded) {
      return core::Fail(AsConflict(decoded.error()));
    }
    if (records.empty()) return core::Fail(AsConflict(core::Errorf("no %s to import", plural_)));
    auto current = handler_.Export(nullptr);
    if (!current) {
      return core::Fail(AsBadGateway(core::Errorf("failed to export %s from server: %w", plural_, current.error())));
    }
    auto changes = Changes(std::move(records), *current, format, seen);
    if (!changes) return core::Fail(AsConflict(changes.error()));
    if (changes->empty()) {
      core::console::Printf("[virtualfs] nothing to import: the saved %s are those on the server\n", plural_);
      return {};
    }
    if (auto valid = recordio::ValidateAllIfPossible(language_(), *changes); !valid) {
      return core::Fail(AsConflict(core::Errorf("failed to import %s to server: %w", plural_, valid.error())));
    }
    if (auto sent = handler_.Import(*changes); !sent) {
      return core::Fail(AsBadGateway(core::Errorf("failed to import %s to server: %w", plural_, sent.error())));
    }
    core::console::Printf("[virtualfs] successfully imported %d %s to server\n", changes->size(), plural_);
    return {};
  }

 private:
  // The records of one export, encoded on demand.
  class Snapshot : public RecordSnapshot {
   public:
    Snapshot(std::vector<T> records, std::string plural) : records_(std::move(records)), plural_(std::move(plural)) {}

    core::Result<std::string> Encode(std::string_view format) const override {
      auto bytes = EncodeRecords(recordio::View(records_), format, plural_);
      if (!bytes) return bytes;
      core::console::Printf("[virtualfs] generated %s.%s with %d %s from server\n", plural_, format, records_.size(),
                            plural_);
      return bytes;
    }

   private:
    const std::vector<T> records_;
    const std::string plural_;
  };

  using ById = std::unordered_map<std::string, const T*>;

  // Indexes records by identifier (records without one are left out).
  static void Index(const std::vector<T>& records, ById& index) {
    for (const T& record : records) {
      if (std::string id = record.GetID(); IsRecordIdentifier(id)) index.emplace(std::move(id), &record);
    }
  }

  // The records a save sends: new records as saved, and the server's current records with the
  // members the user changed. A record counts as the user saw it as `seen` holds it, else as the
  // server's current record reads in `format`. Untouched records are left out.
  core::Result<std::vector<T>> Changes(std::vector<T> saved, const std::vector<T>& current, std::string_view format,
                                       std::string_view seenBytes) const {
    const recordio::TypeInfo& type = recordio::TypeInfoOf<T>();
    ById currentById, seenById;
    Index(current, currentById);
    std::vector<T> seen;
    if (!seenBytes.empty() && !DecodeRecords(recordio::MutableView(seen), seenBytes, format)) seen.clear();
    Index(seen, seenById);

    std::vector<T> unseen;
    for (const T& record : saved) {
      const std::string id = record.GetID();
      auto onServer = currentById.find(id);
      if (onServer != currentById.end() && !seenById.contains(id)) {
        unseen.push_back(*onServer->second);
        seenById.emplace(id, nullptr);
      }
    }
    std::vector<T> unseenRead;
    if (!unseen.empty()) {
      auto bytes = EncodeRecords(recordio::View(unseen), format, plural_);
      if (!bytes) return core::Fail(bytes.error());
      if (auto read = DecodeRecords(recordio::MutableView(unseenRead), *bytes, format); !read) {
        return core::Fail(read.error());
      }
      for (const T& record : unseenRead) seenById[record.GetID()] = &record;
    }

    std::vector<T> changes;
    for (T& record : saved) {
      const std::string id = record.GetID();
      const auto onServer = currentById.find(id);
      const auto seenAt = seenById.find(id);
      const T* seenRecord = seenAt == seenById.end() ? nullptr : seenAt->second;
      const bool untouched = seenRecord != nullptr && SameValue(type, &record, seenRecord);
      if (untouched) continue;
      if (onServer == currentById.end() || seenRecord == nullptr) {
        changes.push_back(std::move(record));
        continue;
      }
      T merged = *onServer->second;
      bool changed = false;
      if (auto taken = TakeChangedMembers(type, &merged, &record, seenRecord, changed); !taken) {
        return core::Fail(core::Errorf("record %s: %w", id, taken.error()));
      }
      if (changed && !SameValue(type, &merged, onServer->second)) changes.push_back(std::move(merged));
    }
    return changes;
  }

  H handler_;
  const std::string plural_;
  const std::function<std::string()> language_;
};

}  // namespace dz::webdav
