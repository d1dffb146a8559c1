/*
 * Serves the test platform's device sign-in: a registration token is traded for a registration id
 * and a random challenge, and the device completes registration by sending a public key with a
 * signature over that challenge. Each login then repeats a challenge round that ends in a session
 * token. DeviceAuth keeps tokens, registrations and sessions in maps guarded by mu_, and every
 * handler parses the JSON body, looks up the registration and answers in one exchange shape. Calls
 * must come in the order register, complete, login, complete; Authorize then accepts the session
 * token as a bearer header until Logout removes it.
 */
#include "platform/device_auth.h"

#include <memory>

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <nlohmann/json.hpp>

#include "core/base64.h"
#include "core/fmt.h"
#include "platform/random_ids.h"

namespace dz::platform {
namespace {

constexpr std::size_t kChallengeBytes = 32;
constexpr std::string_view kNilUuid = "00000000-0000-0000-0000-000000000000";

// Each of 32 random bytes becomes two lowercase hex digits, byte 10 as 0a, giving 64 characters.
std::string NewSessionToken() {
  std::string out;
  for (unsigned char c : RandomBytes(32)) out += core::Sprintf("%02x", c);
  return out;
}

// The sign-in exchange's body as the client sends it; missing members read as empty.
struct Exchange {
  std::string RegistrationID, AccountName, AccountFullName, Token, PublicKey, Signature, DeviceID, DeviceName;
};

std::optional<Exchange> ReadExchange(const std::string& body) {
  // Parsing without exceptions yields a discarded value on bad JSON, which fails is_object, and
  // the handlers answer 400.
  const auto j = nlohmann::json::parse(body, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  auto text = [&](const char* key) {
    const auto it = j.find(key);
    // A member that is missing or not a string reads as empty, so a token sent as a number ends up
    // refused like an unknown one.
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  return Exchange{text("registrationId"), text("accountName"), text("accountFullName"), text("token"),
                  text("publicKey"),      text("signature"),   text("deviceId"),        text("deviceName")};
}

// A reply in the exchange's shape: every member present, the challenge as Base64 or null.
httpserver::HttpResponse ExchangeReply(const std::string& registrationId, const TokenGrant& grant,
                                       const std::string& challenge, const std::string& sessionId) {
  // Members the server never fills are sent as empty strings; an empty registration id goes out as
  // the nil UUID and an empty challenge as null.
  nlohmann::json j = {
      {"registrationId", registrationId.empty() ? std::string(kNilUuid) : registrationId},
      {"accountName", grant.AccountName},
      {"accountFullName", grant.AccountFullName},
      {"token", ""},
      {"publicKey", ""},
      {"challenge", challenge.empty() ? nlohmann::json(nullptr) : nlohmann::json(core::Base64Encode(challenge))},
      {"signature", ""},
      {"sessionId", sessionId},
      {"deviceId", ""},
      {"deviceName", ""},
  };
  return JsonResponse(200, j.dump());
}

}  // namespace

bool VerifyDeviceSignature(const std::string& publicKeyB64, const std::string& message,
                           const std::string& signatureB64) {
  const auto der = core::Base64Decode(publicKeyB64);
  const auto sig = core::Base64Decode(signatureB64);
  if (!der || !sig) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(der->data());
  // The key is read as DER SubjectPublicKeyInfo and must be an EC key on prime256v1; anything
  // else, or invalid Base64, returns false.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(d2i_PUBKEY(nullptr, &p, static_cast<long>(der->size())),
                                                          EVP_PKEY_free);
  if (!key || !EVP_PKEY_is_a(key.get(), "EC")) return false;
  char group[64] = {};
  std::size_t groupLen = 0;
  if (EVP_PKEY_get_group_name(key.get(), group, sizeof group, &groupLen) != 1 ||
      std::string_view(group) != "prime256v1")
    return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) return false;
  // The message is hashed with SHA-256 inside the verify; only a result of 1 counts, as 0 means a
  // mismatch and a negative value an error.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig->data()), sig->size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

void DeviceAuth::AddRoutes(Router& router) {
  router.Add("POST", "/auth/cli/register", [this](const Call& c) { return Register(c); });
  router.Add("POST", "/auth/cli/register/complete", [this](const Call& c) { return CompleteRegistration(c); });
  router.Add("POST", "/auth/cli/login", [this](const Call& c) { return Login(c); });
  router.Add("POST", "/auth/cli/login/complete", [this](const Call& c) { return CompleteLogin(c); });
  router.Add("POST", "/auth/logout", [this](const Call& c) { return Logout(c); });
}

void DeviceAuth::AddToken(std::string token, TokenGrant grant) {
  std::lock_guard lock(mu_);
  // Adding a token twice keeps the later grant.
  tokens_[std::move(token)] = std::move(grant);
}

std::optional<Session> DeviceAuth::Authorize(const httpserver::HttpRequest& request) const {
  const auto header = request.Header("Authorization");
  constexpr std::string_view kBearer = "Bearer ";
  // The prefix is matched case-sensitively, and the session token is everything after it.
  if (!header || !header->starts_with(kBearer)) return std::nullopt;
  std::lock_guard lock(mu_);
  const auto it = sessions_.find(header->substr(kBearer.size()));
  if (it == sessions_.end()) return std::nullopt;
  return it->second;
}

httpserver::HttpResponse DeviceAuth::Register(const Call& call) {
  const auto in = ReadExchange(call.Http.Body);
  if (!in) return ErrorResponse(400, "malformed request");
  std::lock_guard lock(mu_);
  const auto token = tokens_.find(in->Token);
  // An empty token is refused even if one was added under the empty key.
  if (in->Token.empty() || token == tokens_.end()) return ErrorResponse(401, "invalid registration token");
  // Each call opens a fresh registration with its own challenge; the token stays usable until one
  // of them completes.
  const std::string id = NewUuidText();
  Registration& reg = registrations_[id];
  reg.Token = in->Token;
  reg.Grant = token->second;
  reg.Challenge = RandomBytes(kChallengeBytes);
  return ExchangeReply(id, reg.Grant, reg.Challenge, "");
}

httpserver::HttpResponse DeviceAuth::CompleteRegistration(const Call& call) {
  const auto in = ReadExchange(call.Http.Body);
  if (!in) return ErrorResponse(400, "malformed request");
  std::lock_guard lock(mu_);
  const auto it = registrations_.find(in->RegistrationID);
  // A registration that already has a public key was completed and counts as unknown, so
  // completion succeeds once per registration.
  if (it == registrations_.end() || !it->second.PublicKey.empty()) return ErrorResponse(404, "unknown registration");
  Registration& reg = it->second;
  // The token must still exist, so once one registration completes, others opened with the same
  // token fail here.
  if (in->Token != reg.Token || !tokens_.contains(reg.Token)) return ErrorResponse(401, "invalid registration token");
  if (!VerifyDeviceSignature(in->PublicKey, reg.Challenge, in->Signature))
    return ErrorResponse(401, "signature verification failed");
  tokens_.erase(reg.Token);  // a token enrols one device
  reg.PublicKey = in->PublicKey;
  // With the challenge cleared, only Login can issue the next one.
  reg.Challenge.clear();
  return ExchangeReply(it->first, reg.Grant, "", "");
}

httpserver::HttpResponse DeviceAuth::Login(const Call& call) {
  const auto in = ReadExchange(call.Http.Body);
  if (!in) return ErrorResponse(400, "malformed request");
  std::lock_guard lock(mu_);
  const auto it = registrations_.find(in->RegistrationID);
  // Login needs a completed registration; each call replaces the challenge, so only the latest one
  // can be signed.
  if (it == registrations_.end() || it->second.PublicKey.empty()) return ErrorResponse(401, "unknown registration");
  Registration& reg = it->second;
  reg.Challenge = RandomBytes(kChallengeBytes);
  reg.DeviceID = in->DeviceID;
  // The device id and name from the body are fallbacks for when the completion request lacks the
  // matching headers.
  reg.DeviceName = in->DeviceName;
  return ExchangeReply(it->first, reg.Grant, reg.Challenge, "");
}

httpserver::HttpResponse DeviceAuth::CompleteLogin(const Call& call) {
  const auto in = ReadExchange(call.Http.Body);
  if (!in) return ErrorResponse(400, "malformed request");
  std::lock_guard lock(mu_);
  const auto it = registrations_.find(in->RegistrationID);
  if (it == registrations_.end() || it->second.PublicKey.empty() || it->second.Challenge.empty())
    return ErrorResponse(401, "no login in progress");
  Registration& reg = it->second;
  const std::string challenge = std::exchange(reg.Challenge, std::string());  // one attempt per challenge
  // The signature is checked against the public key stored at registration; after a failure,
  // another completion gets no login in progress until Login runs again.
  if (!VerifyDeviceSignature(reg.PublicKey, challenge, in->Signature))
    return ErrorResponse(401, "signature verification failed");
  const std::string token = NewSessionToken();
  // Header values take precedence over those Login stored.
  sessions_[token] = Session{it->first, reg.Grant.AccountName, call.Http.Header("deviceId").value_or(reg.DeviceID),
                             call.Http.Header("deviceDisplayName").value_or(reg.DeviceName)};
  return ExchangeReply(it->first, reg.Grant, "", token);
}

httpserver::HttpResponse DeviceAuth::Logout(const Call& call) {
  const auto session = Authorize(call.Http);
  if (!session) return ErrorResponse(401, "unauthorized");
  // Authorize has just found this header, so it is present; erasing by the same token ends only
  // this session.
  const auto header = *call.Http.Header("Authorization");
  std::lock_guard lock(mu_);
  sessions_.erase(header.substr(std::string_view("Bearer ").size()));
  return JsonResponse(200, R"({"message":"logged out"})");
}

}  // namespace dz::platform
