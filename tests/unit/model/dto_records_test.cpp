// The transfer records: identifiers, keys and headers, and every record through JSON, YAML and XML.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/dto/account.h"
#include "model/dto/base_model_ref.h"
#include "model/dto/client.h"
#include "model/dto/history_entry.h"
#include "model/dto/meta.h"
#include "model/dto/partner.h"
#include "model/dto/registration.h"
#include "model/dto/registration_token.h"
#include "model/dto/role.h"
#include "model/dto/service.h"
#include "model/dto/session.h"
#include "record_fill.h"
#include "recordio/csv_writer.h"
#include "recordio/field_paths.h"
#include "recordio/json_writer.h"
#include "recordio/yaml_writer.h"
#include "round_trip.h"
#include "table_headers.h"

namespace dz::model::dto {
namespace {

using testing::ColumnNames;
using testing::ExpectRoundTrips;
using testing::Filled;

// The canonical text of the nil UUID. Records keyed by a UUID answer it while their key is unset.
constexpr std::string_view kNilText = "00000000-0000-0000-0000-000000000000";

// Account, Client, Partner and Registration answer the nil UUID text when default-constructed.
// Session, RegistrationToken and Service answer an empty string instead, so a check for "no key
// yet" differs between these two groups.
TEST(DtoRecordsTest, GetIDOfNilAndEmptyKeys) {
  EXPECT_EQ(Account{}.GetID(), kNilText);
  EXPECT_EQ(Client{}.GetID(), kNilText);
  EXPECT_EQ(Partner{}.GetID(), kNilText);
  EXPECT_EQ(Registration{}.GetID(), kNilText);
  EXPECT_EQ(Session{}.GetID(), "");
  EXPECT_EQ(RegistrationToken{}.GetID(), "");
  EXPECT_EQ(Service{}.GetID(), "");
}

// Session's key holds a UUID and answers its canonical text. RegistrationToken's key holds text
// and answers it unchanged, including the blanks around it.
TEST(DtoRecordsTest, GetIDOfSetKeys) {
  const core::UUID id = core::MustParseUUID("5f0c3d2e-1b4a-4c6d-8e9f-0a1b2c3d4e5f");
  Session session;
  session.key.ID = id;
  EXPECT_EQ(session.GetID(), "5f0c3d2e-1b4a-4c6d-8e9f-0a1b2c3d4e5f");
  RegistrationToken token;
  token.key.ID = " Tok-1 ";
  EXPECT_EQ(token.GetID(), " Tok-1 ");
  // Records without identifier answer none.
  EXPECT_EQ(recordio::TypeInfoOf<HistoryEntry>().getID, nullptr);
  EXPECT_EQ(recordio::TypeInfoOf<Meta>().getID, nullptr);
  EXPECT_EQ(recordio::TypeInfoOf<BaseModelRef>().getID, nullptr);
}

// Enableable is true for a default Account and for one with Deleted set alike.
TEST(DtoRecordsTest, AccountsAreAlwaysEnableable) {
  Account removed;
  removed.Deleted = true;
  EXPECT_TRUE(removed.Enableable());
  EXPECT_TRUE(Account{}.Enableable());
}

// SetREF returns a result holding a value both for a text and for nullopt. Passing nullopt clears
// the reference, so GetREF answers nullopt.
TEST(DtoRecordsTest, SetREFStoresAndNeverFails) {
  Client client;
  EXPECT_TRUE(client.ref.SetREF("R-1").has_value());
  EXPECT_EQ(client.ref.GetREF(), "R-1");
  EXPECT_TRUE(client.ref.SetREF(std::nullopt).has_value());
  EXPECT_EQ(client.ref.GetREF(), std::nullopt);
}

TEST(DtoRecordsTest, TableNames) {
  EXPECT_EQ(Client::TableName(), "clients");
  EXPECT_EQ(Partner::TableName(), "partners");
}

// One field appears under three keys: "Capacity" in JSON, "capacity" in YAML, and "capacity" as
// the last CSV column. The YAML search has a newline on both sides, so it matches only a whole,
// unindented line.
TEST(DtoRecordsTest, PartnerCapacityKeys) {
  Partner p;
  p.Capacity = 3;
  const std::string json = recordio::ToJSON(p).value();
  EXPECT_NE(json.find("\"Capacity\":3"), std::string::npos) << json;
  const std::string yaml = recordio::ToYAML(p).value();
  EXPECT_NE(yaml.find("\ncapacity: 3\n"), std::string::npos) << yaml;
  const std::vector<std::string> csv = ColumnNames<Partner>({"csv"});
  EXPECT_EQ(csv.back(), "capacity");
}

// Pins the exact CSV column names and their order, mixed casing included (for example
// "DeliveryEmail", "Street", "Bankname").
TEST(DtoRecordsTest, ClientCSVHeader) {
  const std::vector<std::string> want{
      "id",          "ref",       "notes",        "generalManager", "email",       "phone",         "fax",
      "companyName", "name",      "salutation",   "firstName",      "middleName",  "lastName",      "additionalName",
      "maidenName",  "birthDate", "invoiceEmail", "statementEmail", "statusEmail", "DeliveryEmail", "Street",
      "City",        "Zip",       "Country",      "Bankname",       "Holder",      "BIC",           "IBAN",
      "TaxID"};
  EXPECT_EQ(ColumnNames<Client>({"csv"}), want);
  // A vector with one default record is written so that the header line exists. Only the text
  // before the first newline is compared: the same names, joined by semicolons.
  const std::string csv = recordio::ToCSV(std::vector<Client>(1)).value();
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "id;ref;notes;generalManager;email;phone;fax;companyName;name;salutation;firstName;middleName;lastName;"
            "additionalName;maidenName;birthDate;invoiceEmail;statementEmail;statusEmail;DeliveryEmail;Street;City;"
            "Zip;Country;Bankname;Holder;BIC;IBAN;TaxID");
}

// Pins each record's CSV columns in order. Meta has no CSV columns at all.
TEST(DtoRecordsTest, TableHeadersOfTheOtherRecords) {
  using V = std::vector<std::string>;
  EXPECT_EQ(ColumnNames<Account>({"csv"}), (V{"id", "ref", "typeName", "name", "fullName", "roles", "clientId",
                                              "partnerId", "enabled", "deleted", "lastLogin"}));
  EXPECT_EQ(ColumnNames<Partner>({"csv"}), (V{"id",
                                              "ref",
                                              "notes",
                                              "color",
                                              "acceptMinors",
                                              "companyName",
                                              "email",
                                              "phone",
                                              "salutation",
                                              "firstName",
                                              "middleName",
                                              "lastName",
                                              "additionalName",
                                              "street",
                                              "city",
                                              "zip",
                                              "country",
                                              "bankName",
                                              "holder",
                                              "bic",
                                              "iban",
                                              "accountNumber",
                                              "bankIdentifier",
                                              "commercialRegister",
                                              "districtCourt",
                                              "generalManager",
                                              "capacity"}));
  EXPECT_EQ(ColumnNames<Registration>({"csv"}),
            (V{"id", "AccountID", "AccountFullName", "APIToken", "CreatedAt", "LastLogin", "Sessions"}));
  EXPECT_EQ(ColumnNames<Session>({"csv"}), (V{"id", "registrationId", "userAgent", "accountFullName", "deviceId",
                                              "deviceDisplayName", "expiresAt", "createdAt", "lastUsed"}));
  EXPECT_EQ(ColumnNames<RegistrationToken>({"csv"}), (V{"id", "notes", "AccountID", "AccountFullName", "ExpiresAt",
                                                        "CreatedAt", "UsedAt", "UsedFor", "MultiUse"}));
  EXPECT_EQ(ColumnNames<Service>({"csv"}), (V{"id", "name", "shortName", "description", "optional", "sortOrder"}));
  EXPECT_EQ(ColumnNames<HistoryEntry>({"csv"}),
            (V{"entityId", "timestamp", "type", "entityType", "accountId", "accountDisplayName", "value"}));
  EXPECT_EQ(ColumnNames<Meta>({"csv"}), V{});
}

// Console columns are picked by tag lists such as {"wide", "human"}. Their names are display
// labels, some in German, and can differ from the CSV set: Account shows "Token" here but has no
// such CSV column, and Service's "list" adds "fieldConfig".
TEST(DtoRecordsTest, ConsoleColumns) {
  using V = std::vector<std::string>;
  EXPECT_EQ(ColumnNames<Account>({"wide", "human"}), (V{"ID", "Referenz", "Type", "Name", "Full Name", "Token", "Roles",
                                                        "ClientID", "PartnerID", "Enabled", "Last Login"}));
  EXPECT_EQ(ColumnNames<Session>({"human"}),
            (V{"ID", "Account Full Name", "Device Display Name", "Expires At", "Last Login"}));
  EXPECT_EQ(ColumnNames<Service>({"list"}),
            (V{"id", "name", "shortName", "description", "optional", "fieldConfig", "sortOrder"}));
  EXPECT_EQ(ColumnNames<Meta>({"list"}), (V{"ref", "tags"}));
  EXPECT_EQ(ColumnNames<Partner>({"wide", "human"}),
            (V{"ID", "Referenz", "Farbe", "Geringaufträge", "Firmenname", "E-Mail", "Telefon", "Vorname", "Nachname",
               "Strasse", "Ort", "PLZ", "GeneralManager", "Capacity"}));
}

// With only EntityID set, the optional texts entityType, accountDisplayName and value are left out
// of the JSON, while accountId is still written. Quoting "value" keeps the search from matching
// inside other keys.
TEST(DtoRecordsTest, HistoryEntryLeavesOutEmptyOptionalTexts) {
  HistoryEntry e;
  e.EntityID = "x";
  const std::string json = recordio::ToJSON(e).value();
  EXPECT_EQ(json.find("entityType"), std::string::npos) << json;
  EXPECT_EQ(json.find("accountDisplayName"), std::string::npos) << json;
  EXPECT_EQ(json.find("\"value\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"accountId\""), std::string::npos) << json;
}

// Neither the xlsx nor the csv tag set gives a registrationTokens column.
TEST(DtoRecordsTest, AccountRegistrationTokensHaveNoColumn) {
  const std::vector<std::string> csv = ColumnNames<Account>({"xlsx", "csv"});
  EXPECT_EQ(std::count(csv.begin(), csv.end(), "registrationTokens"), 0);
}

// Empty fixture that carries only the record type for the typed tests below.
template <class T>
class DtoRoundTripTest : public ::testing::Test {};

using DtoRecordTypes = ::testing::Types<Account, Client, Partner, Role, Registration, Session, RegistrationToken,
                                        Service, HistoryEntry, Meta, BaseModelRef>;
// Each typed test below runs once for each of the eleven types in DtoRecordTypes.
TYPED_TEST_SUITE(DtoRoundTripTest, DtoRecordTypes);

// Filled sets every member to a sample value, filling references and lists two levels deep. The
// record must read back equal after it is written.
TYPED_TEST(DtoRoundTripTest, FilledRecordReadsBackTheSame) { ExpectRoundTrips(Filled<TypeParam>()); }

TYPED_TEST(DtoRoundTripTest, EmptyRecordReadsBackTheSame) {
  // XML writes the zero time as an empty element, which reads back as another time; the filled
  // records cover XML.
  ExpectRoundTrips(TypeParam{}, false);
}

// DescriptionProblems lists what is wrong with a type's description. An empty list is the passing
// case.
TYPED_TEST(DtoRoundTripTest, DescriptionIsSound) {
  EXPECT_EQ(recordio::DescriptionProblems(recordio::TypeInfoOf<TypeParam>()), std::vector<std::string>{});
}

}  // namespace
}  // namespace dz::model::dto
