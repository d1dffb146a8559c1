/*
 * Tests the model Registration, Session and RegistrationToken: challenge generation, what a
 * registration reports with and without a loaded account, session validity from expiry and account
 * state, full-name fallback and database declarations. WithAccount builds a registration with a
 * fixed key that holds LoadedAccount, which has a fixed key, name and full name. The cases compare
 * against those fixed values.
 */
#include "model/registration.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/types/uuid.h"

namespace dz::model {
namespace {

using Texts = std::vector<std::string>;

const core::UUID kAccountID = core::MustParseUUID("0b5e2f4a-8c1d-4e6f-9a7b-1c2d3e4f5a6b");
const core::UUID kRegistrationID = core::MustParseUUID("4f5a6b7c-8d9e-4f0a-9b1c-2d3e4f5a6b7c");

Account LoadedAccount() {
  Account account;
  account.BaseModelUUID.ID = kAccountID;
  account.Name = "jdoe";
  account.FullName = "Jane Doe";
  return account;
}

Registration WithAccount() {
  Registration registration;
  registration.BaseModelUUID.ID = kRegistrationID;
  registration.Account = recordio::Ref<Account>(LoadedAccount());
  return registration;
}

// GenerateChallenge stores 32 bytes and gives a different value on each call. RemoveChallenge
// makes the challenge null again.
TEST(RegistrationTest, GenerateChallengeReplacesTheChallenge) {
  Registration registration;
  EXPECT_TRUE(registration.Challenge.IsNull());
  registration.GenerateChallenge();
  const core::ByteArray first = registration.Challenge;
  EXPECT_EQ(first.Bytes().size(), 32u);
  registration.GenerateChallenge();
  EXPECT_EQ(registration.Challenge.Bytes().size(), 32u);
  EXPECT_NE(registration.Challenge, first);
  registration.RemoveChallenge();
  EXPECT_TRUE(registration.Challenge.IsNull());
}

// Without an account, a registration is invalid, answers empty names, empty info and an empty raw
// ID.
TEST(RegistrationTest, WithoutAccount) {
  const Registration registration;
  EXPECT_FALSE(registration.IsValid());
  EXPECT_EQ(registration.GetName(), "");
  EXPECT_EQ(registration.GetFullName(), "");
  EXPECT_TRUE(registration.GetInfo().IsEmpty());
  EXPECT_EQ(registration.GetRawID(), "");
}

// The info object has 11 keys: "registrationId" is the registration's key and "id" is the
// account's key. Archiving the account makes the registration invalid.
TEST(RegistrationTest, WithAccount) {
  Registration registration = WithAccount();
  EXPECT_TRUE(registration.IsValid());
  EXPECT_EQ(registration.GetName(), "jdoe");
  EXPECT_EQ(registration.GetFullName(), "Jane Doe");
  const nlohmann::json info = registration.GetInfo().Value();
  EXPECT_EQ(info.size(), 11u);
  EXPECT_EQ(info["registrationId"], "4f5a6b7c-8d9e-4f0a-9b1c-2d3e4f5a6b7c");
  EXPECT_EQ(info["id"], "0b5e2f4a-8c1d-4e6f-9a7b-1c2d3e4f5a6b");
  registration.Account->Meta.Archive();
  EXPECT_FALSE(registration.IsValid());
}

// GetSessionDevices keeps the session order, duplicates and empty names. With no sessions it
// returns an empty list.
TEST(RegistrationTest, SessionDevicesKeepEveryName) {
  Registration registration;
  for (const char* device : {"Laptop", "Phone", "Laptop", ""}) {
    registration.Sessions.emplace_back().DeviceDisplayName = device;
  }
  EXPECT_EQ(registration.GetSessionDevices(), (Texts{"Laptop", "Phone", "Laptop", ""}));
  EXPECT_TRUE(Registration().GetSessionDevices().empty());
}

// GetRawID returns the raw bytes as a string, embedded NUL included, so its length is 3.
TEST(RegistrationTest, RawID) {
  Registration registration;
  registration.RawID = core::NewByteArrayFromString(std::string("\x01\x00\x02", 3));
  EXPECT_EQ(registration.GetRawID(), std::string("\x01\x00\x02", 3));
}

// A session is valid only with an account that is neither archived nor removed and an expiry after
// now. The zero time counts as already expired.
TEST(SessionTest, Validity) {
  const core::Time now = core::Now();
  struct Case {
    std::string name;
    bool account;
    bool archived, removed;
    core::Time expires;
    bool want;
  };
  const std::vector<Case> cases = {
      {"future", true, false, false, now.Add(std::chrono::hours(1)), true},
      {"past", true, false, false, now.Add(-std::chrono::hours(1)), false},
      {"zero expiry", true, false, false, core::Time(), false},
      {"archived", true, true, false, now.Add(std::chrono::hours(1)), false},
      {"removed", true, false, true, now.Add(std::chrono::hours(1)), false},
      {"no account", false, false, false, now.Add(std::chrono::hours(1)), false},
  };
  for (const Case& c : cases) {
    Session session;
    session.ExpiresAt = c.expires;
    if (c.account) {
      session.Registration = WithAccount();
      if (c.archived) session.Registration.Account->Meta.Archive();
      if (c.removed) session.Registration.Account->Meta.Remove();
    }
    EXPECT_EQ(session.IsValid(), c.want) << c.name;
  }
}

// Account info has 10 keys, one fewer than a registration's info, and its string form is the
// account's full name. With no registration all three answers are empty.
TEST(SessionTest, AccountInformation) {
  Session session;
  EXPECT_TRUE(session.GetAccountInfo().IsEmpty());
  EXPECT_EQ(session.GetAccountInfoString(), "");
  EXPECT_EQ(session.GetFullName(), "");
  session.Registration = WithAccount();
  EXPECT_EQ(session.GetAccountInfo().Value().size(), 10u);
  EXPECT_EQ(session.GetAccountInfoString(), "Jane Doe");
  EXPECT_EQ(session.GetFullName(), "Jane Doe");
}

// GetFullName prefers FullName and falls back to Name. It answers nullopt when there is no account
// or Name is blank only.
TEST(RegistrationTokenTest, FullName) {
  RegistrationToken token;
  EXPECT_EQ(token.GetFullName(), std::nullopt);
  token.Account = recordio::Ref<Account>(Account{});
  token.Account->Name = "  ";
  EXPECT_EQ(token.GetFullName(), std::nullopt);
  token.Account->Name = "jdoe";
  EXPECT_EQ(token.GetFullName(), "jdoe");
  token.Account->FullName = "Jane Doe";
  EXPECT_EQ(token.GetFullName(), "Jane Doe");
}

// Each model names its table, the associations to load and the members to omit. Session reaches
// the account through the nested path "Registration.Account", and RegistrationToken omits nothing.
TEST(RegistrationTest, DatabaseDeclarations) {
  EXPECT_EQ(Registration::TableName(), "registrations");
  EXPECT_EQ(Registration::GetAssociations(), (Texts{"Account", "Sessions"}));
  EXPECT_EQ(Registration::GetOmits(), (Texts{"Account", "Sessions"}));
  EXPECT_EQ(Session::TableName(), "sessions");
  EXPECT_EQ(Session::GetAssociations(), Texts{"Registration.Account"});
  EXPECT_EQ(Session::GetOmits(), Texts{"Registration"});
  EXPECT_EQ(RegistrationToken::TableName(), "registration_tokens");
  EXPECT_EQ(RegistrationToken::GetAssociations(), Texts{"Account"});
  EXPECT_TRUE(RegistrationToken::GetOmits().empty());
}

}  // namespace
}  // namespace dz::model
