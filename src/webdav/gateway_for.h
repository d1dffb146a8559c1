#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/fmt.h"
#include "model/export.h"
#include "recordio/json_reader.h"
#include "recordio/json_scan.h"
#include "recordio/json_writer.h"
#include "recordio/validation.h"
#include "webdav/file_system.h"
#include "webdav/record_codec.h"
#include "webdav/resource_gateway.h"
#include "webdav/row_match.h"
#include "webdav/save_checks.h"
#include "webdav/save_merge.h"
#include "webdav/saved_layout.h"
#include "webdav/saved_members.h"

namespace dz::webdav {

// What a table file needs of a resource handler over record type T: `Export(nullptr)` gives all
// records of the resource (no export options), `ExportText()` the same export as the JSON text the
// platform answered, and `ImportText(body, count)` sends a JSON list of `count` validated records
// in one import request. client::ClientHandler<T> is one.
template <class H, class T>
concept ExportImportHandler = requires(const H& handler, std::string body) {
  { handler.Export(static_cast<const model::ExportOptions*>(nullptr)) } -> std::same_as<core::Result<std::vector<T>>>;
  { handler.ExportText() } -> std::same_as<core::Result<std::string>>;
  { handler.ImportText(std::move(body), std::size_t{0}) } -> std::convertible_to<core::Status>;
};

// The gateway of one resource over its resource handler H and record type T: exports are decoded
// once and encoded in each table-file format, and saves are decoded, merged with the server's
// current records against the content they were made from and imported, with the log lines and
// error texts of the virtual file system. `plural` is the word in those texts ("accounts").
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
  core::Result<SaveOutcome> Import(std::string_view bytes, std::string_view format, const SaveBases& bases) override {
    const bool asWritten = HasHeaderAndRowsAsWritten(bytes, format);
    // Bytes equal to a content are closest to it: the save changes nothing.
    for (const BaseVersion& base : bases.Versions) {
      if (base.Bytes && *base.Bytes == bytes && FormatOf(base, format) == format) {
        SayNothingToImport();
        return SaveOutcome{base.Rows ? *base.Rows : std::vector<std::string>(), false, nullptr, asWritten};
      }
    }
    std::vector<T> saved;
    auto members = DecodeSavedRecords(recordio::MutableView(saved), bytes, format);
    if (!members) return core::Fail(AsConflict(members.error()));
    if (saved.empty()) return core::Fail(AsConflict(core::Errorf("no %s to import", plural_)));
    if (auto once = RefuseRepeatedIds(IdsOf(saved), *members); !once)
      return core::Fail(AsConflict(core::Errorf("failed to import %s to server: %w", plural_, once.error())));
    const TextRule rule = TextRuleFor(format);
    const Earlier base = ChooseBase(saved, *members, format, bases, rule);
    Current current;
    if (auto fetched = FetchCurrent(current); !fetched) return core::Fail(fetched.error());
    std::vector<std::optional<Base>> closest = MatchBase(saved, *members, base, rule);
    if (auto read = AddCurrentAsRead(saved, current, format, closest); !read)
      return core::Fail(AsConflict(read.error()));
    ReadAmbiguousRowsAsTheirBases(saved, *members, bytes, format, rule, closest);
    if (auto claimed = ClaimListedRecords(saved, *members, current, format, rule, closest); !claimed)
      return core::Fail(AsConflict(claimed.error()));
    if (auto whole = RefuseCutLastRow(bytes, format, saved, *members, closest); !whole)
      return core::Fail(AsConflict(core::Errorf("failed to import %s to server: %w", plural_, whole.error())));

    Changes changes;
    if (auto made = MakeChanges(saved, *members, current, closest, rule, changes); !made) {
      return core::Fail(AsConflict(made.error()));
    }
    if (changes.count == 0) {
      SayNothingToImport();
      return SaveOutcome{std::move(changes.rows), false, Keep(std::move(saved), std::move(*members)), asWritten};
    }
    if (bases.Outdated) {
      return core::Fail(AsConflict(core::Errorf(
          "failed to import %s to server: the saved copy is older than the versions kept; open the file anew and "
          "make the changes there",
          plural_)));
    }
    if (auto valid = recordio::ValidateAllIfPossible(language_(), changes.records); !valid) {
      return core::Fail(AsConflict(core::Errorf("failed to import %s to server: %w", plural_, valid.error())));
    }
    changes.body += ']';
    if (auto sent = handler_.ImportText(std::move(changes.body), changes.count); !sent) {
      return core::Fail(AsBadGateway(core::Errorf("failed to import %s to server: %w", plural_, sent.error())));
    }
    core::console::Printf("[virtualfs] successfully imported %d %s to server\n", changes.count, plural_);
    if (!changes.newRows.empty()) LearnCreated(saved, *members, current, rule, changes);
    return SaveOutcome{std::move(changes.rows), true, Keep(std::move(saved), std::move(*members)), asWritten};
  }

 private:
  // Whether saved `bytes` in `format` have the header and rows of what this program writes for
  // the resource (LaidOutAsWritten against its header alone).
  bool HasHeaderAndRowsAsWritten(std::string_view bytes, std::string_view format) const {
    if (format != "csv" && format != "xlsx") return true;
    const auto header = EncodeRecords(recordio::View(std::vector<T>()), format, plural_);
    return header && LaidOutAsWritten(format, bytes, *header);
  }

  // The saved records and their members, kept for later checks of the saved bytes.
  static std::shared_ptr<const DecodedSave> Keep(std::vector<T> records, SavedMembers members) {
    auto decoded = std::make_shared<Decoded>();
    decoded->records = std::move(records);
    decoded->members = std::move(members);
    return decoded;
  }

  // The identifiers of `records`, empty where one is none.
  static std::vector<std::string> IdsOf(const std::vector<T>& records) {
    std::vector<std::string> ids;
    ids.reserve(records.size());
    for (const T& record : records) {
      std::string id = record.GetID();
      ids.push_back(IsRecordIdentifier(id) ? std::move(id) : std::string());
    }
    return ids;
  }

  // Logs that a save changes nothing on the server.
  void SayNothingToImport() const {
    core::console::Printf("[virtualfs] nothing to import: the saved %s are those on the server\n", plural_);
  }

  // The records of a saved file as a save decoded them, with the members each carries.
  struct Decoded : DecodedSave {
    std::vector<T> records;
    SavedMembers members;
  };

  // The records of one export, encoded on demand.
  class Snapshot : public RecordSnapshot {
   public:
    Snapshot(std::vector<T> records, std::string plural) : records_(std::move(records)), plural_(std::move(plural)) {}

    core::Result<std::string> Encode(std::string_view format,
                                     const recordio::WorkbookProperties& properties) const override {
      auto bytes = EncodeRecords(recordio::View(records_), format, plural_, properties);
      if (!bytes) return bytes;
      core::console::Printf("[virtualfs] generated %s.%s with %d %s from server\n", plural_, format, records_.size(),
                            plural_);
      return bytes;
    }

    bool Shows(const SavedContent& saved, std::string_view format, ShowRule showRule,
               std::string_view encoded) const override {
      const BaseVersion& version = saved.Version;
      if (!version.Bytes) return false;
      // Bytes as this program writes the records show them exactly.
      if (*version.Bytes == encoded) return true;
      std::shared_ptr<const Decoded> decoded = std::dynamic_pointer_cast<const Decoded>(saved.Decoded);
      if (!decoded) {
        auto fresh = std::make_shared<Decoded>();
        auto members = DecodeSavedRecords(recordio::MutableView(fresh->records), *version.Bytes, format);
        if (!members) return false;
        fresh->members = std::move(*members);
        decoded = std::move(fresh);
      }
      const std::vector<T>& rows = decoded->records;
      const SavedMembers& members = decoded->members;
      if (EncodesAsRecords(rows, format, encoded)) return true;
      // The records as the format shows them, so that what it cannot show counts as unchanged.
      std::vector<T> shown;
      if (!DecodeRecords(recordio::MutableView(shown), encoded, format)) return false;
      if (shown.size() != rows.size()) return false;
      std::unordered_map<std::string, const T*> byId;
      for (const T& record : shown) {
        if (std::string id = record.GetID(); !IsRecordIdentifier(id) || !byId.emplace(std::move(id), &record).second)
          return false;
      }
      const bool exactly = showRule == ShowRule::Exactly;
      const TextRule rule = exactly ? TextRule::Exact : TextRuleFor(format);
      const recordio::TypeInfo& type = recordio::TypeInfoOf<T>();
      std::size_t rowless = 0;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string id = rows[i].GetID();
        const bool own = IsRecordIdentifier(id);
        if (!own) {
          if (exactly) return false;
          const std::size_t at = rowless++;
          id = version.Rows && at < version.Rows->size() ? (*version.Rows)[at] : std::string();
        }
        // Each record is shown once: a match is used up.
        const auto match = byId.find(id);
        if (match == byId.end()) return false;
        const bool same = own ? CountChangedMembers(type, &rows[i], match->second, members.Of(i), rule) == 0
                              : RowShowsRecord(type, &rows[i], match->second, members.Of(i), rule);
        if (!same) return false;
        byId.erase(match);
      }
      return true;
    }

   private:
    // Whether `rows`, put in the records' order by identifier, encode in `format` as the records
    // did (`encoded`): then every cell is the records' (a member the file does not carry is an
    // empty cell and shows an empty member only). Encoding is cheaper than decoding the records'
    // encoding; other cases are left to the comparison of records. Workbooks are left out, as
    // their packing differs from one writing to the next.
    bool EncodesAsRecords(const std::vector<T>& rows, std::string_view format, std::string_view encoded) const {
      if (format == "xlsx" || rows.size() != records_.size()) return false;
      // Rows in the records' order, as a client that kept the file's order saves them, encode as
      // they are; others are put in that order first.
      bool inOrder = true;
      for (std::size_t i = 0; inOrder && i < rows.size(); ++i) {
        const std::string id = rows[i].GetID();
        inOrder = IsRecordIdentifier(id) && id == records_[i].GetID();
      }
      std::vector<T> ordered;
      if (!inOrder) {
        std::unordered_map<std::string, const T*> byId;
        for (const T& row : rows) {
          if (std::string id = row.GetID(); !IsRecordIdentifier(id) || !byId.emplace(std::move(id), &row).second)
            return false;
        }
        ordered.reserve(rows.size());
        for (const T& record : records_) {
          const auto row = byId.find(record.GetID());
          if (row == byId.end()) return false;
          ordered.push_back(*row->second);
        }
      }
      auto bytes = EncodeRecords(recordio::View(inOrder ? rows : ordered), format, plural_);
      return bytes && *bytes == encoded;
    }

    const std::vector<T> records_;
    const std::string plural_;
  };

  // The server's records when a save is merged, with each record's JSON object as the server gave
  // it (none when the answer's elements could not be matched with the records).
  struct Current {
    std::string text;
    std::vector<T> records;
    std::vector<std::string_view> objects;
    std::unordered_map<std::string, std::size_t> byId;
  };

  // The one earlier content a save is compared with, decoded, with the records its rows without
  // identifier stand for (none when it has no content), and whether the saved file's rows without
  // identifier may be those rows (edited): only in a copy the saving client held.
  struct Earlier {
    std::vector<T> records;
    std::shared_ptr<const std::vector<std::string>> rows;
    bool pairsRows = false;
  };

  // A saved record's record in an earlier content: its place there, the number of members in
  // which they differ and, for a saved row without identifier, the record that row stands for.
  struct Pair {
    std::size_t at = 0;
    std::size_t changed = 0;
    std::string created;
  };

  // The record a saved record is compared with, the members in which they differ, and, for a row
  // without identifier, the record it stands for; `claimed` when the row is that record as it
  // stands (it changes nothing).
  struct Base {
    std::size_t changed = 0;
    T record;
    std::string created;
    bool claimed = false;
  };

  // What a save sends: the merged records (for validation) and their JSON list, and the records
  // of the saved rows without identifier (the Rows of the saved bytes) with the places of those
  // sent as new records.
  struct Changes {
    std::vector<T> records;
    std::string body = "[";
    std::size_t count = 0;
    std::vector<std::string> rows;
    // The saved record and its place in `rows`, of each row without identifier sent as new.
    std::vector<std::pair<std::size_t, std::size_t>> newRows;
  };

  // Exports the server's records into `into`; its failure wraps ErrBadGateway.
  core::Status FetchCurrent(Current& into) const {
    auto text = handler_.ExportText();
    if (!text) {
      return core::Fail(AsBadGateway(core::Errorf("failed to export %s from server: %w", plural_, text.error())));
    }
    into.text = std::move(*text);
    if (auto read = recordio::ReadJSONInto(recordio::MutableView(into.records), into.text,
                                           recordio::JSONReadOptions{.allowUnknownKeys = true});
        !read) {
      return core::Fail(AsBadGateway(core::Errorf("failed to export %s from server: %w", plural_, read.error())));
    }
    if (auto elements = recordio::JSONArrayElements(into.text); elements && elements->size() == into.records.size()) {
      into.objects = std::move(*elements);
    }
    for (std::size_t i = 0; i < into.records.size(); ++i) {
      if (std::string id = into.records[i].GetID(); IsRecordIdentifier(id)) into.byId.emplace(std::move(id), i);
    }
    return {};
  }

  // The records of a fresh export whose identifiers `before` does not list. An element whose JSON
  // object is one of `before`'s, byte for byte, is a record `before` holds: only the others are
  // decoded, so that learning a few new records does not cost decoding every record again.
  core::Result<std::vector<T>> FetchAdded(const Current& before) const {
    auto text = handler_.ExportText();
    if (!text) return core::Fail(text.error());
    auto elements = recordio::JSONArrayElements(*text);
    if (!elements) return core::Fail(core::NewError("the export is no JSON list"));
    const std::unordered_set<std::string_view> known(before.objects.begin(), before.objects.end());
    std::string unknown = "[";
    for (const std::string_view element : *elements) {
      if (known.contains(element)) continue;
      if (unknown.size() > 1) unknown += ',';
      unknown += element;
    }
    unknown += ']';
    std::vector<T> records;
    if (auto read = recordio::ReadJSONInto(recordio::MutableView(records), unknown,
                                           recordio::JSONReadOptions{.allowUnknownKeys = true});
        !read) {
      return core::Fail(read.error());
    }
    std::erase_if(records, [&](const T& record) {
      const std::string id = record.GetID();
      return !IsRecordIdentifier(id) || before.byId.contains(id);
    });
    return records;
  }

  // The format of a version's bytes; `saved`, the saved file's, when it names none.
  static std::string_view FormatOf(const BaseVersion& version, std::string_view saved) {
    return version.Format.empty() ? saved : std::string_view(version.Format);
  }

  // The base of a save: the only one of `bases`, or the one closest to the saved records as a
  // whole (the fewest differing cells; the first on a tie). Contents that do not decode are passed
  // over. The saved file's rows without identifier are paired with those of a copy the client held
  // (BaseChoice::ClientsCopies); in the choice only with those of its copy of the saved file, so
  // that rows it added count alike there and in the merge.
  Earlier ChooseBase(const std::vector<T>& saved, const SavedMembers& members, std::string_view format,
                     const SaveBases& bases, TextRule rule) const {
    const bool clientsCopies = bases.Choice == BaseChoice::ClientsCopies;
    Earlier best;
    std::optional<std::size_t> bestDistance;
    for (const BaseVersion& base : bases.Versions) {
      const std::string_view baseFormat = FormatOf(base, format);
      Earlier candidate{{}, base.Rows, clientsCopies};
      if (!base.Bytes || !DecodeRecords(recordio::MutableView(candidate.records), *base.Bytes, baseFormat)) continue;
      if (bases.Versions.size() == 1) return candidate;
      const bool pairRows = clientsCopies && baseFormat == format;
      const std::size_t distance = FileDistance(saved, members, candidate, pairRows, rule);
      if (!bestDistance || distance < *bestDistance) {
        bestDistance = distance;
        best = std::move(candidate);
      }
    }
    return best;
  }

  // How many cells of the saved records differ from the `earlier` ones, the records paired by
  // PairRecords: a record without a partner differs in every cell it fills.
  static std::size_t FileDistance(const std::vector<T>& saved, const SavedMembers& members, const Earlier& earlier,
                                  bool pairRows, TextRule rule) {
    const recordio::TypeInfo& type = recordio::TypeInfoOf<T>();
    const std::vector<std::optional<Pair>> pairs = PairRecords(saved, members, earlier, pairRows, rule);
    std::vector<bool> used(earlier.records.size(), false);
    std::size_t distance = 0;
    for (std::size_t i = 0; i < saved.size(); ++i) {
      if (pairs[i] && !used[pairs[i]->at]) {
        used[pairs[i]->at] = true;
        distance += pairs[i]->changed;
      } else {
        distance += FilledMembers(type, &saved[i], members.Of(i));
      }
    }
    // The earlier records the saved file lacks, counted by the members the file carries.
    const MemberSet& carried = members.Of(0);
    for (std::size_t at = 0; at < earlier.records.size(); ++at) {
      if (!used[at]) distance += FilledMembers(type, &earlier.records[at], carried);
    }
    return distance;
  }

  // Each saved record's record in `earlier`: the one of the same identifier, where a row without
  // identifier stands for the record it created unless `earlier` holds that record under its
  // identifier too; and, when `pairRows`, for the saved rows without identifier the rows of
  // `earlier` whose records are known and not held by the saved file under their identifiers, as
  // PairRows pairs them: equal rows first, then the closest (RowDistance), one saved row each.
  static std::vector<std::optional<Pair>> PairRecords(const std::vector<T>& saved, const SavedMembers& members,
                                                      const Earlier& earlier, bool pairRows, TextRule rule) {
    const recordio::TypeInfo& type = recordio::TypeInfoOf<T>();
    std::vector<std::optional<Pair>> pairs(saved.size());
    std::unordered_map<std::string, std::size_t> byId;
    // The earlier rows without identifier whose records are known: their places and records.
    std::vector<std::pair<std::size_t, const std::string*>> knownRows;
    std::size_t row = 0;
    for (std::size_t at = 0; at < earlier.records.size(); ++at) {
      if (std::string id = earlier.records[at].GetID(); IsRecordIdentifier(id)) {
        byId.emplace(std::move(id), at);
      } else if (const std::size_t place = row++;
                 earlier.rows && place < earlier.rows->size() && IsRecordIdentifier((*earlier.rows)[place])) {
        knownRows.emplace_back(at, &(*earlier.rows)[place]);
      }
    }
    for (const auto& [at, created] : knownRows) byId.emplace(*created, at);
    std::unordered_set<std::string> ownIds;
    // The saved rows without identifier: their places, values and members.
    std::vector<std::size_t> rowless;
    std::vector<const void*> rows;
    std::vector<const MemberSet*> present;
    for (std::size_t i = 0; i < saved.size(); ++i) {
      std::string id = saved[i].GetID();
      if (!IsRecordIdentifier(id)) {
        rowless.push_back(i);
        rows.push_back(&saved[i]);
        present.push_back(&members.Of(i));
        continue;
      }
      if (auto at = byId.find(id); at != byId.end()) {
        pairs[i] = Pair{
            at->second, CountChangedMembers(type, &saved[i], &earlier.records[at->second], members.Of(i), rule), {}};
      }
      ownIds.insert(std::move(id));
    }
    if (!pairRows || rowless.empty()) return pairs;
    std::erase_if(knownRows, [&](const auto& known) { return ownIds.contains(*known.second); });
    std::vector<const void*> olders;
    for (const auto& [at, created] : knownRows) olders.push_back(&earlier.records[at]);
    const std::vector<std::optional<RowPair>> rowPairs = PairRows(type, rows, present, olders, rule);
    for (std::size_t r = 0; r < rowless.size(); ++r) {
      if (!rowPairs[r]) continue;
      const auto& [at, created] = knownRows[rowPairs[r]->at];
      pairs[rowless[r]] = Pair{at, rowPairs[r]->changed, *created};
    }
    return pairs;
  }

  // RefuseCutLastCell for a CSV save whose last record has an earlier record in `closest`.
  core::Status RefuseCutLastRow(std::string_view bytes, std::string_view format, const std::vector<T>& saved,
                                const SavedMembers& members, const std::vector<std::optional<Base>>& closest) const {
    if (format != "csv" || closest.empty() || !closest.back() || bytes.ends_with('\n') || bytes.ends_with('\r'))
      return {};
    const std::vector<T> earlier{closest.back()->record};
    auto baseRow = EncodeRecords(recordio::View(earlier), format, plural_);
    if (!baseRow) return {};
    return RefuseCutLastCell(bytes, *baseRow, recordio::TypeInfoOf<T>(), members.Places(std::array{saved.size() - 1}));
  }

  // For each saved record its record in `base` (PairRecords), with what that record stands for.
  static std::vector<std::optional<Base>> MatchBase(const std::vector<T>& saved, const SavedMembers& members,
                                                    const Earlier& base, TextRule rule) {
    const std::vector<std::optional<Pair>> pairs = PairRecords(saved, members, base, base.pairsRows, rule);
    std::vector<std::optional<Base>> closest(saved.size());
    for (std::size_t i = 0; i < saved.size(); ++i) {
      if (pairs[i]) closest[i] = Base{pairs[i]->changed, base.records[pairs[i]->at], pairs[i]->created};
    }
    return closest;
  }

  // `records` as `format` shows them: written in it and read back, so that what the format cannot
  // show is what a file of it holds.
  core::Result<std::vector<T>> AsShown(const std::vector<T>& records, std::string_view format) const {
    auto bytes = EncodeRecords(recordio::View(records), format, plural_);
    if (!bytes) return core::Fail(bytes.error());
    std::vector<T> shown;
    if (auto decoded = DecodeRecords(recordio::MutableView(shown), *bytes, format); !decoded)
      return core::Fail(decoded.error());
    return shown;
  }

  // Gives each saved record that names a record of the server and has no base the server's
  // record as it reads in `format`, so that what the format cannot show counts as unchanged.
  core::Status AddCurrentAsRead(const std::vector<T>& saved, const Current& current, std::string_view format,
                                std::vector<std::optional<Base>>& closest) const {
    std::vector<T> unseen;
    for (std::size_t i = 0; i < saved.size(); ++i) {
      if (closest[i]) continue;
      if (auto at = current.byId.find(saved[i].GetID()); at != current.byId.end()) {
        unseen.push_back(current.records[at->second]);
      }
    }
    if (unseen.empty()) return {};
    auto read = AsShown(unseen, format);
    if (!read) return core::Fail(read.error());
    std::unordered_map<std::string, T*> byId;
    for (T& record : *read) byId.emplace(record.GetID(), &record);
    for (std::size_t i = 0; i < saved.size(); ++i) {
      if (closest[i]) continue;
      if (auto at = byId.find(saved[i].GetID()); at != byId.end()) closest[i] = Base{0, *at->second, std::string()};
    }
    return {};
  }

  // Where a saved CSV row has the header's width both with apostrophes as quotes and as it stands,
  // takes the reading with fewer members changed against the row's base (apostrophes as quotes on
  // a tie, as `import` reads them): an office program stores a cell that serve wrote as
  // `"'Zur Linde'"` without the double quotes, and reading its apostrophes as quotes would edit it.
  static void ReadAmbiguousRowsAsTheirBases(std::vector<T>& saved, const SavedMembers& members, std::string_view bytes,
                                            std::string_view format, TextRule rule,
                                            std::vector<std::optional<Base>>& closest) {
    if (format != "csv" || bytes.find('\'') == std::string_view::npos) return;
    std::vector<T> standing;
    if (!DecodeSavedRecords(recordio::MutableView(standing), bytes, format, recordio::ApostropheReading::AsItStands) ||
        standing.size() != saved.size()) {
      return;
    }
    const recordio::TypeInfo& type = recordio::TypeInfoOf<T>();
    for (std::size_t i = 0; i < saved.size(); ++i) {
      if (!closest[i] || SameValue(type, &saved[i], &standing[i]) || saved[i].GetID() != standing[i].GetID()) continue;
      const T& base = closest[i]->record;
      const std::size_t quoted = CountChangedMembers(type, &saved[i], &base, members.Of(i), rule);
      const std::size_t asItStands = CountChangedMembers(type, &standing[i], &base, members.Of(i), rule);
      if (asItStands >= quoted) continue;
      saved[i] = std::move(standing[i]);
      closest[i]->changed = asItStands;
    }
  }

  // Gives each saved row without identifier that has no base the record of the server that it
  // agrees with both ways, as the record reads in `format`, claimed as it stands (see RowIsRecord
  // and ClaimRecords): records the file names by identifier, or that a row stands for already, are
  // not claimed. So a row saved again after its record was made (by an earlier save whose rows
  // are forgotten, or by another client) makes no second record, while a row that leaves empty a
  // cell that a record fills is no such record.
  core::Status ClaimListedRecords(const std::vector<T>& saved, const SavedMembers& members, const Current& current,
                                  std::string_view format, TextRule rule,
                                  std::vector<std::optional<Base>>& closest) const {
    std::vector<std::size_t> open;
    std::unordered_set<std::string> taken;
    for (std::size_t i = 0; i < saved.size(); ++i) {
      if (std::string id = saved[i].GetID(); IsRecordIdentifier(id)) {
        taken.insert(std::move(id));
      } else if (closest[i]) {
        taken.insert(closest[i]->created);
      } else {
        open.push_back(i);
      }
    }
    if (open.empty()) return {};
    std::vector<T> unclaimed;
    for (const T& record : current.records) {
      if (std::string id = record.GetID(); IsRecordIdentifier(id) && !taken.contains(id)) unclaimed.push_back(record);
    }
    if (unclaimed.empty()) return {};
    auto shownRead = AsShown(unclaimed, format);
    if (!shownRead) return core::Fail(shownRead.error());
    const std::vector<T>& shown = *shownRead;
    std::vector<const T*> records;
    for (const T& record : shown) records.push_back(&record);
    const auto claims = MatchAmong(ClaimRecords, saved, members, open, records, rule);
    for (std::size_t r = 0; r < open.size(); ++r) {
      if (!claims[r]) continue;
      const T& record = shown[*claims[r]];
      closest[open[r]] = Base{0, record, record.GetID(), true};
    }
    return {};
  }

  // Which of `records` each saved record at the places `rows` is, as `match` (ClaimRecords or
  // MadeRecords) finds it.
  static std::vector<std::optional<std::size_t>> MatchAmong(decltype(&ClaimRecords) match, const std::vector<T>& saved,
                                                            const SavedMembers& members,
                                                            std::span<const std::size_t> rows,
                                                            std::span<const T* const> records, TextRule rule) {
    std::vector<const void*> rowValues, recordValues(records.begin(), records.end());
    std::vector<const MemberSet*> present;
    for (const std::size_t i : rows) {
      rowValues.push_back(&saved[i]);
      present.push_back(&members.Of(i));
    }
    return match(recordio::TypeInfoOf<T>(), rowValues, present, recordValues, rule);
  }

  // The records a save sends: new records as saved, and the server's current records (as the
  // server gave them) with the members the user changed against each record's base. A record
  // unchanged against its base is not sent, whether the server lists it or not; a changed one that
  // the server no longer lists (removed or archived there), and one that neither the base nor the
  // server knows, refuse the whole save.
  core::Status MakeChanges(const std::vector<T>& saved, const SavedMembers& members, const Current& current,
                           const std::vector<std::optional<Base>>& closest, TextRule rule, Changes& changes) const {
    const recordio::TypeInfo& type = recordio::TypeInfoOf<T>();
    std::vector<std::string> gone;
    std::vector<std::string> unknown;
    for (std::size_t i = 0; i < saved.size(); ++i) {
      const T& record = saved[i];
      const std::string ownId = record.GetID();
      const bool rowless = !IsRecordIdentifier(ownId);
      const std::string id = rowless ? (closest[i] ? closest[i]->created : std::string()) : ownId;
      const auto onServer = IsRecordIdentifier(id) ? current.byId.find(id) : current.byId.end();
      if (rowless) changes.rows.push_back(id);
      std::string object;
      if (closest[i] && closest[i]->claimed) continue;
      if (closest[i] && onServer == current.byId.end()) {
        if (closest[i]->changed > 0) gone.push_back(id);
        continue;
      }
      if (!closest[i] && !rowless) {
        unknown.push_back(id);
        continue;
      }
      if (!closest[i]) {
        if (auto written = recordio::AppendJSON(object, recordio::View(record)); !written) return written;
        changes.newRows.emplace_back(i, changes.rows.size() - 1);
        changes.records.push_back(record);
      } else {
        const T& now = current.records[onServer->second];
        T merged = now;
        auto keys = TakeChangedMembers(type, &merged, &record, &closest[i]->record, members.Of(i), rule);
        if (!keys) return core::Fail(core::Errorf("record %s: %w", id, keys.error()));
        if (keys->empty() || SameValue(type, &merged, &now)) continue;
        if (current.objects.empty()) {
          if (auto written = recordio::AppendJSON(object, recordio::View(merged)); !written) return written;
        } else {
          auto replaced = ReplaceMembers(current.objects[onServer->second], type, &merged, *keys);
          if (!replaced) return core::Fail(core::Errorf("record %s: %w", id, replaced.error()));
          object = std::move(*replaced);
        }
        changes.records.push_back(std::move(merged));
      }
      if (changes.count++ > 0) changes.body += ',';
      changes.body += object;
    }
    if (!gone.empty()) {
      return core::Fail(core::Errorf(
          "failed to import %s to server: the server no longer lists %s (removed or archived there); a save does "
          "not bring them back",
          plural_, JoinIds(gone)));
    }
    if (!unknown.empty()) {
      return core::Fail(core::Errorf(
          "failed to import %s to server: the server does not list %s, nor did the copy the file was made from; a "
          "row with an ID changes that record, a row without one makes a new record",
          plural_, JoinIds(unknown)));
    }
    return {};
  }

  // Identifiers separated by commas.
  static std::string JoinIds(const std::vector<std::string>& ids) {
    std::string names;
    for (const std::string& id : ids) names += (names.empty() ? "" : ", ") + id;
    return names;
  }

  // Learns which record each row without identifier sent as new became, among the records the
  // server has now and had not before (MadeRecords). Without an answer they stay unknown.
  void LearnCreated(const std::vector<T>& saved, const SavedMembers& members, const Current& before, TextRule rule,
                    Changes& changes) const {
    const core::Result<std::vector<T>> added = FetchAdded(before);
    if (!added) return;
    std::vector<const T*> fresh;
    for (const T& record : *added) fresh.push_back(&record);
    std::vector<std::size_t> rows;
    for (const auto& [index, row] : changes.newRows) rows.push_back(index);
    const auto made = MatchAmong(MadeRecords, saved, members, rows, fresh, rule);
    for (std::size_t r = 0; r < made.size(); ++r) {
      if (made[r]) changes.rows[changes.newRows[r].second] = fresh[*made[r]]->GetID();
    }
  }

  H handler_;
  const std::string plural_;
  const std::function<std::string()> language_;
};

}  // namespace dz::webdav
