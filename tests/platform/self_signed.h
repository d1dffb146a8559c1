#pragma once

#include <string>
#include <string_view>

namespace dz::platform {

// A certificate and its private key, both PEM, for serving HTTPS in tests.
struct PemIdentity {
  // The self-signed certificate.
  std::string CertificatePem;
  // Its private key (PKCS #8).
  std::string PrivateKeyPem;
};

// A fresh P-256 key with a self-signed certificate for the DNS name `host` and the address
// 127.0.0.1, valid from one hour ago for one day. Aborts on an OpenSSL failure (test set-up only).
PemIdentity MakeSelfSignedIdentity(std::string_view host);

}  // namespace dz::platform
