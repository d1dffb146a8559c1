#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "httpserver/http_server.h"
#include "platform/router.h"

namespace dz::platform {

// The account a registration token enrols a device for.
struct TokenGrant {
  // The account's name.
  std::string AccountName;
  // The account's full name.
  std::string AccountFullName;
};

// A signed-in device, found from its bearer token.
struct Session {
  // The registration the session was opened for.
  std::string RegistrationID;
  // The account's name.
  std::string AccountName;
  // The device identifier sent with the login.
  std::string DeviceID;
  // The device name sent with the login.
  std::string DeviceName;
};

// Device registration with single-use registration tokens, challenge-response login that checks
// the device's ECDSA P-256 signature, bearer sessions and logout.
class DeviceAuth {
 public:
  // Adds the registration, login and logout routes to the router.
  void AddRoutes(Router& router);
  // Makes a registration token usable (once).
  void AddToken(std::string token, TokenGrant grant);
  // The session named by the request's "Authorization: Bearer …" header, if it is open.
  std::optional<Session> Authorize(const httpserver::HttpRequest& request) const;

 private:
  struct Registration {
    std::string Token;
    TokenGrant Grant;
    std::string PublicKey;  // empty until the registration is complete
    std::string Challenge;  // raw bytes of the pending challenge; empty when none
    std::string DeviceID;
    std::string DeviceName;
  };

  httpserver::HttpResponse Register(const Call& call);
  httpserver::HttpResponse CompleteRegistration(const Call& call);
  httpserver::HttpResponse Login(const Call& call);
  httpserver::HttpResponse CompleteLogin(const Call& call);
  httpserver::HttpResponse Logout(const Call& call);

  mutable std::mutex mu_;
  std::map<std::string, TokenGrant> tokens_;
  std::map<std::string, Registration> registrations_;
  std::map<std::string, Session> sessions_;
};

// Whether `signatureB64` (Base64 of a DER ECDSA signature) signs the SHA-256 digest of `message`
// with the P-256 key in `publicKeyB64` (Base64 of a SubjectPublicKeyInfo).
bool VerifyDeviceSignature(const std::string& publicKeyB64, const std::string& message,
                           const std::string& signatureB64);

}  // namespace dz::platform
