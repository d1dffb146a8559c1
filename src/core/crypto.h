#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/error.h"

struct evp_pkey_st;

namespace dz::core {

struct KeyPair;

// The text of the crypto library's most recent error, clearing its queue ("unknown error" when
// it holds none).
std::string CryptoLibraryError();

// Fills `out` from the cryptographic random source. A failing source cannot be worked around:
// the program stops with the source's error.
void RandomBytes(std::span<unsigned char> out);

// The SHA-256 digest (32 bytes) of `data`.
std::string Sha256(std::string_view data);

// The public half of a device key: a point on the curve P-256.
class PublicKey {
 public:
  // The uncompressed point: the byte 4, then X and Y with 32 bytes each.
  std::string Point() const;
  // The underlying key, for code that talks to the crypto library directly.
  evp_pkey_st* get() const { return key_.get(); }

 private:
  friend class PrivateKey;
  friend Result<PublicKey> PublicKeyFromBase64(std::string_view text);
  explicit PublicKey(std::shared_ptr<evp_pkey_st> key) : key_(std::move(key)) {}
  std::shared_ptr<evp_pkey_st> key_;
};

// A device key: an ECDSA private key on the curve P-256 together with its public point.
class PrivateKey {
 public:
  // The public half of this very key.
  PublicKey Public() const { return PublicKey(key_); }
  // The underlying key, for code that talks to the crypto library directly.
  evp_pkey_st* get() const { return key_.get(); }

 private:
  friend KeyPair GenerateKeyPair();
  friend Result<PrivateKey> PrivateKeyFromBase64(std::string_view text);
  explicit PrivateKey(std::shared_ptr<evp_pkey_st> key) : key_(std::move(key)) {}
  std::shared_ptr<evp_pkey_st> key_;
};

// A freshly made key and its public half.
struct KeyPair {
  PrivateKey Private;
  PublicKey Public;
};

// Makes a new P-256 key pair from the cryptographic random source (the program stops if the
// source fails; no partial pair is ever returned).
KeyPair GenerateKeyPair();

// Signs the SHA-256 digest of the raw challenge bytes with ECDSA and returns the standard
// Base64 of the DER signature (a SEQUENCE of the INTEGERs R and S). Each call gives a different
// signature; all of them verify.
Result<std::string> SignChallenge(const PrivateKey& key, std::string_view challenge);

// Checks a signature text made by SignChallenge over `challenge` against `key`.
bool VerifyChallengeSignature(const PublicKey& key, std::string_view challenge, std::string_view signatureBase64);

// The standard Base64 of the SEC 1 DER form of the key (version 1, the 32-byte scalar, the
// named curve P-256 and the public point): 164 characters.
std::string PrivateKeyToBase64(const PrivateKey& key);

// Reads a key written by PrivateKeyToBase64. Fails with "base64: ..." for text that is no
// Base64, and with an "ec private key: ..." error for anything but a SEC 1 P-256 private key
// (empty input, PKCS#8 or PKCS#1 keys, public keys, other or missing curves, a scalar out of
// range, a public point that does not belong to the scalar). Bytes after the first DER
// structure are ignored.
Result<PrivateKey> PrivateKeyFromBase64(std::string_view text);

// The standard Base64 of the X.509 SubjectPublicKeyInfo DER form (id-ecPublicKey, P-256,
// uncompressed point): 124 characters.
std::string PublicKeyToBase64(const PublicKey& key);

// Reads a key written by PublicKeyToBase64; fails for anything but a P-256 point in that form.
Result<PublicKey> PublicKeyFromBase64(std::string_view text);

}  // namespace dz::core
