#include "client/auth_request.h"

#include <gtest/gtest.h>

namespace dz::client {
namespace {

TEST(AuthRequestJson, WritesAllTenKeysInOrder) {
  AuthRequest r;
  r.Token = "demo-token";
  EXPECT_EQ(AuthRequestToJson(r),
            R"({"registrationId":"00000000-0000-0000-0000-000000000000","accountName":"","accountFullName":"",)"
            R"("token":"demo-token","publicKey":"","challenge":null,"signature":"","sessionId":"","deviceId":"",)"
            R"("deviceName":""})");
}

TEST(AuthRequestJson, WritesTheChallengeAsBase64AndEscapesTexts) {
  AuthRequest r;
  r.RegistrationID = *core::ParseUUID("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
  r.Challenge = core::Challenge(std::string("\x00\x01\xfe", 3));
  r.AccountFullName = "A <&> \"B\"";
  const std::string json = AuthRequestToJson(r);
  EXPECT_NE(json.find(R"("registrationId":"6ba7b810-9dad-11d1-80b4-00c04fd430c8")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("challenge":"AAH+")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("accountFullName":"A \u003c\u0026\u003e \"B\"")"), std::string::npos) << json;
}

TEST(AuthRequestJson, ReadsRepliesLeniently) {
  AuthRequest r;
  r.AccountName = "kept";
  r.SessionID = "old";
  ASSERT_TRUE(DecodeAuthRequest(R"({"RegistrationID":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8","CHALLENGE":"AAH+",)"
                                R"("sessionid":"new","unknown":{"x":[1,2]},"accountFullName":null})",
                                r));
  EXPECT_EQ(r.RegistrationID.String(), "6ba7b810-9dad-11d1-80b4-00c04fd430c8");
  EXPECT_EQ(r.Challenge.Bytes(), std::string("\x00\x01\xfe", 3));
  EXPECT_EQ(r.SessionID, "new");
  EXPECT_EQ(r.AccountName, "kept");
  EXPECT_EQ(r.AccountFullName, "");

  ASSERT_TRUE(DecodeAuthRequest(R"({"registrationId":""})", r));
  EXPECT_TRUE(r.RegistrationID.IsEmpty());
  ASSERT_TRUE(DecodeAuthRequest("null", r));
  EXPECT_EQ(r.SessionID, "new");
}

TEST(AuthRequestJson, RefusesWhatIsNoSignInRecord) {
  struct Case {
    std::string_view body;
    std::string_view error;  // the start of the error text
  };
  const Case cases[] = {
      {"[1]", "a list where a sign-in record was expected"},
      {R"({"sessionId":5})", "the number 5 where the text member sessionId of a sign-in record was expected"},
      {R"({"registrationId":7})",
       "the number 7 where the identifier member registrationId of a sign-in record was expected"},
      {R"({"challenge":true})",
       "true or false where the Base64 text member challenge of a sign-in record was expected"},
      {R"({"registrationId":"nope"})", "invalid UUID length: 4"},
      {R"({"challenge":"%%%"})", "illegal base64 data at input byte 0"},
      {"{", "parse error"},
      {"", "parse error"},
  };
  for (const auto& tc : cases) {
    AuthRequest r;
    auto st = DecodeAuthRequest(tc.body, r);
    ASSERT_FALSE(st) << tc.body;
    EXPECT_NE(st.error().Text().find(tc.error), std::string::npos) << tc.body << " -> " << st.error().Text();
  }
}

}  // namespace
}  // namespace dz::client
