// The account, role, right, registration, session and registration token records in every
// format: they read back what they wrote, and show the columns their tags name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "columns.h"
#include "core/types/uuid.h"
#include "core/unicode.h"
#include "model/account.h"
#include "model/registration.h"
#include "model/rights.h"
#include "recordio/console.h"
#include "recordio/json_reader.h"
#include "recordio/json_writer.h"
#include "recordio/xml_reader.h"
#include "recordio/xml_writer.h"
#include "recordio/yaml_reader.h"
#include "recordio/yaml_writer.h"

namespace dz::model {
namespace {

using Texts = std::vector<std::string>;

// Turns UUID text into a value so the fixtures can spell IDs out; the same account and
// registration IDs recur below so nested records point at each other.
core::UUID ID(std::string_view text) { return core::MustParseUUID(text); }
// Whole Unix seconds with zero nanoseconds; the samples use distinct values near 1700000000, such
// as 1700000100 for the account's last login and 1700000200 for the registration's, so two swapped
// time fields would not compare equal.
core::Time At(std::int64_t seconds) { return core::Time::Unix(seconds, 0); }

// The description mixes an umlaut, angle brackets and an ampersand, which XML output has to escape
// and the reader has to turn back, and the second right keeps a comma inside one entry: split on
// commas it would become three rights instead of two.
Role SampleRole() {
  Role role;
  role.BaseModelID.ID = "clerk";
  role.Name = "Sachbearbeiter";
  role.Description = "Bearbeitet Aufträge <intern> & extern";
  role.Rights = {"task:read", "task:update:owner,client"};
  return role;
}

// A registration with every value set, without account and sessions.
Registration PlainRegistration() {
  // Account and Sessions stay empty so this form can sit inside an account or a session without
  // the nesting leading back to where it started.
  Registration registration;
  registration.BaseModelUUID.ID = ID("4f5a6b7c-8d9e-4f0a-9b1c-2d3e4f5a6b7c");
  // Same ID as the account sample, so AccountID and the attached account agree once
  // SampleRegistration adds that account.
  registration.AccountID = ID("0b5e2f4a-8c1d-4e6f-9a7b-1c2d3e4f5a6b");
  registration.APIToken = "token";
  // Three raw bytes including a zero and 0xff; the explicit length 3 keeps the embedded zero,
  // where the one-argument string constructor would stop at it and keep one byte.
  registration.RawID = core::NewByteArrayFromString(std::string("\x01\x00\xff", 3));
  registration.Challenge = core::NewByteArrayFromString("challenge bytes");
  registration.LastLogin = At(1700000200);
  registration.PublicKey = core::NewByteArrayFromString("public key");
  // 4000000000 is above the largest signed 32-bit value, 2147483647, so reading the count back as
  // a signed 32-bit number would not return it unchanged.
  registration.SignCount = 4000000000u;
  registration.CreatedAt = At(1690000000);
  registration.CreatedBy = "admin";
  return registration;
}

// A registration token with every value set, without account.
RegistrationToken PlainToken() {
  // Every field differs from its default, MultiUse included, so a field dropped on write or read
  // makes the round trip differ.
  RegistrationToken token;
  // Token IDs are plain text rather than UUIDs, so this value goes into the string ID field and is
  // never parsed.
  token.BaseModelID.ID = "a1b2c3d4-e";
  token.Notes.Notes = "für das Tablet";
  token.AccountID = ID("0b5e2f4a-8c1d-4e6f-9a7b-1c2d3e4f5a6b");
  token.ExpiresAt = At(1700086400);
  token.UsedAt = At(1700000500);
  // UsedFor holds the plain registration's ID and AccountID the account sample's, tying the token
  // to the other samples.
  token.UsedFor = ID("4f5a6b7c-8d9e-4f0a-9b1c-2d3e4f5a6b7c");
  token.CreatedAt = At(1700000000);
  token.MultiUse = true;
  return token;
}

// Carries one entry in each nested list, using the plain registration and token so their empty
// Account fields end the nesting; the account's own ID matches the AccountID those plain records
// hold.
Account SampleAccount() {
  Account account;
  account.BaseModelUUID.ID = ID("0b5e2f4a-8c1d-4e6f-9a7b-1c2d3e4f5a6b");
  account.Meta.ClientID = ID("1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f");
  account.Meta.Created = At(1700000000);
  account.Meta.REF = "K-17";
  account.Meta.Tags = {"a", "b"};
  account.Name = "jdoe";
  account.FullName = "Jane Doe";
  account.SystemAdmin = true;
  account.Registrations.push_back(recordio::Ref<Registration>(PlainRegistration()));
  // Three while only one registration is listed, so the count and the list length can't be
  // mistaken for each other in the written output.
  account.RegistrationCount = 3;
  account.RegistrationTokens.push_back(recordio::Ref<RegistrationToken>(PlainToken()));
  account.Roles.push_back(recordio::Ref<Role>(SampleRole()));
  account.LastLogin = At(1700000100);
  account.Enabled = true;
  return account;
}

// A verified session whose expiry, creation and last use lie 3600, 0 and 300 seconds after
// 1700000000, and whose RegistrationID matches the embedded registration's ID.
Session SampleSession() {
  Session session;
  session.BaseModelUUID.ID = ID("5a6b7c8d-9e0f-4a1b-8c2d-3e4f5a6b7c8d");
  session.RegistrationID = ID("4f5a6b7c-8d9e-4f0a-9b1c-2d3e4f5a6b7c");
  // Uses the plain registration, not SampleRegistration, because that one holds this session in
  // turn and building it here would recurse without end.
  session.Registration = PlainRegistration();
  session.UserAgent = "davezuz/1.0";
  session.DeviceID = "device-1";
  session.DeviceDisplayName = "Laptop";
  session.ExpiresAt = At(1700003600);
  session.CreatedAt = At(1700000000);
  session.LastUsed = At(1700000300);
  session.Verified = true;
  return session;
}

// Adds the account and one session to the plain registration; both of those hold only the plain
// registration, so the nesting stops one level down.
Registration SampleRegistration() {
  Registration registration = PlainRegistration();
  registration.Account = recordio::Ref<Account>(SampleAccount());
  registration.Sessions.push_back(SampleSession());
  return registration;
}

// The attached account lists the plain token, which has no account, so the chain ends one step
// back.
RegistrationToken SampleToken() {
  RegistrationToken token = PlainToken();
  token.Account = recordio::Ref<Account>(SampleAccount());
  return token;
}

// The first value is the ID and the second the name, as the quiet output in RightListAndQuietForms
// shows by printing only the first.
Right SampleRight() { return Right{"task:read", "Aufträge lesen"}; }

// Declared without a body: only the six specializations below exist, so asking for a sample of any
// other type compiles but fails to link.
template <class T>
T Sample();
template <>
Account Sample() {
  return SampleAccount();
}
template <>
Role Sample() {
  return SampleRole();
}
template <>
Right Sample() {
  return SampleRight();
}
template <>
Registration Sample() {
  return SampleRegistration();
}
template <>
Session Sample() {
  return SampleSession();
}
template <>
RegistrationToken Sample() {
  return SampleToken();
}

template <class T>
class AccountRecordsTest : public ::testing::Test {};
using RecordTypes = ::testing::Types<Account, Role, Right, Registration, Session, RegistrationToken>;
// Each TYPED_TEST below runs once per type in RecordTypes, six times in all, with
// Sample<TypeParam> picking the matching fixture.
TYPED_TEST_SUITE(AccountRecordsTest, RecordTypes);

TYPED_TEST(AccountRecordsTest, DescriptionIsSound) {
  // Comparing with an empty list rather than testing emptiness makes a failure print every problem
  // text the description check found.
  EXPECT_EQ(recordio::DescriptionProblems(recordio::TypeInfoOf<TypeParam>()), Texts{});
}

// Writes the sample, reads it back and compares; the YAML and XML tests below follow the same
// three steps with their own writer and reader.
TYPED_TEST(AccountRecordsTest, JSONRoundTrip) {
  const TypeParam sample = Sample<TypeParam>();
  const std::string json = recordio::ToJSON(sample).value();
  const auto back = recordio::FromJSON<TypeParam>(json);
  // ASSERT ends the test on a failed read before *back is touched, and prints the reader's error
  // beside the text it was given.
  ASSERT_TRUE(back.has_value()) << back.error().Text() << "\n" << json;
  // On a mismatch both the first output and the output of the read-back record are printed, so the
  // differing field shows up when the two are compared line by line.
  EXPECT_TRUE(*back == sample) << json << "\n" << recordio::ToJSON(*back).value();
}

TYPED_TEST(AccountRecordsTest, YAMLRoundTrip) {
  const TypeParam sample = Sample<TypeParam>();
  const std::string yaml = recordio::ToYAML(sample).value();
  const auto back = recordio::FromYAML<TypeParam>(yaml);
  ASSERT_TRUE(back.has_value()) << back.error().Text() << "\n" << yaml;
  EXPECT_TRUE(*back == sample) << yaml << "\n" << recordio::ToYAML(*back).value();
}

TYPED_TEST(AccountRecordsTest, XMLRoundTrip) {
  const TypeParam sample = Sample<TypeParam>();
  const std::string xml = recordio::ToXML(sample).value();
  const auto back = recordio::FromXML<TypeParam>(xml);
  ASSERT_TRUE(back.has_value()) << back.error().Text() << "\n" << xml;
  EXPECT_TRUE(*back == sample) << xml << "\n" << recordio::ToXML(*back).value();
}

// Pins, per record type, the keys each format writes and the columns each tagged view shows, as
// given to ExpectColumns from the shared columns helper.
TEST(AccountRecordsColumnsTest, Golden) {
  using testing::Cat;
  using testing::Columns;
  using testing::ExpectColumns;
  using testing::kMetaJSON;
  using testing::kMetaXML;
  using testing::kMetaYAML;
  // Account field keys in declaration order; JSON and XML use them as written and differ only in
  // their ID key, id against ID.
  const Texts accountFields = {"Name",          "FullName",          "SystemAdmin",
                               "Registrations", "RegistrationCount", "RegistrationTokens",
                               "Roles",         "LastLogin",         "Enabled"};
  Texts accountYAMLFields;
  // YAML keys are the same names lowercased with no separator, so RegistrationCount becomes
  // registrationcount and LastLogin becomes lastlogin.
  for (const std::string& key : accountFields) accountYAMLFields.push_back(core::ToLower(key));

  // Each format lists the ID key, then the shared meta keys, then the account fields, joined in
  // that order by Cat; CSV holds only id, and the human and wide views show meta IDs rather than
  // account fields.
  ExpectColumns(recordio::TypeInfoOf<Account>(), Columns{.json = Cat({{"id"}, kMetaJSON, accountFields}),
                                                         .yaml = Cat({{"id"}, kMetaYAML, accountYAMLFields}),
                                                         .xml = Cat({{"ID"}, kMetaXML, accountFields}),
                                                         .csv = {"id"},
                                                         .human = {"ID,shorten", "clientId", "partnerId"},
                                                         .wide = {"ID", "clientId", "partnerId", "assigneeId"},
                                                         .list = {"id", "name", "fullName"},
                                                         .quiet = {"true"}});
  // Role keys are lower camel in JSON, YAML and CSV but capitalized in XML, and Rights appears
  // everywhere except the human view.
  ExpectColumns(recordio::TypeInfoOf<Role>(), Columns{.json = {"id", "Name", "Description", "Rights"},
                                                      .yaml = {"id", "name", "description", "rights"},
                                                      .xml = {"ID", "Name", "Description", "Rights"},
                                                      .csv = {"id", "name", "description", "rights"},
                                                      .human = {"ID", "Name", "Description"},
                                                      .wide = {"ID", "Name", "Description", "Rights"},
                                                      .list = {"id"},
                                                      .quiet = {"true"}});
  // Right's JSON and CSV keys are capitalized, unlike Role's, and its list view holds id and name,
  // which RightListAndQuietForms checks in real output.
  ExpectColumns(recordio::TypeInfoOf<Right>(), Columns{.json = {"ID", "Name"},
                                                       .yaml = {"id", "name"},
                                                       .xml = {"ID", "Name"},
                                                       .csv = {"ID", "Name"},
                                                       .human = {"ID", "Name"},
                                                       .wide = {"ID", "Name"},
                                                       .list = {"id", "name"},
                                                       .quiet = {"true"}});
  // CSV keeps seven scalar columns: the nested account and sessions and the byte fields rawId,
  // challenge and publicKey are left out.
  ExpectColumns(recordio::TypeInfoOf<Registration>(),
                Columns{.json = {"id", "accountId", "account", "apiToken", "rawId", "challenge", "sessions",
                                 "lastLogin", "publicKey", "signCount", "createdAt", "createdBy"},
                        .yaml = {"id", "accountId", "account", "apiToken", "rawId", "challenge", "sessions",
                                 "lastLogin", "publicKey", "signCount", "createdAt", "createdBy"},
                        .xml = {"ID", "AccountID", "Account", "APIToken", "RawID", "Challenge", "Sessions", "LastLogin",
                                "PublicKey", "SignCount", "CreatedAt", "CreatedBy"},
                        .csv = {"id", "accountId", "apiToken", "lastLogin", "signCount", "createdAt", "createdBy"},
                        .human = {"ID,shorten"},
                        .wide = {"ID"},
                        .list = {"id"},
                        .quiet = {"true"}});
  // JSON and YAML share these keys because they are already lower camel; CSV is the same list less
  // the nested registration.
  const Texts sessionKeys = {"id",       "registrationId",    "registration", "userAgent",
                             "deviceId", "deviceDisplayName", "expiresAt",    "createdAt",
                             "lastUsed", "verified"};
  ExpectColumns(recordio::TypeInfoOf<Session>(),
                Columns{.json = sessionKeys,
                        .yaml = sessionKeys,
                        .xml = {"ID", "RegistrationID", "Registration", "UserAgent", "DeviceID", "DeviceDisplayName",
                                "ExpiresAt", "CreatedAt", "LastUsed", "Verified"},
                        .csv = {"id", "registrationId", "userAgent", "deviceId", "deviceDisplayName", "expiresAt",
                                "createdAt", "lastUsed", "verified"},
                        .human = {"ID,shorten"},
                        .wide = {"ID"},
                        .list = {"id"},
                        .quiet = {"true"}});
  // As with sessions, JSON and YAML share one key list and CSV drops only the nested account.
  const Texts tokenKeys = {"id",     "notes",   "accountId", "account", "expiresAt",
                           "usedAt", "usedFor", "createdAt", "multiUse"};
  ExpectColumns(
      recordio::TypeInfoOf<RegistrationToken>(),
      Columns{.json = tokenKeys,
              .yaml = tokenKeys,
              .xml = {"ID", "Notes", "AccountID", "Account", "ExpiresAt", "UsedAt", "UsedFor", "CreatedAt", "MultiUse"},
              .csv = {"id", "notes", "accountId", "expiresAt", "usedAt", "usedFor", "createdAt", "multiUse"},
              .human = {"ID"},
              .wide = {"ID"},
              .list = {"id"},
              .quiet = {"true"}});
}

// Renders two rights through the list and quiet tags and checks the produced text itself, not just
// the declared columns.
TEST(AccountRecordsColumnsTest, RightListAndQuietForms) {
  const std::vector<Right> rights = {{"task:read", "Aufträge lesen"},
                                     {"scope:all", "Darf Mandantenübergreifen arbeiten"}};
  ::testing::internal::CaptureStderr();
  // Stderr is captured and the captured text dropped, so anything the call writes there stays out
  // of the test log.
  const auto list = recordio::ToTagged(recordio::View(rights), {"list"}, true);
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(list.has_value()) << list.error().Text();
  // The list form must hold both the first right's ID and the second right's full name, umlaut
  // included.
  EXPECT_NE(list->find("task:read"), std::string::npos) << *list;
  EXPECT_NE(list->find("Darf Mandantenübergreifen arbeiten"), std::string::npos) << *list;
  ::testing::internal::CaptureStderr();
  const auto quiet = recordio::ToTagged(recordio::View(rights), {"quiet"}, false);
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(quiet.has_value()) << quiet.error().Text();
  // The quiet form prints only IDs, one per line, each followed by two spaces, in input order; any
  // change to padding or separators breaks this exact match.
  EXPECT_EQ(*quiet, "task:read  \nscope:all  \n");
}

}  // namespace
}  // namespace dz::model
