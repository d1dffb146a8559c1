#pragma once

// The bookkeeping part of the business records: owners, times of creation, change, archiving and
// removal, references and the loaded owning records.

#include <concepts>
#include <optional>
#include <string>

#include "core/types/time.h"
#include "core/types/uuid.h"
#include "recordio/list.h"
#include "recordio/ref.h"
#include "recordio/type_info.h"

namespace dz::model {

struct Account;
struct Client;
struct Partner;

// The bookkeeping data of a business record.
struct Meta {
  std::optional<core::UUID> ClientID;
  std::optional<core::UUID> PartnerID;
  std::optional<core::UUID> AssigneeID;
  std::optional<core::UUID> OwnerID;
  std::optional<core::Time> Created;
  std::optional<core::UUID> CreatorID;
  std::optional<core::Time> Modified;
  std::optional<core::UUID> ModifierID;
  std::optional<core::Time> Archived;
  std::optional<core::Time> Deleted;
  std::optional<std::string> REF;
  std::optional<std::string> Hash;
  std::optional<std::string> DisplayName;
  recordio::List<std::string> Tags;
  recordio::Ref<model::Client> Client;
  recordio::Ref<model::Partner> Partner;
  recordio::Ref<model::Account> Assignee;
  recordio::Ref<model::Account> Owner;
  recordio::Ref<model::Account> Creator;
  recordio::Ref<model::Account> Modifier;

  // The external reference.
  std::optional<std::string> GetREF() const { return REF; }
  // Stores the external reference (an unset value unsets it).
  void SetREF(std::optional<std::string> ref) { REF = std::move(ref); }
  // The owning client's identifier.
  std::optional<core::UUID> GetClientID() const { return ClientID; }
  // Stores the owning client's identifier.
  void SetClientID(std::optional<core::UUID> id) { ClientID = id; }
  // The owning partner's identifier.
  std::optional<core::UUID> GetPartnerID() const { return PartnerID; }
  // Stores the owning partner's identifier.
  void SetPartnerID(std::optional<core::UUID> id) { PartnerID = id; }
  // Stores the display name.
  void SetDisplayName(std::optional<std::string> name) { DisplayName = std::move(name); }
  // The display name when set and not empty, else the reference when set and not empty, else "Entity".
  std::string GetDisplayName() const;
  // Marks the record archived now.
  void Archive();
  // Marks the record not archived.
  void Unarchive() { Archived.reset(); }
  // Moves the record to the trash now.
  void Remove();
  // Takes the record out of the trash.
  void Restore() { Deleted.reset(); }
  // Whether the record is archived.
  bool IsArchived() const { return Archived.has_value(); }
  // Whether the record is in the trash.
  bool IsRemoved() const { return Deleted.has_value(); }
  // Whether the record is in the trash (the same test as IsRemoved).
  bool IsDeleted() const { return IsRemoved(); }
  // The bookkeeping data itself.
  Meta& GetMeta() { return *this; }
  // The bookkeeping data itself (read-only).
  const Meta& GetMeta() const { return *this; }

  friend bool operator==(const Meta&, const Meta&) = default;
};

// A record that gives access to its own bookkeeping data.
template <class T>
concept IMeta = requires(T& record, const T& view) {
  { record.GetMeta() } -> std::same_as<Meta&>;
  { view.GetMeta() } -> std::same_as<const Meta&>;
};

}  // namespace dz::model

DZ_DECLARE_RECORD(dz::model, Meta);

// The loaded owning records and accounts complete the types that Meta refers to.
#include "model/account.h"
#include "model/business.h"
