/*
 * Writes and reads the JSON of AuthRequest by hand. Serialization appends the members in a fixed
 * order with escaped text, and decoding walks the known keys through the shared member readers,
 * stopping at the first member that has the wrong type.
 */
#include "client/auth_request.h"

#include "client/json_members.h"
#include "core/types/json_text.h"

namespace dz::client {
namespace {

// The decoded object in words, as decoding errors name it.
constexpr std::string_view kRecordWords = "sign-in record";

// Appends a comma, the quoted key, a colon and the escaped value, so every member after the first
// brings its own separator.
void AppendTextMember(std::string& out, std::string_view key, std::string_view value) {
  out += ",\"";
  out += key;
  out += "\":";
  core::AppendJSONString(out, value);
}

}  // namespace

std::string AuthRequestToJson(const AuthRequest& r) {
  // registrationId opens the object without a comma, which lets each following member begin with
  // its own.
  std::string out = "{\"registrationId\":";
  core::ValueTraits<core::UUID>::AppendJSON(out, r.RegistrationID);
  AppendTextMember(out, "accountName", r.AccountName);
  AppendTextMember(out, "accountFullName", r.AccountFullName);
  AppendTextMember(out, "token", r.Token);
  AppendTextMember(out, "publicKey", r.PublicKey);
  out += ",\"challenge\":";
  core::ValueTraits<core::Challenge>::AppendJSON(out, r.Challenge);
  AppendTextMember(out, "signature", r.Signature);
  AppendTextMember(out, "sessionId", r.SessionID);
  AppendTextMember(out, "deviceId", r.DeviceID);
  AppendTextMember(out, "deviceName", r.DeviceName);
  out += "}";
  return out;
}

core::Status DecodeAuthRequest(std::string_view body, AuthRequest& into) {
  auto json = ParseJsonValue(body);
  if (!json) return core::Fail(json.error());
  // A JSON null body is accepted and leaves every field as it was.
  if (json->is_null()) return {};
  if (auto st = RequireObject(*json, kRecordWords); !st) return st;

  const nlohmann::json* id = FindMember(*json, "registrationId");
  // An empty text is taken as the nil UUID rather than handed to the UUID reader; any other value,
  // including a non-string, goes through ReadValueMember and must parse.
  if (id && id->is_string() && id->get_ref<const std::string&>().empty()) {
    into.RegistrationID = core::NilUUID();
  } else if (auto st = ReadValueMember(*json, kRecordWords, "registrationId", into.RegistrationID); !st) {
    return st;
  }
  for (auto [key, field] :
       {std::pair{"accountName", &into.AccountName}, std::pair{"accountFullName", &into.AccountFullName},
        std::pair{"token", &into.Token}, std::pair{"publicKey", &into.PublicKey}}) {
    // The first member of the wrong type ends decoding with its error; fields read before it keep
    // their new values.
    if (auto st = ReadTextMember(*json, kRecordWords, key, *field); !st) return st;
  }
  if (auto st = ReadValueMember(*json, kRecordWords, "challenge", into.Challenge); !st) return st;
  for (auto [key, field] : {std::pair{"signature", &into.Signature}, std::pair{"sessionId", &into.SessionID},
                            std::pair{"deviceId", &into.DeviceID}, std::pair{"deviceName", &into.DeviceName}}) {
    if (auto st = ReadTextMember(*json, kRecordWords, key, *field); !st) return st;
  }
  return {};
}

}  // namespace dz::client
