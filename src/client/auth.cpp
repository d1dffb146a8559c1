/*
 * Runs the device's two-step sign-in exchanges with the server and sends requests on behalf of the
 * stored session. Register and Login each post a first AuthRequest, read a challenge from the
 * reply, sign it and post a second request to the matching "/complete" path. Only after both
 * replies decode, and outside dry run, do they write their outcome through the config functions.
 * Logout and every other authorized call go through FetchAuthorized, which reads the session and
 * device at each call, so a session stored by Login is used by the next request.
 */
#include "client/auth.h"

#include "client/auth_request.h"
#include "client/config.h"
#include "client/settings.h"
#include "core/crypto.h"
#include "core/fmt.h"
#include "core/i18n.h"
#include "core/types/json_text.h"

namespace dz::client {
namespace {

using namespace std::chrono_literals;

constexpr auto kSignInTimeout = 5s;
constexpr int kSignInSuccess = 200;

// Sign-in posts carry no Authorization header because they run before any session exists; the
// Content-Type is set last and so replaces one the caller passed.
FetchResult PostExchange(std::string_view path, const AuthRequest& body, HeaderMap headers = {}) {
  headers["Content-Type"] = "application/json";
  return FetchWithTimeout(path, "POST", FetchOptions{std::move(headers), AuthRequestToJson(body)}, kSignInTimeout);
}

// Builds the 401 reply FetchAuthorized returns without sending anything; the body is a JSON object
// with one "error" member holding the escaped message, so callers can read it as they would a
// server's reply.
IxResponse NoSessionAnswer(const ClientContext& ctx) {
  IxResponse res;
  res.Status = 401;
  res.StatusText = "Unauthorized";
  res.Headers["Content-Type"] = {"application/json"};
  res.Message = ctx.T("session_not_available");
  res.Body = "{\"error\":";
  core::AppendJSONString(res.Body, res.Message);
  res.Body += "}";
  return res;
}

}  // namespace

core::Status Register(std::string_view token) {
  // The token is spent by the exchange: keys that could not be stored after it would leave the
  // device without a registration and the user without a token.
  if (!DryRun()) {
    if (auto st = CheckConfigWritable(); !st)
      return core::Fail(core::Errorf("storing the registration: %w", st.error()));
  }
  // The first request carries only the token; the reply supplies the registration, the account
  // names and the challenge that the second request must answer.
  AuthRequest first;
  first.Token = std::string(token);
  FetchResult got = PostExchange("/auth/cli/register", first);
  if (got.Err) return core::Fail(core::Errorf("HTTP POST: %v", *got.Err));
  if (got.Response->Status != kSignInSuccess)
    return core::Fail(core::Errorf("register failed: %s", got.Response->StatusText));
  AuthRequest reply;
  if (auto st = DecodeAuthRequest(got.Response->Body, reply); !st)
    return core::Fail(core::Errorf("JSON Unmarshal: %v", st.error()));

  // A fresh key pair is made on every call, so a retry after a failure signs with new keys;
  // nothing from a failed attempt has been stored.
  const core::KeyPair keys = core::GenerateKeyPair();
  auto signature = core::SignChallenge(keys.Private, reply.Challenge.Bytes());
  if (!signature) return core::Fail(core::Errorf("signing challenge: %v", signature.error()));
  const std::string publicKey = core::PublicKeyToBase64(keys.Public);
  const std::string privateKey = core::PrivateKeyToBase64(keys.Private);

  // The second request echoes what the server sent back, together with the same token, the new
  // public key and the signature over the challenge.
  AuthRequest second;
  second.RegistrationID = reply.RegistrationID;
  second.AccountName = reply.AccountName;
  second.AccountFullName = reply.AccountFullName;
  second.Token = std::string(token);
  second.PublicKey = publicKey;
  second.Signature = *signature;
  got = PostExchange("/auth/cli/register/complete", second);
  if (got.Err) return core::Fail(core::Errorf("HTTP POST: %v", *got.Err));
  if (got.Response->Status != kSignInSuccess)
    return core::Fail(core::Errorf("register step 2 failed: %s", got.Response->StatusText));
  // The completion reply is decoded into the same record, so the fields it carries overwrite the
  // first reply's and the stored registration and names are those of the completion.
  if (auto st = DecodeAuthRequest(got.Response->Body, reply); !st)
    return core::Fail(core::Errorf("JSON Unmarshal: %v", st.error()));

  // The dry-run answers carry none of the exchange's fields: storing them would wipe the keys.
  if (DryRun()) return {};
  // One write: the key pair, the registration and the names are kept together or not at all.
  const std::string registrationId = reply.RegistrationID.String();
  if (auto st = SetContextKeys({{"auth.privateKey", privateKey},
                                {"auth.publicKey", publicKey},
                                {"auth.registrationID", registrationId},
                                {"auth.accountName", reply.AccountName},
                                {"auth.accountFullName", reply.AccountFullName}});
      !st) {
    return core::Fail(core::Errorf("storing the registration: %w", st.error()));
  }
  return {};
}

core::Status Login() {
  // Stored text that does not parse fails here; a parsed but empty identifier fails on the next
  // line with the translated registration_id_not_set error.
  auto registrationId = core::ParseUUID(GetRegistrationId());
  if (!registrationId) return core::Fail(core::Errorf("parsing registrationID: %v", registrationId.error()));
  if (registrationId->IsEmpty()) return core::Fail(core::i18n::Errorf("registration_id_not_set"));
  const std::string deviceId = GetDeviceID();
  const std::string deviceName = GetDeviceName();

  // The first request carries every stored identity field of the current context together with the
  // device identifier and name.
  AuthRequest first;
  first.RegistrationID = *registrationId;
  first.AccountName = GetAccountName();
  first.AccountFullName = GetAccountFullName();
  first.Token = GetToken();
  first.PublicKey = GetPublicKey();
  first.DeviceID = deviceId;
  first.DeviceName = deviceName;
  FetchResult got = PostExchange("/auth/cli/login", first);
  if (got.Err) return core::Fail(core::i18n::Errorf("http_post_error", *got.Err));
  if (got.Response->Status != kSignInSuccess)
    return core::Fail(
        core::i18n::Errorf("login_failed", got.Response->StatusText, ServerTextForError(got.Response->Message)));
  AuthRequest reply;
  if (auto st = DecodeAuthRequest(got.Response->Body, reply); !st)
    return core::Fail(core::i18n::Errorf("json_unmarshal_error", st.error()));

  // The private key stored by Register signs the challenge; a missing or damaged key fails here,
  // after the server has already issued the challenge.
  auto key = core::PrivateKeyFromBase64(GetPrivateKey());
  if (!key) return core::Fail(key.error());
  auto signature = core::SignChallenge(*key, reply.Challenge.Bytes());
  if (!signature) return core::Fail(core::Errorf("signing challenge: %v", signature.error()));

  // The completion body holds only the registration and the signature; the device identifier and
  // name travel in headers instead.
  AuthRequest second;
  second.RegistrationID = *registrationId;
  second.Signature = *signature;
  got = PostExchange("/auth/cli/login/complete", second,
                     HeaderMap{{"deviceId", deviceId}, {"deviceDisplayName", deviceName}});
  if (got.Err) return core::Fail(core::Errorf("HTTP POST: %v", *got.Err));
  if (got.Response->Status != kSignInSuccess)
    return core::Fail(
        core::i18n::Errorf("login_failed", got.Response->StatusText, ServerTextForError(got.Response->Message)));
  if (auto st = DecodeAuthRequest(got.Response->Body, reply); !st)
    return core::Fail(core::Errorf("JSON Unmarshal: %v", st.error()));

  // The dry-run answer holds no session: storing it would sign the device out.
  if (DryRun()) return {};
  // The session goes under the current context's session.id key, where GetClientContext, and
  // through it FetchAuthorized, reads it for later calls.
  if (auto st = SetSessionId(reply.SessionID); !st)
    return core::Fail(core::Errorf("storing the session: %w", st.error()));
  return {};
}

core::Status Logout() {
  // Without a stored session FetchAuthorized gives its local 401, so logout fails with
  // logout_failed and "Unauthorized" without contacting the server.
  auto res = FetchAuthorized("/auth/logout", "POST", std::nullopt, kSignInTimeout);
  if (!res) return core::Fail(core::i18n::Errorf("http_post_error", res.error()));
  if (res->Status != kSignInSuccess) return core::Fail(core::i18n::Errorf("logout_failed", res->StatusText));
  // A dry run only pretends to end the session, so the stored one stays.
  if (DryRun()) return {};
  // The key is set to empty text rather than removed; an empty session counts as none for
  // FetchAuthorized.
  if (auto st = DeleteSessionId(); !st) return core::Fail(core::Errorf("forgetting the session: %w", st.error()));
  return {};
}

core::Result<IxResponse> FetchAuthorized(std::string_view path, std::string_view method,
                                         std::optional<FetchOptions> options, std::chrono::milliseconds timeout) {
  // The context is read at every call, so a session stored or cleared earlier in the same run
  // takes effect at once.
  const ClientContext ctx = GetClientContext();
  if (ctx.SessionID.empty()) return NoSessionAnswer(ctx);
  if (!options) options.emplace();
  if (!options->Headers) options->Headers.emplace();
  HeaderMap& headers = *options->Headers;
  // These headers overwrite any the caller passed under the same names; each device header is left
  // out when its value is empty, e.g. an unset device name.
  headers["Authorization"] = "Bearer " + ctx.SessionID;
  if (!ctx.DeviceID.empty()) headers["deviceId"] = ctx.DeviceID;
  if (!ctx.DeviceName.empty()) headers["deviceDisplayName"] = ctx.DeviceName;
  FetchResult got = FetchWithTimeout(path, method, std::move(options), timeout);
  if (got.Err) return core::Fail(*got.Err);
  return std::move(*got.Response);
}

}  // namespace dz::client
