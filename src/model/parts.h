#pragma once

// The shared parts that records are assembled from: the two key parts and the notes, tax, legal,
// address, bank and contact parts.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/types/iban.h"
#include "core/types/time.h"
#include "core/types/uuid.h"
#include "recordio/geo_point.h"
#include "recordio/ref.h"
#include "recordio/type_info.h"

namespace dz::model {

// The text key of records whose identifier is a short text.
struct BaseModelID {
  std::string ID;

  // The identifier.
  std::string GetID() const { return ID; }
  // The identifier, or a new 10-character identifier when it is empty (the record stays unchanged).
  std::string GetIDOrNew() const;
  // Stores the identifier unchanged.
  void SetID(std::string id) { ID = std::move(id); }

  friend bool operator==(const BaseModelID&, const BaseModelID&) = default;
};

// The UUID key of records whose identifier is a UUID.
struct BaseModelUUID {
  core::UUID ID;

  // The canonical 36-character text of the key (the nil UUID's text for the nil key).
  std::string GetID() const { return ID.String(); }
  // The key's text, or the text of a new random UUID when the key is nil (the record stays unchanged).
  std::string GetIDOrNew() const;
  // The key.
  core::UUID GetUUID() const { return ID; }
  // The key, or a new random UUID when the key is nil, without storing it.
  core::UUID GetUUIDOrNew() const;
  // Stores the UUID that `id` names; on a parse failure the key stays unchanged and the error is given.
  core::Status SetID(std::string_view id);
  // Stores the key.
  void SetUUID(const core::UUID& id) { ID = id; }
  // The 16 bytes of the key.
  std::vector<std::uint8_t> GetByteID() const;

  friend bool operator==(const BaseModelUUID&, const BaseModelUUID&) = default;
};

// Free notes on a record.
struct Notes {
  std::optional<std::string> Notes;

  friend bool operator==(const model::Notes&, const model::Notes&) = default;
};

// The tax identifier of a company.
struct Tax {
  std::optional<std::string> TaxID;

  friend bool operator==(const Tax&, const Tax&) = default;
};

// The commercial register entry of a company.
struct Legal {
  std::optional<std::string> CommercialRegister;
  std::optional<std::string> DistrictCourt;
  std::optional<std::string> GeneralManager;

  friend bool operator==(const Legal&, const Legal&) = default;
};

// Looks up the coordinates of an address text.
using CoordinatesLookup = std::function<core::Result<recordio::GeoPoint>(std::string_view address)>;

// A postal address with its optional coordinates.
struct Address {
  std::optional<std::string> Street;
  std::optional<std::string> City;
  std::optional<std::string> Zip;
  std::optional<std::string> Country;
  recordio::Ref<recordio::GeoPoint> GeoPoint;

  // When street, zip and city are set and no coordinates are, stores the coordinates that `lookup`
  // (the server passes its geocoding client) finds for "<street> <zip> <city>"; a failed lookup leaves the coordinates
  // unset.
  void ResolveCoordinates(const CoordinatesLookup& lookup);
  // Drops the coordinates.
  void InvalidateAddress() { GeoPoint.reset(); }
  // Whether street, city and zip are all unset (country and coordinates do not count).
  bool IsEmpty() const { return !Street && !City && !Zip; }

  friend bool operator==(const Address&, const Address&) = default;
};

// A bank account.
struct Bank {
  std::optional<std::string> BankName;
  std::optional<std::string> Holder;
  std::optional<std::string> BIC;
  std::optional<core::Iban> IBAN;
  std::optional<std::string> AccountNumber;
  std::optional<std::string> BankIdentifier;

  friend bool operator==(const Bank&, const Bank&) = default;
};

// A person or company to contact.
struct Contact {
  std::optional<std::string> CompanyName;
  std::optional<std::string> Salutation;
  std::optional<std::string> FirstName;
  std::optional<std::string> MiddleName;
  std::optional<std::string> LastName;
  std::optional<std::string> AdditionalName;
  std::optional<std::string> MaidenName;
  std::optional<std::string> Email;
  std::optional<std::string> Phone;
  std::optional<std::string> Mobile;
  std::optional<std::string> Fax;
  std::optional<std::string> Website;
  std::optional<core::Time> BirthDate;

  // The set ones of first, middle, last and additional name, in this order, joined by single blanks.
  std::string GetFullName() const;

  friend bool operator==(const Contact&, const Contact&) = default;
};

}  // namespace dz::model

DZ_DECLARE_RECORD(dz::model, BaseModelID);
DZ_DECLARE_RECORD(dz::model, BaseModelUUID);
DZ_DECLARE_RECORD(dz::model, Notes);
DZ_DECLARE_RECORD(dz::model, Tax);
DZ_DECLARE_RECORD(dz::model, Legal);
DZ_DECLARE_RECORD(dz::model, Address);
DZ_DECLARE_RECORD(dz::model, Bank);
DZ_DECLARE_RECORD(dz::model, Contact);
