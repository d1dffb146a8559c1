#pragma once

// The kinds of history entries and the history entry of a record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/types/time.h"
#include "core/types/uuid.h"
#include "core/types/value_traits.h"
#include "recordio/ref.h"
#include "recordio/type_info.h"

namespace dz::model {

struct Account;

// The kind of a history entry; shown by its name ("create", "status_change", ... "unknown").
class HistoryType {
 public:
  // The type name printed by %T.
  static constexpr std::string_view TypeName = "model.HistoryType";

  // The kinds.
  enum Value : std::int64_t {
    Create = 1,
    Update = 2,
    Archive = 3,
    Unarchive = 4,
    Remove = 5,
    Restore = 6,
    Delete = 7,
    SetOwner = 8,
    ServiceComplete = 9,
    Message = 10,
    StatusChange = 11,
  };

  // The kind 0 (unknown).
  constexpr HistoryType() = default;
  // The kind with this number.
  constexpr HistoryType(std::int64_t value) : value_(value) {}

  // The number.
  constexpr std::int64_t Number() const { return value_; }
  // The name of the kind; "unknown" for a number without one.
  std::string String() const;

  friend bool operator==(const HistoryType&, const HistoryType&) = default;

 private:
  std::int64_t value_ = 0;
};

// One row of a record's history.
struct HistoryEntry {
  std::uint64_t ID = 0;
  std::string EntityID;
  core::Time Timestamp;
  std::string EntityType;
  core::UUID AccountID;
  recordio::Ref<model::Account> Account;
  HistoryType Type;
  std::optional<std::string> Value;

  // The database table, "history".
  static std::string_view TableName() { return "history"; }

  friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};

}  // namespace dz::model

// HistoryType: its number in JSON, YAML, XML and TOML; its name on the console and in cells.
template <>
struct dz::core::ValueTraits<dz::model::HistoryType> {
  using T = dz::model::HistoryType;
  static constexpr std::string_view Name = T::TypeName;
  static constexpr ValueNoun Noun{"history entry kind", "history entry kinds"};
  static std::string Text(const T& v) { return std::to_string(v.Number()); }
  static void AppendJSON(std::string& out, const T& v) { out += Text(v); }
  static nlohmann::json YAML(const T& v) { return v.Number(); }
  static nlohmann::json TOML(const T& v) { return v.Number(); }
  static std::string XML(const T& v) { return Text(v); }
  static Status ReadJSON(T& v, const JsonToken& token);
  static Status ReadYAML(T& v, const YamlToken& token);
  static Status ReadXML(T& v, std::string_view text);
  static Status ReadText(T& v, std::string_view text);
  static bool IsEmpty(const T& v) { return v.Number() == 0; }
};

DZ_DECLARE_RECORD(dz::model, HistoryEntry);

// The acting account completes the type a history entry refers to.
#include "model/account.h"
