/*
 * Checks Account's behaviour apart from serialization: its type ranking from meta fields,
 * validity, role and right lookups with the log lines they write, relations to other records, name
 * fallbacks, info output and database declarations. Helpers build accounts from roles made inline
 * and capture what the application logger writes at DEBUG, so a test can assert both the answer of
 * a lookup and the warning or error it logged. The expected right lists show the expansions
 * Account applies, such as read bringing list with it.
 */
#include "model/account.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "core/types/uuid.h"

namespace dz::model {
namespace {

using Texts = std::vector<std::string>;

// Four distinct fixed IDs: the account itself, a client, a partner, and one that matches none of
// them, used where a record must not relate to the account.
const core::UUID kAccountID = core::MustParseUUID("0b5e2f4a-8c1d-4e6f-9a7b-1c2d3e4f5a6b");
const core::UUID kClientID = core::MustParseUUID("1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f");
const core::UUID kPartnerID = core::MustParseUUID("2d3e4f5a-6b7c-4d8e-9f0a-1b2c3d4e5f6a");
const core::UUID kOtherID = core::MustParseUUID("3e4f5a6b-7c8d-4e9f-8a1b-2c3d4e5f6a7b");

// Sets only ID, name and rights and wraps the role in a Ref, so tests can list roles inline.
recordio::Ref<Role> MakeRole(std::string id, std::string name, recordio::List<std::string> rights) {
  Role role;
  role.BaseModelID.ID = std::move(id);
  role.Name = std::move(name);
  role.Rights = std::move(rights);
  return recordio::Ref<Role>(std::move(role));
}

// Every account built here has kAccountID and name jdoe, which AccountInfoTest.Info relies on for
// its expected id and name; an empty list gives an account with no roles loaded.
Account WithRoles(std::initializer_list<recordio::Ref<Role>> roles) {
  Account account;
  account.BaseModelUUID.ID = kAccountID;
  account.Name = "jdoe";
  for (const auto& role : roles) account.Roles.push_back(role);
  return account;
}

// Runs `fn` with the application logger at DEBUG and gives what it logged.
template <class F>
std::string Logged(F&& fn) {
  // The old level is read first and put back after fn, so raising it to DEBUG here leaves later
  // tests at their own level; capture starts only after the level change.
  core::log::Logger& logger = core::log::AppLogger();
  const int level = logger.Level;
  logger.Level = core::log::LevelDebug;
  testing::internal::CaptureStderr();
  fn();
  logger.Level = level;
  return testing::internal::GetCapturedStderr();
}

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// 0 and 5 lie outside the four named values, and both map to the same fallback text.
TEST(AccountTypeTest, Names) {
  EXPECT_EQ(String(AccountType::SystemAdmin), "System Admin");
  EXPECT_EQ(String(AccountType::Staff), "Staff");
  EXPECT_EQ(String(AccountType::Client), "Client");
  EXPECT_EQ(String(AccountType::Partner), "Partner");
  EXPECT_EQ(String(static_cast<AccountType>(0)), "Unknown Type");
  EXPECT_EQ(String(static_cast<AccountType>(5)), "Unknown Type");
}

// Each step adds a field that outranks the last: a bare account is Staff, a partner ID makes it
// Partner, a client ID on top makes it Client, and SystemAdmin wins over both.
TEST(AccountTypeTest, RowsInOrder) {
  Account account;
  EXPECT_EQ(account.GetAccountType(), AccountType::Staff);
  account.Meta.PartnerID = kPartnerID;
  EXPECT_EQ(account.GetAccountType(), AccountType::Partner);
  account.Meta.ClientID = kClientID;
  EXPECT_EQ(account.GetAccountType(), AccountType::Client);
  account.SystemAdmin = true;
  EXPECT_EQ(account.GetAccountType(), AccountType::SystemAdmin);
}

// Validity follows the archive and remove flags only: Unarchive runs before Remove so the second
// false comes from removal alone, and a disabled account still counts as valid.
TEST(AccountTest, ValidUnlessArchivedOrRemoved) {
  Account account;
  EXPECT_TRUE(account.IsValid());
  account.Meta.Archive();
  EXPECT_FALSE(account.IsValid());
  account.Meta.Unarchive();
  account.Meta.Remove();
  EXPECT_FALSE(account.IsValid());
  account.Meta.Restore();
  account.Enabled = false;
  EXPECT_TRUE(account.IsValid());
}

// Matches the role's name, not its ID, and case matters: 'sachbearbeiter' finds nothing.
TEST(AccountRolesTest, HasRoleComparesNamesExactly) {
  const Account account = WithRoles({MakeRole("r1", "Sachbearbeiter", {"task:read"})});
  EXPECT_TRUE(account.HasRole("Sachbearbeiter"));
  EXPECT_FALSE(account.HasRole("r1"));
  EXPECT_FALSE(account.HasRole("sachbearbeiter"));
}

// All three lookups on an account without roles return false and log one WARN line each, tagged
// APP and ending in a newline.
TEST(AccountRolesTest, NoRolesWarns) {
  const Account account = WithRoles({});
  struct Case {
    std::function<bool()> check;
    std::string line;
  };
  const std::vector<Case> cases = {
      {[&] { return account.HasRole("x"); }, "HasRole: Account hat keine Rollen geladen"},
      {[&] { return account.HasRight("task:read"); }, "HasRight: Account hat keine Rollen geladen"},
      {[&] { return account.HasRelationRight("task:read", {"owner"}); },
       "HasRelationRight: Account hat keine Rollen geladen"},
  };
  for (const Case& c : cases) {
    // Starts true so the false expected below proves the call itself set it.
    bool result = true;
    const std::string log = Logged([&] { result = c.check(); });
    EXPECT_FALSE(result);
    EXPECT_TRUE(Contains(log, "WARN")) << log;
    EXPECT_TRUE(Contains(log, "[APP] " + c.line + "\n")) << log;
  }
}

// A role with no rights is reported and skipped while the loop still reaches the next role, whose
// task:read grants task:list. No role holds a relational right, so HasRelationRight stays false
// after the same warning.
TEST(AccountRolesTest, RoleWithoutRightsWarnsAndTheLoopGoesOn) {
  const Account account = WithRoles({MakeRole("empty", "Leer", {}), MakeRole("r2", "Leser", {"task:read"})});
  bool granted = false;
  std::string log = Logged([&] { granted = account.HasRight("task:list"); });
  EXPECT_TRUE(granted);
  EXPECT_TRUE(Contains(log, "HasRight: Rolle empty hat keine Rechte geladen\n")) << log;
  log = Logged([&] { granted = account.HasRelationRight("task:list", {"owner"}); });
  EXPECT_FALSE(granted);
  EXPECT_TRUE(Contains(log, "HasRelationRight: Rolle empty hat keine Rechte geladen\n")) << log;
}

// An empty Ref at the front of the list is passed over by every getter; a null token likewise
// leaves the token ID list empty.
TEST(AccountRolesTest, NullRoleEntriesAreSkipped) {
  Account account = WithRoles({recordio::Ref<Role>(), MakeRole("r1", "Leser", {"task:read", "task:update:owner"})});
  EXPECT_TRUE(account.HasRole("Leser"));
  EXPECT_TRUE(account.HasRight("task:read"));
  EXPECT_TRUE(account.HasRelationRight("task:update", {"owner"}));
  EXPECT_EQ(account.GetRoleIDs(), Texts{"r1"});
  EXPECT_EQ(account.GetRoleString(), "Leser");
  // task:read brings task:list with it, listed right after the right that caused it.
  EXPECT_EQ(account.GetRightIDs(), (Texts{"task:read", "task:list"}));
  account.RegistrationTokens.push_back(recordio::Ref<RegistrationToken>());
  EXPECT_TRUE(account.GetTokenIDs().empty());
}

// A right with a relation, task:read:owner, also satisfies a plain HasRight for task:read, and the
// stripping is logged at DEBUG.
TEST(AccountRightsTest, RelationalRightCountsAsItsBaseInHasRight) {
  const Account account = WithRoles({MakeRole("r1", "Eigene", {"task:read:owner"})});
  bool granted = false;
  const std::string log = Logged([&] { granted = account.HasRight("task:read"); });
  EXPECT_TRUE(granted);
  EXPECT_TRUE(Contains(log, "DEBUG")) << log;
  EXPECT_TRUE(Contains(log, "HasRight: Relational Right task:read:owner stripped down to task:read, without owner\n"))
      << log;
}

TEST(AccountRightsTest, HasRelationRight) {
  const Account owner = WithRoles({MakeRole("r1", "Eigene", {"task:read:owner"})});
  const Account updater = WithRoles({MakeRole("r1", "Eigene", {"task:update:owner"})});
  const Account custom = WithRoles({MakeRole("r1", "Eigene", {"custom:thing:owner"})});
  const Account plain = WithRoles({MakeRole("r1", "Alles", {"*:*"})});
  struct Case {
    const Account* account;
    std::string right;
    Texts relations;
    bool want;
  };
  // Worked cases: 'Owner ' matches owner despite the capital and trailing space; an empty relation
  // list never grants; task:read:owner gives nothing for task:update, while task:update:owner
  // answers for task:list; a plain *:* grants no relational right.
  const std::vector<Case> cases = {
      {&owner, "task:read", {"owner"}, true},   {&owner, "task:read", {"client"}, false},
      {&owner, "task:read", {"Owner "}, true},  {&owner, "task:read", {"boss"}, false},
      {&owner, "task:read", {}, false},         {&owner, "task:update", {"owner"}, false},
      {&updater, "task:list", {"owner"}, true}, {&custom, "custom:thing", {"owner"}, true},
      {&plain, "task:read", {"owner"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.account->HasRelationRight(c.right, c.relations), c.want)
        << c.right << " " << testing::PrintToString(c.relations);
  }
}

// A right with no known row logs an ERROR and is denied, even when a role holds it with a
// relation.
TEST(AccountRightsTest, UnknownRightsLogAnError) {
  const Account custom = WithRoles({MakeRole("r1", "Eigene", {"custom:thing:owner"})});
  bool granted = true;
  std::string log = Logged([&] { granted = custom.HasRight("custom:thing"); });
  EXPECT_FALSE(granted);
  EXPECT_TRUE(Contains(log, "ERROR")) << log;
  EXPECT_TRUE(Contains(log, "HasRight: Abgefragtes Recht 'custom:thing' ist unbekannt\n")) << log;

  log = Logged([&] { granted = custom.HasRelationRight("custom:other", {"owner"}); });
  EXPECT_FALSE(granted);
  EXPECT_TRUE(Contains(log, "HasRelationRight: Abgefragtes Recht 'custom:other' ist unbekannt\n")) << log;

  // A wildcard row exists, so asking for it is no error, but it is never granted.
  const Account all = WithRoles({MakeRole("r1", "Alles", {"*:*", "task:*"})});
  log = Logged([&] { granted = all.HasRight("task:*"); });
  EXPECT_FALSE(granted);
  EXPECT_FALSE(Contains(log, "unbekannt")) << log;
}

// Relational rights go to GetRelationRights and plain ones to GetRightIDs;
// region:read:client,owner appears in both roles but once in the result, the blank ' ' entry is
// dropped, each read adds its list twin right after it, and debtor:update adds nothing.
TEST(AccountRightsTest, RightIDsAndRelationRights) {
  const Account account = WithRoles({
      MakeRole("r1", "Leser", {"debtor:update", "debtor:read", "region:read:client,owner"}),
      MakeRole("r2", "Eigene", {"task:read:owner", "custom:thing:partner", " ", "region:read:client,owner"}),
  });
  // Expansions are cached per set of texts: these texts are asked for in this order only here.
  EXPECT_EQ(account.GetRightIDs(), (Texts{"debtor:update", "debtor:read", "debtor:list"}));
  EXPECT_EQ(account.GetRelationRights(), (Texts{"region:read:client,owner", "region:list:client,owner",
                                                "task:read:owner", "task:list:owner", "custom:thing:partner"}));
  EXPECT_EQ(account.GetRoleIDs(), (Texts{"r1", "r2"}));
  EXPECT_EQ(account.GetRoleString(), "Leser, Eigene");
  EXPECT_TRUE(WithRoles({}).GetRelationRights().empty());
}

// Owner, creator and assignee are compared with the account's own ID, client and partner with the
// account's meta; matches come in that fixed order.
TEST(AccountRelationsTest, GetRelations) {
  Account account;
  account.BaseModelUUID.ID = kAccountID;
  account.Meta.ClientID = kClientID;

  Meta record;
  record.OwnerID = kAccountID;
  record.CreatorID = kAccountID;
  record.AssigneeID = kAccountID;
  record.ClientID = kClientID;
  EXPECT_EQ(account.GetRelations(&record), (Texts{"owner", "creator", "assignee", "client"}));

  // No partner on either side never relates.
  EXPECT_EQ(account.GetRelations(&record), (Texts{"owner", "creator", "assignee", "client"}));
  // Worked case: a foreign owner and no assignee drop those two, while the shared partner ID adds
  // partner at the end, giving creator, client, partner.
  record.PartnerID = kPartnerID;
  account.Meta.PartnerID = kPartnerID;
  record.OwnerID = kOtherID;
  record.AssigneeID.reset();
  EXPECT_EQ(account.GetRelations(&record), (Texts{"creator", "client", "partner"}));

  // Null pointers of either kind give an empty list.
  EXPECT_TRUE(account.GetRelations(static_cast<const Meta*>(nullptr)).empty());
  EXPECT_TRUE(account.GetRelations(static_cast<const Account*>(nullptr)).empty());
  Account other;
  other.Meta.ClientID = kClientID;
  // A second account is compared through its meta: it shares only the client ID, so client is the
  // sole relation.
  EXPECT_EQ(account.GetRelations(&other), Texts{"client"});
}

// Display name falls back step by step: meta display name, then full name, then name, then REF,
// then the ID as text, all zeros for a default account; empty strings count as unset.
TEST(AccountNamesTest, FullAndDisplayName) {
  Account account;
  account.BaseModelUUID.ID = kAccountID;
  EXPECT_EQ(account.GetDisplayName(), "0b5e2f4a-8c1d-4e6f-9a7b-1c2d3e4f5a6b");
  EXPECT_EQ(Account().GetDisplayName(), "00000000-0000-0000-0000-000000000000");
  account.Meta.REF = "";
  EXPECT_EQ(account.GetDisplayName().size(), 36u);
  account.Meta.REF = "K-17";
  EXPECT_EQ(account.GetDisplayName(), "K-17");
  account.Name = "jdoe";
  // GetFullName uses Name while FullName is empty.
  EXPECT_EQ(account.GetFullName(), "jdoe");
  EXPECT_EQ(account.GetDisplayName(), "jdoe");
  account.FullName = "Jane Doe";
  EXPECT_EQ(account.GetFullName(), "Jane Doe");
  account.Meta.DisplayName = "";
  EXPECT_EQ(account.GetDisplayName(), "Jane Doe");
  account.Meta.DisplayName = "JD";
  EXPECT_EQ(account.GetDisplayName(), "JD");
}

// Both parts appear when client and partner IDs are set, the client part first.
TEST(AccountInfoTest, InfoString) {
  Account account;
  account.FullName = "Partner GmbH";
  account.Meta.PartnerID = kPartnerID;
  EXPECT_EQ(account.GetInfoString(), "Partner GmbH as Partner 2d3e4f5a-6b7c-4d8e-9f0a-1b2c3d4e5f6a");
  account.Meta.ClientID = kClientID;
  EXPECT_EQ(
      account.GetInfoString(),
      "Partner GmbH as Client 1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f as Partner 2d3e4f5a-6b7c-4d8e-9f0a-1b2c3d4e5f6a");
}

TEST(AccountInfoTest, Info) {
  // vqr3:read is plain and vqr1:import:owner relational, and neither gains a list twin in the
  // expected output below.
  Account account = WithRoles({MakeRole("r1", "Leser", {"vqr3:read", "vqr1:import:owner"})});
  account.FullName = "Jane Doe";
  account.Meta.ClientID = kClientID;
  // type 3 is the Client value since a client ID is set; partnerId is JSON null when unset, role
  // joins role names while roles lists role IDs.
  const nlohmann::json want = {
      {"fullname", "Jane Doe"},
      {"name", "jdoe"},
      {"id", "0b5e2f4a-8c1d-4e6f-9a7b-1c2d3e4f5a6b"},
      {"clientId", "1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f"},
      {"partnerId", nullptr},
      {"role", "Leser"},
      {"roles", {"r1"}},
      {"rights", {"vqr3:read"}},
      {"type", 3},
      {"relationRights", {"vqr1:import:owner"}},
  };
  EXPECT_EQ(account.GetInfo().Value(), want);
  EXPECT_EQ(account.GetInfo().Value().size(), 10u);
}

// Account omits the same three associations it declares; Role declares Accounts but omits nothing.
TEST(AccountTest, DatabaseDeclarations) {
  EXPECT_EQ(Account::TableName(), "accounts");
  EXPECT_EQ(Account::GetAssociations(), (Texts{"Roles", "Registrations", "RegistrationTokens"}));
  EXPECT_EQ(Account::GetOmits(), (Texts{"Roles", "Registrations", "RegistrationTokens"}));
  EXPECT_EQ(Role::GetAssociations(), Texts{"Accounts"});
  EXPECT_TRUE(Role::GetOmits().empty());
}

}  // namespace
}  // namespace dz::model
