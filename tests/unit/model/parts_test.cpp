/*
 * Tests the shared model parts: UUID and text keys, contact full names, address emptiness and
 * coordinate lookup, and Meta's display name, archive and remove state and setters. The helpers
 * Names, Place and Named set only the members given, and nullptr leaves a member unset. That lets
 * the cases tell an unset member apart from one set to empty text, which several of the methods
 * treat differently.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "model/meta.h"
#include "model/parts.h"

namespace dz::model {
namespace {

constexpr std::string_view kNilText = "00000000-0000-0000-0000-000000000000";
constexpr std::string_view kKeyText = "0b5f1c2e-7d4a-4c1b-9e8f-3a2b1c0d9e8f";

// On a nil key, GetIDOrNew returns a fresh 36-character UUID text on every call without storing
// it, so GetID and GetUUID still answer nil afterwards. GetUUIDOrNew behaves the same way.
TEST(BaseModelUUIDTest, NilKeyAnswersItsTextAndANewOneOnRequest) {
  const BaseModelUUID key;
  EXPECT_EQ(key.GetID(), kNilText);
  const std::string first = key.GetIDOrNew();
  const std::string second = key.GetIDOrNew();
  EXPECT_EQ(first.size(), 36u);
  EXPECT_NE(first, kNilText);
  EXPECT_NE(first, second);
  EXPECT_EQ(key.GetID(), kNilText);
  EXPECT_FALSE(key.GetUUIDOrNew().IsEmpty());
  EXPECT_TRUE(key.GetUUID().IsEmpty());
}

// A failed SetID returns an error giving the text's length and keeps the earlier key. GetByteID
// gives the 16 raw bytes in text order, so the first byte is 0x0b and the last is 0x8f for
// kKeyText.
TEST(BaseModelUUIDTest, SetIDParsesOrKeepsTheKey) {
  BaseModelUUID key;
  ASSERT_TRUE(key.SetID(kKeyText));
  EXPECT_EQ(key.GetID(), kKeyText);
  EXPECT_EQ(key.GetIDOrNew(), kKeyText);
  const auto failed = key.SetID("not-a-uuid");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Text(), "invalid UUID length: 10");
  EXPECT_EQ(key.GetID(), kKeyText);
  const auto bytes = key.GetByteID();
  ASSERT_EQ(bytes.size(), 16u);
  EXPECT_EQ(bytes[0], 0x0b);
  EXPECT_EQ(bytes[15], 0x8f);
}

// An empty text key answers a new 10-character text from GetIDOrNew without storing it. Once SetID
// has been called, GetIDOrNew answers the stored text.
TEST(BaseModelIDTest, EmptyKeyAnswersANewTenCharacterText) {
  BaseModelID key;
  EXPECT_EQ(key.GetIDOrNew().size(), 10u);
  EXPECT_EQ(key.GetID(), "");
  key.SetID("region-1");
  EXPECT_EQ(key.GetIDOrNew(), "region-1");
}

// A contact with the given names set (nullptr: unset).
Contact Names(const char* first, const char* middle, const char* last, const char* additional) {
  Contact c;
  if (first) c.FirstName = first;
  if (middle) c.MiddleName = middle;
  if (last) c.LastName = last;
  if (additional) c.AdditionalName = additional;
  return c;
}

struct FullNameCase {
  const char* what;
  Contact contact;
  const char* want;
};

// GetFullName joins first, middle, last and additional name with single spaces, taking each one
// that is set. A name that is set but empty still takes its place, so an empty first name with
// "Lovelace" gives " Lovelace". Company, salutation and maiden name are never used.
TEST(ContactTest, FullNameJoinsTheSetNames) {
  Contact others;
  others.CompanyName = "Firm";
  others.Salutation = "Frau";
  others.MaidenName = "M";
  const FullNameCase cases[] = {
      {"nothing set", Contact(), ""},
      {"first and last", Names("Ada", nullptr, "Lovelace", nullptr), "Ada Lovelace"},
      {"empty first keeps its place", Names("", nullptr, "Lovelace", nullptr), " Lovelace"},
      {"all four in order", Names("A", "B", "C", "D"), "A B C D"},
      {"company, salutation and maiden name never count", others, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.contact.GetFullName(), c.want) << c.what;
}

// An address with the given street, city and zip (nullptr: unset).
Address Place(const char* street, const char* city, const char* zip) {
  Address a;
  if (street) a.Street = street;
  if (city) a.City = city;
  if (zip) a.Zip = zip;
  return a;
}

// Only street, city and zip decide emptiness, and a member that is set counts even when its text
// is empty: an address with only an empty zip is not empty, while an address with only a country
// is empty.
TEST(AddressTest, EmptinessLooksAtStreetCityAndZipOnly) {
  Address countryOnly;
  countryOnly.Country = "DE";
  EXPECT_TRUE(countryOnly.IsEmpty());
  EXPECT_FALSE(Place(nullptr, nullptr, "").IsEmpty());
}

// The lookup runs only when street, city and zip are all set and there is no GeoPoint yet. It is
// asked "street zip city". InvalidateAddress drops the point, and a failed lookup leaves it unset.
TEST(AddressTest, ResolveCoordinatesAsksOnlyForACompleteAddressWithoutPoint) {
  int calls = 0;
  std::string asked;
  const CoordinatesLookup lookup = [&](std::string_view address) -> core::Result<recordio::GeoPoint> {
    ++calls;
    asked = address;
    return recordio::GeoPoint{52.5, 13.4};
  };
  Address incomplete = Place("Hauptstr. 1", "Berlin", nullptr);
  incomplete.ResolveCoordinates(lookup);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(incomplete.GeoPoint);

  Address located = Place("", "Berlin", "10115");
  located.GeoPoint = recordio::Ref<recordio::GeoPoint>(recordio::GeoPoint{1, 2});
  located.ResolveCoordinates(lookup);
  EXPECT_EQ(calls, 0);

  Address address = Place("Hauptstr. 1", "Berlin", "10115");
  address.ResolveCoordinates(lookup);
  EXPECT_EQ(asked, "Hauptstr. 1 10115 Berlin");
  ASSERT_TRUE(address.GeoPoint);
  EXPECT_EQ(address.GeoPoint->Latitude, 52.5);
  address.InvalidateAddress();
  EXPECT_FALSE(address.GeoPoint);

  address.ResolveCoordinates(
      [](std::string_view) -> core::Result<recordio::GeoPoint> { return core::Fail(core::NewError("no results")); });
  EXPECT_FALSE(address.GeoPoint);
}

// Bookkeeping data with the given display name and reference (nullptr: unset).
Meta Named(const char* displayName, const char* ref) {
  Meta m;
  if (displayName) m.DisplayName = displayName;
  if (ref) m.REF = ref;
  return m;
}

// An empty or unset display name falls back to REF. If REF is empty too, the fixed text "Entity"
// is used.
TEST(MetaTest, DisplayNameFallsBackToTheReferenceThenEntity) {
  EXPECT_EQ(Meta().GetDisplayName(), "Entity");
  EXPECT_EQ(Named("", "R-1").GetDisplayName(), "R-1");
  EXPECT_EQ(Named("Shown", "R-1").GetDisplayName(), "Shown");
  EXPECT_EQ(Named(nullptr, "").GetDisplayName(), "Entity");
}

// Remove sets Deleted to a non-zero time, and Restore unsets it again. Archive and Unarchive
// toggle IsArchived.
TEST(MetaTest, ArchiveRemoveAndTheirUndo) {
  Meta meta;
  meta.Archive();
  EXPECT_TRUE(meta.IsArchived());
  meta.Unarchive();
  EXPECT_FALSE(meta.IsArchived());
  meta.Remove();
  EXPECT_TRUE(meta.IsRemoved());
  EXPECT_TRUE(meta.IsDeleted());
  EXPECT_FALSE(meta.Deleted->IsZero());
  meta.Restore();
  EXPECT_FALSE(meta.Deleted);
  EXPECT_FALSE(meta.IsDeleted());
}

// GetMeta returns the same Meta rather than a copy, since setting REF through it changes meta.REF.
TEST(MetaTest, SettersStoreAndUnset) {
  Meta meta;
  meta.SetREF("R");
  EXPECT_EQ(meta.GetREF(), "R");
  meta.SetREF(std::nullopt);
  EXPECT_FALSE(meta.REF.has_value());
  const auto id = core::MustParseUUID(kKeyText);
  meta.SetClientID(id);
  meta.SetPartnerID(id);
  EXPECT_EQ(meta.GetClientID(), id);
  EXPECT_EQ(meta.GetPartnerID(), id);
  meta.SetDisplayName("D");
  EXPECT_EQ(meta.GetDisplayName(), "D");
  meta.GetMeta().SetREF("through GetMeta");
  EXPECT_EQ(meta.REF, "through GetMeta");
}

}  // namespace
}  // namespace dz::model
