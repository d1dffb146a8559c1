/*
 * Tests the P-256 key and signature helpers against OpenSSL used directly: SHA-256, random bytes,
 * the Base64 DER text forms of keys, and challenge signing. Each test makes fresh keys with
 * GenerateKeyPair. Their text forms are decoded and handed to OpenSSL parsers, so the format is
 * checked apart from the readers under test. Helper functions build keys in other structures or
 * curves, or alter the DER bytes, to reach each rejection message of PrivateKeyFromBase64.
 */
#include "core/crypto.h"

#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <array>

#include "core/base64.h"

namespace dz::core {
namespace {

// A failed decode is recorded as a test failure but still returns an empty string, so the caller
// goes on and fails in its own checks.
std::string Decoded(std::string_view text) {
  auto bytes = Base64Decode(text);
  EXPECT_TRUE(bytes) << text;
  return bytes ? *bytes : std::string();
}

// OpenSSL's DER readers take unsigned bytes; this gives the string's bytes that type.
const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Verifies a DER signature over SHA-256 of `message` with the library directly, from the
// public key's DER text, independent of the code under test.
bool LibraryVerifies(const std::string& publicKeyText, std::string_view message, const std::string& signatureText) {
  const std::string spki = Decoded(publicKeyText);
  const unsigned char* p = U(spki);
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, static_cast<long>(spki.size()));
  if (key == nullptr) return false;
  // EVP_PKEY_verify checks the signature over exactly the bytes it is given, so this only passes
  // if the signer signed the SHA-256 digest of the message.
  const std::string digest = Sha256(message);
  const std::string signature = Decoded(signatureText);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
  const bool ok = ctx && EVP_PKEY_verify_init(ctx) == 1 &&
                  EVP_PKEY_verify(ctx, U(signature), signature.size(), U(digest), digest.size()) == 1;
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(key);
  return ok;
}

TEST(Sha256, KnownDigest) {
  const std::string digest = Sha256("abc");
  ASSERT_EQ(digest.size(), 32u);
  EXPECT_EQ(Base64Encode(digest), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
}

TEST(RandomBytes, FillsTheBuffer) {
  std::array<unsigned char, 32> a{};
  std::array<unsigned char, 32> b{};
  RandomBytes(a);
  RandomBytes(b);
  // If the buffer were not filled, both arrays would stay all zero and compare equal.
  EXPECT_NE(a, b);
}

TEST(Keys, TextFormsHaveTheirSizes) {
  const KeyPair pair = GenerateKeyPair();
  const std::string privateText = PrivateKeyToBase64(pair.Private);
  const std::string publicText = PublicKeyToBase64(pair.Public);
  // Each text ends in two padding characters, so 164 Base64 characters carry 121 DER bytes and 124
  // carry 91.
  EXPECT_EQ(privateText.size(), 164u);
  EXPECT_TRUE(privateText.ends_with("=="));
  EXPECT_EQ(publicText.size(), 124u);
  EXPECT_TRUE(publicText.ends_with("=="));
  EXPECT_EQ(pair.Public.Point(), pair.Private.Public().Point());
  // The point is in uncompressed form: a 0x04 prefix and then two 32-byte coordinates.
  EXPECT_EQ(pair.Public.Point().size(), 65u);
  EXPECT_EQ(pair.Public.Point().front(), '\x04');
}

TEST(Keys, PublicTextIsAP256SubjectPublicKeyInfo) {
  const KeyPair pair = GenerateKeyPair();
  const std::string spki = Decoded(PublicKeyToBase64(pair.Public));
  const unsigned char* p = U(spki);
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, static_cast<long>(spki.size()));
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(EVP_PKEY_get_base_id(key), EVP_PKEY_EC);
  char group[64] = {};
  std::size_t length = 0;
  ASSERT_EQ(EVP_PKEY_get_group_name(key, group, sizeof group, &length), 1);
  // prime256v1 is OpenSSL's name for the P-256 curve.
  EXPECT_STREQ(group, "prime256v1");
  EVP_PKEY_free(key);
}

TEST(Keys, PrivateTextRoundTrips) {
  const KeyPair pair = GenerateKeyPair();
  const std::string text = PrivateKeyToBase64(pair.Private);
  const auto read = PrivateKeyFromBase64(text);
  ASSERT_TRUE(read) << read.error().Text();
  // Writing the key read back must give the same text, so no field is lost or changed.
  EXPECT_EQ(PrivateKeyToBase64(*read), text);
  EXPECT_EQ(read->Public().Point(), pair.Public.Point());
}

TEST(Keys, PrivateTextIsReadByTheLibraryAsSec1) {
  const KeyPair pair = GenerateKeyPair();
  const std::string der = Decoded(PrivateKeyToBase64(pair.Private));
  const unsigned char* p = U(der);
  EVP_PKEY* key = d2i_PrivateKey(EVP_PKEY_EC, nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(key, nullptr);
  EVP_PKEY_free(key);
}

TEST(SignChallenge, SignaturesVerifyAndDiffer) {
  const KeyPair pair = GenerateKeyPair();
  // The array holds an embedded NUL; taking sizeof minus one keeps that byte and drops only the
  // terminator.
  constexpr char kBytes[] = "\x00\x01\xfe\xff challenge bytes";
  const std::string challenge(kBytes, sizeof kBytes - 1);
  const auto first = SignChallenge(pair.Private, challenge);
  const auto second = SignChallenge(pair.Private, challenge);
  ASSERT_TRUE(first && second);
  // Two signatures of one challenge must differ and still both verify, so each signing uses a
  // fresh nonce.
  EXPECT_NE(*first, *second);
  const std::string publicText = PublicKeyToBase64(pair.Public);
  for (const auto& signature : {*first, *second}) {
    EXPECT_TRUE(LibraryVerifies(publicText, challenge, signature));
    EXPECT_TRUE(VerifyChallengeSignature(pair.Public, challenge, signature));
    EXPECT_FALSE(LibraryVerifies(publicText, "other", signature));
    EXPECT_FALSE(VerifyChallengeSignature(pair.Public, "other", signature));
  }
}

TEST(SignChallenge, SignatureIsASequenceOfTwoPositiveIntegers) {
  const KeyPair pair = GenerateKeyPair();
  const auto signature = SignChallenge(pair.Private, "x");
  ASSERT_TRUE(signature);
  const std::string der = Decoded(*signature);
  const unsigned char* p = U(der);
  ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(sig, nullptr);
  // p must stop exactly at the end, so no bytes trail the signature structure.
  EXPECT_EQ(p, U(der) + der.size());
  EXPECT_FALSE(BN_is_negative(ECDSA_SIG_get0_r(sig)));
  EXPECT_FALSE(BN_is_zero(ECDSA_SIG_get0_r(sig)));
  EXPECT_FALSE(BN_is_negative(ECDSA_SIG_get0_s(sig)));
  ECDSA_SIG_free(sig);
}

TEST(SignChallenge, EmptyChallengeIsSigned) {
  const KeyPair pair = GenerateKeyPair();
  const auto signature = SignChallenge(pair.Private, "");
  ASSERT_TRUE(signature);
  EXPECT_TRUE(LibraryVerifies(PublicKeyToBase64(pair.Public), "", *signature));
}

TEST(SignChallenge, KeyReadBackSignsVerifiably) {
  const KeyPair pair = GenerateKeyPair();
  const auto read = PrivateKeyFromBase64(PrivateKeyToBase64(pair.Private));
  ASSERT_TRUE(read);
  const auto signature = SignChallenge(*read, "login");
  ASSERT_TRUE(signature);
  EXPECT_TRUE(LibraryVerifies(PublicKeyToBase64(pair.Public), "login", *signature));
}

TEST(PrivateKeyFromBase64, ToleratesBytesAfterTheStructure) {
  const std::string der = Decoded(PrivateKeyToBase64(GenerateKeyPair().Private));
  // Three zero bytes are added after the DER structure, and the reader must ignore them.
  const auto read = PrivateKeyFromBase64(Base64Encode(der + std::string(3, '\0')));
  ASSERT_TRUE(read) << read.error().Text();
}

// Base64 of the DER form of a key made by the library itself in another structure or curve.
std::string LibraryKeyText(const char* curve, bool pkcs8) {
  // With pkcs8 the key is wrapped in a PKCS#8 PrivateKeyInfo; otherwise i2d_PrivateKey writes an
  // EC key in its SEC 1 form.
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curve);
  unsigned char* der = nullptr;
  int size = 0;
  if (pkcs8) {
    PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(key);
    size = i2d_PKCS8_PRIV_KEY_INFO(info, &der);
    PKCS8_PRIV_KEY_INFO_free(info);
  } else {
    size = i2d_PrivateKey(key, &der);
  }
  // The DER buffer belongs to OpenSSL, so it is copied into a string before OPENSSL_free.
  std::string bytes(reinterpret_cast<char*>(der), static_cast<std::size_t>(size));
  OPENSSL_free(der);
  EVP_PKEY_free(key);
  return Base64Encode(bytes);
}

std::string RsaKeyText() {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(1024));
  unsigned char* der = nullptr;
  // For RSA, i2d_PrivateKey writes the PKCS#1 structure that the rejection message names.
  const int size = i2d_PrivateKey(key, &der);
  std::string bytes(reinterpret_cast<char*>(der), static_cast<std::size_t>(size));
  OPENSSL_free(der);
  EVP_PKEY_free(key);
  return Base64Encode(bytes);
}

// The private key text of a fresh pair with its DER bytes changed by `edit`.
std::string EditedKeyText(void (*edit)(std::string&)) {
  std::string der = Decoded(PrivateKeyToBase64(GenerateKeyPair().Private));
  edit(der);
  return Base64Encode(der);
}

TEST(PrivateKeyFromBase64, Rejections) {
  const KeyPair other = GenerateKeyPair();
  // In "not*base64" the asterisk is at index 3. In the SEC 1 form, bytes 7 to 38 are the 32-byte
  // scalar, after the sequence header, the version and the octet-string header. All 0xff lies
  // above the curve order and all zero is zero, so both are out of range. Flipping the last byte
  // changes the stored public point. Cutting the key to 50 bytes leaves the outer length pointing
  // past the end.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "ec private key: empty input"},
      {"not*base64", "base64: illegal base64 data at input byte 3"},
      {PublicKeyToBase64(other.Public), "ec private key: found a public key, expected a SEC 1 private key"},
      {LibraryKeyText("P-256", true), "ec private key: found a PKCS#8 key, expected a SEC 1 private key"},
      {RsaKeyText(), "ec private key: found a PKCS#1 RSA key, expected a SEC 1 private key"},
      {LibraryKeyText("P-384", false), "ec private key: unsupported curve, expected P-256"},
      {EditedKeyText([](std::string& der) { std::fill(der.begin() + 7, der.begin() + 39, '\xff'); }),
       "ec private key: private scalar out of range"},
      {EditedKeyText([](std::string& der) { std::fill(der.begin() + 7, der.begin() + 39, '\0'); }),
       "ec private key: private scalar out of range"},
      {EditedKeyText([](std::string& der) { der.back() ^= 1; }),
       "ec private key: public key does not match the private scalar"},
      {EditedKeyText([](std::string& der) { der.resize(50); }), "ec private key: not a DER SEQUENCE"},
      {Base64Encode("\x04\x02\x01\x01"), "ec private key: not a DER SEQUENCE"},
  };
  for (const auto& [text, message] : cases) {
    const auto read = PrivateKeyFromBase64(text);
    ASSERT_FALSE(read) << message;
    // Messages are compared exactly, so rewording an error breaks this table.
    EXPECT_EQ(read.error().Text(), message);
  }
}

TEST(PrivateKeyFromBase64, KeyWithoutPublicPointIsCompleted) {
  // SEC 1 allows the public key to be left out; it is derived from the scalar.
  const KeyPair pair = GenerateKeyPair();
  std::string der = Decoded(PrivateKeyToBase64(pair.Private));
  der.resize(der.size() - 70);  // drop [1] { BIT STRING }
  // The outer length fits in one byte, so rewriting byte 1 keeps the sequence valid: 121 bytes
  // minus 70 leaves 51, and the length after the two header bytes is 49.
  der[1] = static_cast<char>(der.size() - 2);
  const auto read = PrivateKeyFromBase64(Base64Encode(der));
  ASSERT_TRUE(read) << read.error().Text();
  EXPECT_EQ(read->Public().Point(), pair.Public.Point());
}

TEST(PublicKeyFromBase64, ReadsItsOwnFormAndRejectsOthers) {
  const KeyPair pair = GenerateKeyPair();
  const auto read = PublicKeyFromBase64(PublicKeyToBase64(pair.Public));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Point(), pair.Public.Point());
  // Private key text must be rejected as a public key.
  EXPECT_FALSE(PublicKeyFromBase64(PrivateKeyToBase64(pair.Private)));
  std::string spki = Decoded(PublicKeyToBase64(pair.Public));
  spki.back() ^= 1;  // moves the point off the curve
  const auto offCurve = PublicKeyFromBase64(Base64Encode(spki));
  ASSERT_FALSE(offCurve);
  EXPECT_EQ(offCurve.error().Text(), "ec public key: point is not on the curve P-256");
}

}  // namespace
}  // namespace dz::core
