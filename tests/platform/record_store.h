#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/device_auth.h"
#include "platform/router.h"

namespace dz::platform {

// The kinds of history entries the store writes (their integer in JSON).
enum class HistoryKind { Create = 1, Update = 2, Archive = 3, Unarchive = 4, Remove = 5, Restore = 6, Delete = 7 };

// A generic record store for every resource of the API groups "api" and "admin": create, read,
// update, delete, the trash and archive moves, enable and disable of accounts, list, export with
// "since" and "status", archived, removed, import, sync, updates and history; besides, a new
// registration token for an account, the expiry and prolongation of a stored session, and the
// global sync and updates over every resource. Records are kept as their JSON text, keyed by their
// "id" (or "ID" where a record has no "id"); all routes need a signed-in session.
class RecordStore {
 public:
  // Adds the resource routes (checked against `auth`) and the seeding route POST "/_test/seed".
  void AddRoutes(Router& router, const DeviceAuth& auth);

  // Adds `count` generated records to a resource, with the identifiers NumberedUuidText(first..).
  void Seed(const std::string& group, const std::string& resource, std::size_t count, std::size_t first = 0);
  // Adds or replaces one record (its "id" must be a non-empty text).
  void Put(const std::string& group, const std::string& resource, const nlohmann::json& record);

 private:
  struct Stored {
    std::string id;
    std::string text;    // the record's compact JSON
    std::string status;  // its "status" text, for the export filter
    std::int64_t modified = 0;
    bool removed = false;
    bool archived = false;
    std::vector<nlohmann::json> history;
  };
  struct Table {
    std::vector<Stored> records;  // in insertion order; erased slots are removed
    std::map<std::string, std::size_t, std::less<>> index;
  };

  Table& TableOf(const std::string& group, const std::string& resource);
  Stored* Find(Table& table, std::string_view id);
  void Store(Table& table, Stored record);
  void Erase(Table& table, std::string_view id);
  void AddHistory(Stored& record, const std::string& resource, HistoryKind kind, const Session& session);
  static std::string ListText(const Table& table, bool (*keep)(const Stored&), std::int64_t since,
                              const std::string& status);

  httpserver::HttpResponse Create(const Call& call, const Session& s);
  httpserver::HttpResponse Read(const Call& call);
  httpserver::HttpResponse Update(const Call& call, const Session& s);
  httpserver::HttpResponse Delete(const Call& call, const Session& s);
  httpserver::HttpResponse Move(const Call& call, const Session& s, std::string_view action);
  httpserver::HttpResponse Enable(const Call& call, bool enabled);
  httpserver::HttpResponse List(const Call& call, std::string_view which);
  httpserver::HttpResponse Import(const Call& call, const Session& s);
  httpserver::HttpResponse Sync(const Call& call);
  httpserver::HttpResponse Updates(const Call& call);
  httpserver::HttpResponse History(const Call& call);
  httpserver::HttpResponse SeedRoute(const Call& call);
  httpserver::HttpResponse AccountToken(const Call& call);
  httpserver::HttpResponse SessionExpiry(const Call& call, std::int64_t validFor);
  httpserver::HttpResponse GlobalSync(const Call& call);
  httpserver::HttpResponse GlobalUpdates(const Call& call);

  std::mutex mu_;
  std::map<std::string, Table> tables_;
};

// The value of a query parameter (not decoded: the store's parameters are plain), if present.
std::optional<std::string> QueryValue(std::string_view query, std::string_view name);

}  // namespace dz::platform
