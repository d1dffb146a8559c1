#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace dz::webdav {

// A certificate and its private key, both as PEM text.
struct PemKeyPair {
  // The certificate in a "CERTIFICATE" PEM block.
  std::string Certificate;
  // The private key in PEM.
  std::string PrivateKey;
};

// The host list of the self-signed certificate: `text` split at ",", each part trimmed of white
// space, empty parts dropped; nothing left gives the one host "localhost".
std::vector<std::string> parseHosts(std::string_view text);

// A self-signed server certificate for `hosts`, made in memory: a fresh RSA 2048 key, a random
// 128-bit serial, subject and issuer organisation "davezuz", valid from one hour ago to 24 hours
// ahead, key usage digital signature and key encipherment, extended key usage server
// authentication, not a certificate authority, and per host an IP address entry (when it parses
// as IPv4 or IPv6) or a DNS name entry. The key is PKCS #1 ("RSA PRIVATE KEY").
core::Result<PemKeyPair> generateSelfSignedCert(const std::vector<std::string>& hosts);

// Checks that the PEM texts hold a certificate and a private key that belong together.
core::Status CheckKeyPair(const PemKeyPair& pair);

// Reads the certificate and key files (PEM) named on the command line, each at most 1 MiB, and
// checks that they belong together.
core::Result<PemKeyPair> ReadKeyPairFiles(const std::filesystem::path& certFile, const std::filesystem::path& keyFile);

}  // namespace dz::webdav
