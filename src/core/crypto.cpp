/*
 * Implements P-256 device keys on top of OpenSSL: random bytes, SHA-256, key generation, ECDSA
 * signing and checking of challenges, and Base64 import and export of keys. Private keys are
 * written by joining fixed DER heads with the 32-byte scalar and the 65-byte point. They are read
 * back by a small DER reader (ReadDer, ParseSec1) that checks structure, curve and scalar range
 * before the library sees them. On import the public point is always recomputed from the scalar,
 * and a stored point must equal it. Library failures that no input can cause end the process
 * through Fatal; faults in the input come back as Result errors.
 */
#include "core/crypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/base64.h"
#include "core/fmt.h"
#include "core/process_exit.h"

namespace dz::core {

// ERR_get_error takes the oldest queued code; the queue is then emptied so that a later call does
// not report a stale entry. ERR_error_string_n cuts the text to fit the 256-byte buffer.
std::string CryptoLibraryError() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown error";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

namespace {

using namespace std::string_view_literals;

// Sizes fixed by P-256: a scalar has 32 bytes, and an uncompressed point has one prefix byte plus
// X and Y of 32 bytes each.
constexpr std::size_t kScalarSize = 32;
constexpr std::size_t kPointSize = 65;  // 0x04, X, Y
// Group name given to the library both for key generation and for the parameters BuildKey
// assembles.
constexpr const char* kCurveName = "prime256v1";

// The object identifier of the curve P-256 (1.2.840.10045.3.1.7), DER content bytes.
constexpr std::string_view kCurveOid = "\x2a\x86\x48\xce\x3d\x03\x01\x07"sv;
// The order n of the curve P-256, big-endian.
constexpr std::array<unsigned char, kScalarSize> kCurveOrder = {
    0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xBC, 0xE6, 0xFA, 0xAD, 0xA7, 0x17, 0x9E, 0x84, 0xF3, 0xB9, 0xCA, 0xC2, 0xFC, 0x63, 0x25, 0x51};

// SEC 1 private key: SEQUENCE { INTEGER 1, OCTET STRING(32) ...
constexpr std::string_view kPrivateKeyHead = "\x30\x77\x02\x01\x01\x04\x20"sv;
// ... [0] { OID P-256 }, [1] { BIT STRING(0 unused bits, 65-byte point) } }
constexpr std::string_view kPrivateKeyMiddle = "\xa0\x0a\x06\x08\x2a\x86\x48\xce\x3d\x03\x01\x07\xa1\x44\x03\x42\x00"sv;
// SubjectPublicKeyInfo: SEQUENCE { SEQUENCE { OID id-ecPublicKey, OID P-256 }, BIT STRING(65-byte point) }
constexpr std::string_view kPublicKeyHead =
    "\x30\x59\x30\x13\x06\x07\x2a\x86\x48\xce\x3d\x02\x01\x06\x08\x2a\x86\x48\xce\x3d\x03\x01\x07\x03\x42\x00"sv;

// Stops the program: the crypto library failed where no input can be at fault.
[[noreturn]] void Fatal(std::string_view what) {
  // CryptoLibraryError also clears the library's error queue; the line goes straight to stderr,
  // and the process then ends with status 1.
  const std::string line = Sprintf("%s: %s\n", what, CryptoLibraryError());
  std::fwrite(line.data(), 1, line.size(), stderr);
  Exit(1);
}

// Every PublicKey and PrivateKey copy shares this one library key, and EVP_PKEY_free runs when the
// last copy goes away. Each caller checks for null before wrapping.
std::shared_ptr<evp_pkey_st> Own(EVP_PKEY* key) { return std::shared_ptr<evp_pkey_st>(key, EVP_PKEY_free); }

// Reinterprets the text's bytes as unsigned for the library calls, without copying them.
const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// One DER element: its tag and its content.
struct DerElement {
  unsigned char tag = 0;
  std::string_view content;
};

// Reads one DER element from the front of `in` (single-byte tags, definite lengths).
std::optional<DerElement> ReadDer(std::string_view& in) {
  // Rejects input shorter than a tag byte plus a length byte. Also rejects a tag whose low five
  // bits are all set, which would begin a multi-byte tag that this reader does not handle.
  if (in.size() < 2 || (static_cast<unsigned char>(in[0]) & 0x1F) == 0x1F) return std::nullopt;
  DerElement element{static_cast<unsigned char>(in[0]), {}};
  // In short form the length byte is the length itself. With the high bit set, its low seven bits
  // count the big-endian length bytes that follow: 0x81 0x9A gives length 154 and a 3-byte header.
  std::size_t length = static_cast<unsigned char>(in[1]);
  std::size_t header = 2;
  if (length & 0x80) {
    const std::size_t count = length & 0x7F;
    // A count of zero (indefinite length) or more than four is refused, and all the counted length
    // bytes must be present.
    if (count == 0 || count > 4 || in.size() < 2 + count) return std::nullopt;
    length = 0;
    for (std::size_t i = 0; i < count; ++i) length = length << 8 | static_cast<unsigned char>(in[2 + i]);
    header += count;
  }
  // header never exceeds in.size() at this point, so the subtraction cannot wrap; a declared
  // length longer than the bytes left fails.
  if (in.size() - header < length) return std::nullopt;
  element.content = in.substr(header, length);
  // Moves the caller's view past this element, so repeated calls walk a run of sibling elements.
  in.remove_prefix(header + length);
  return element;
}

Error KeyError(std::string_view what) { return Errorf("ec private key: %s", what); }

// The 32-byte scalar of a SEC 1 OCTET STRING: shorter values are zero-filled on the left,
// longer ones may only carry leading zeros.
Result<std::string> ScalarBytes(std::string_view content) {
  // Strips surplus leading zero bytes. A nonzero byte before the last 32 means the value is too
  // large; 33 bytes starting with 00 become the remaining 32.
  while (content.size() > kScalarSize) {
    if (content.front() != '\0') return Fail(KeyError("invalid private key length"));
    content.remove_prefix(1);
  }
  // Left-pads shorter contents with zeros: a 31-byte content gets one zero in front, so the result
  // always has exactly 32 bytes.
  std::string scalar(kScalarSize - content.size(), '\0');
  scalar += content;
  // A valid scalar lies in 1..n-1, so zero and anything not below the curve order are refused.
  // memcmp orders the two 32-byte big-endian strings as numbers because they have equal length.
  const bool zero = scalar.find_first_not_of('\0') == std::string::npos;
  if (zero || std::memcmp(scalar.data(), kCurveOrder.data(), kScalarSize) >= 0)
    return Fail(KeyError("private scalar out of range"));
  return scalar;
}

// The uncompressed point d·G of a valid scalar.
std::string PublicPointOf(const std::string& scalar) {
  // Computes d·G with group and point objects of its own. point2oct must report exactly 65 bytes,
  // the uncompressed size.
  EC_GROUP* group = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
  EC_POINT* point = group ? EC_POINT_new(group) : nullptr;
  BIGNUM* d = BN_bin2bn(Bytes(scalar), static_cast<int>(scalar.size()), nullptr);
  std::string out(kPointSize, '\0');
  const bool ok = point && d && EC_POINT_mul(group, point, d, nullptr, nullptr, nullptr) == 1 &&
                  EC_POINT_point2oct(group, point, POINT_CONVERSION_UNCOMPRESSED,
                                     reinterpret_cast<unsigned char*>(out.data()), out.size(), nullptr) == kPointSize;
  // BN_clear_free wipes the scalar copy before freeing it. The free functions accept null, so this
  // cleanup also runs after a partial failure.
  BN_clear_free(d);
  EC_POINT_free(point);
  EC_GROUP_free(group);
  // Only scalars already accepted by ScalarBytes reach this point, so a failure is a library fault
  // and stops the program.
  if (!ok) Fatal("deriving the public point");
  return out;
}

// Builds a library key on P-256 from an uncompressed point and, for a key pair, the scalar.
EVP_PKEY* BuildKey(std::string_view point, const std::string* scalar) {
  // The && chain below stops at the first failing step. params is assigned inside the chain, so
  // the cleanup frees whatever was made; the private BIGNUM is pushed only when a scalar is given.
  OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
  BIGNUM* d = scalar ? BN_bin2bn(Bytes(*scalar), static_cast<int>(scalar->size()), nullptr) : nullptr;
  OSSL_PARAM* params = nullptr;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
  EVP_PKEY* key = nullptr;
  const bool built =
      builder && ctx && (!scalar || d) &&
      OSSL_PARAM_BLD_push_utf8_string(builder, OSSL_PKEY_PARAM_GROUP_NAME, kCurveName, 0) == 1 &&
      OSSL_PARAM_BLD_push_octet_string(builder, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()) == 1 &&
      (!scalar || OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_PRIV_KEY, d) == 1) &&
      (params = OSSL_PARAM_BLD_to_param(builder)) != nullptr && EVP_PKEY_fromdata_init(ctx) == 1;
  // A failing EVP_PKEY_fromdata leaves key null, which both callers treat as an error. The
  // temporaries are freed in every case, and the scalar copy is wiped.
  if (built) EVP_PKEY_fromdata(ctx, &key, scalar ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params);
  EVP_PKEY_CTX_free(ctx);
  OSSL_PARAM_free(params);
  BN_clear_free(d);
  OSSL_PARAM_BLD_free(builder);
  return key;
}

// Whether the public point of `key` lies on the curve.
bool PublicPointValid(EVP_PKEY* key) {
  // The check's queued errors are cleared, because the boolean result already carries the answer.
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
  const bool valid = ctx && EVP_PKEY_public_check(ctx) == 1;
  EVP_PKEY_CTX_free(ctx);
  ERR_clear_error();
  return valid;
}

// The parts of a SEC 1 private key structure.
struct Sec1Key {
  std::string scalar;                // 32 bytes, big-endian
  std::optional<std::string> point;  // the stored public point, when present
};

// Reads the first DER structure of `der` as a SEC 1 P-256 private key; later bytes are ignored.
Result<Sec1Key> ParseSec1(std::string_view der) {
  if (der.empty()) return Fail(KeyError("empty input"));
  // ReadDer advances `der`, but nothing after the first element is looked at.
  const auto top = ReadDer(der);
  if (!top || top->tag != 0x30) return Fail(KeyError("not a DER SEQUENCE"));
  std::string_view body = top->content;
  const auto version = ReadDer(body);
  if (!version) return Fail(KeyError("malformed structure"));
  // A SEQUENCE where the version INTEGER belongs is reported as a public key, since such a key's
  // structure opens with one.
  if (version->tag == 0x30) return Fail(KeyError("found a public key, expected a SEC 1 private key"));
  if (version->tag != 0x02) return Fail(KeyError("malformed structure"));
  // Version 1 is the only one accepted. For version 0 the next element is peeked through a copy,
  // so `body` is not consumed, to name the likely format: a SEQUENCE suggests PKCS#8 and an
  // INTEGER suggests PKCS#1.
  if (version->content != std::string_view("\x01", 1)) {
    std::string_view peek = body;
    const auto next = ReadDer(peek);
    if (version->content == std::string_view("\x00", 1) && next && next->tag == 0x30)
      return Fail(KeyError("found a PKCS#8 key, expected a SEC 1 private key"));
    if (version->content == std::string_view("\x00", 1) && next && next->tag == 0x02)
      return Fail(KeyError("found a PKCS#1 RSA key, expected a SEC 1 private key"));
    return Fail(KeyError("unknown version"));
  }
  // The OCTET STRING holding the scalar must follow the version directly. Its size is checked only
  // later, in ScalarBytes.
  const auto privateKey = ReadDer(body);
  if (!privateKey || privateKey->tag != 0x04) return Fail(KeyError("malformed structure"));
  bool namedCurve = false;
  Sec1Key key;
  // The remaining elements may be [0] and [1], each wrapping exactly one inner element; any other
  // tag fails. A repeated [1] overwrites the point stored earlier.
  while (!body.empty()) {
    const auto element = ReadDer(body);
    if (!element) return Fail(KeyError("malformed structure"));
    std::string_view inner = element->content;
    const auto value = ReadDer(inner);
    if (element->tag == 0xA0) {
      if (!value || value->tag != 0x06 || !inner.empty()) return Fail(KeyError("malformed curve parameters"));
      // The curve OID is compared byte for byte with kCurveOid, so only P-256 passes.
      if (value->content != kCurveOid) return Fail(KeyError("unsupported curve, expected P-256"));
      namedCurve = true;
    } else if (element->tag == 0xA1) {
      // The BIT STRING's first content byte counts unused bits and must be 0. The rest is the
      // point, kept for comparison with the recomputed one.
      if (!value || value->tag != 0x03 || !inner.empty() || value->content.empty() || value->content.front() != '\0')
        return Fail(KeyError("malformed public key"));
      key.point = std::string(value->content.substr(1));
    } else {
      return Fail(KeyError("malformed structure"));
    }
  }
  // The curve field is required, even though it is optional in form.
  if (!namedCurve) return Fail(KeyError("no named curve"));
  // The scalar range is checked last, so structural errors are reported before range errors.
  auto scalar = ScalarBytes(privateKey->content);
  if (!scalar) return Fail(scalar.error());
  key.scalar = std::move(*scalar);
  return key;
}

}  // namespace

// An empty span returns before the library is called; the size is narrowed to int for RAND_bytes.
void RandomBytes(std::span<unsigned char> out) {
  if (out.empty()) return;
  if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) Fatal("random source");
}

std::string Sha256(std::string_view data) {
  // Sized for the largest digest, then cut to the size the library reports, which is 32 for
  // SHA-256.
  std::string digest(EVP_MAX_MD_SIZE, '\0');
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(digest.data()), &size, EVP_sha256(),
                 nullptr) != 1)
    Fatal("SHA-256");
  digest.resize(size);
  return digest;
}

// Reads the point back from the library key. Any size other than the 65-byte uncompressed form is
// treated as a library fault.
std::string PublicKey::Point() const {
  std::string point(kPointSize, '\0');
  std::size_t size = 0;
  if (EVP_PKEY_get_octet_string_param(key_.get(), OSSL_PKEY_PARAM_PUB_KEY,
                                      reinterpret_cast<unsigned char*>(point.data()), point.size(), &size) != 1 ||
      size != kPointSize)
    Fatal("reading the public point");
  return point;
}

// Both halves of the returned pair share this one library key.
KeyPair GenerateKeyPair() {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", kCurveName);
  if (key == nullptr) Fatal("generating a P-256 key pair");
  PrivateKey privateKey(Own(key));
  return KeyPair{privateKey, privateKey.Public()};
}

// First EVP_DigestSign call, with a null buffer, gives the largest possible size. The second
// writes the signature and sets `size` to its real length, hence the second resize: DER ECDSA
// signatures vary in length.
Result<std::string> SignChallenge(const PrivateKey& key, std::string_view challenge) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::string signature;
  std::size_t size = 0;
  bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
            EVP_DigestSign(ctx, nullptr, &size, Bytes(challenge), challenge.size()) == 1;
  if (ok) {
    signature.resize(size);
    ok = EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &size, Bytes(challenge),
                        challenge.size()) == 1;
    signature.resize(size);
  }
  EVP_MD_CTX_free(ctx);
  // Signing failure is returned rather than fatal and carries the library's error text.
  if (!ok) return Fail(Errorf("ecdsa: signing failed: %s", CryptoLibraryError()));
  return Base64Encode(signature);
}

// Undecodable Base64 and any library failure both give false. The queue is cleared so that a
// rejected signature leaves nothing for a later CryptoLibraryError.
bool VerifyChallengeSignature(const PublicKey& key, std::string_view challenge, std::string_view signatureBase64) {
  const auto signature = Base64Decode(signatureBase64);
  if (!signature) return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  const bool valid =
      ctx && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
      EVP_DigestVerify(ctx, Bytes(*signature), signature->size(), Bytes(challenge), challenge.size()) == 1;
  EVP_MD_CTX_free(ctx);
  ERR_clear_error();
  return valid;
}

// Assembles the DER by hand: fixed head, scalar, fixed middle, point. BN_bn2binpad left-pads the
// scalar to exactly 32 bytes, so the fixed lengths inside the heads stay correct; the whole is 121
// bytes, which Base64 turns into 164 characters.
std::string PrivateKeyToBase64(const PrivateKey& key) {
  BIGNUM* d = nullptr;
  std::string scalar(kScalarSize, '\0');
  const bool ok = EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &d) == 1 &&
                  BN_bn2binpad(d, reinterpret_cast<unsigned char*>(scalar.data()), kScalarSize) == kScalarSize;
  BN_clear_free(d);
  if (!ok) Fatal("encoding the private key");
  std::string der(kPrivateKeyHead);
  der += scalar;
  der += kPrivateKeyMiddle;
  der += key.Public().Point();
  return Base64Encode(der);
}

Result<PrivateKey> PrivateKeyFromBase64(std::string_view text) {
  const auto der = Base64Decode(text);
  // %w keeps the Base64 error reachable as the cause through Error::Unwrap.
  if (!der) return Fail(Errorf("base64: %w", der.error()));
  auto parts = ParseSec1(*der);
  if (!parts) return Fail(parts.error());
  // The key is always built from the recomputed point. A stored point serves only as a check, and
  // a mismatch is refused rather than replaced.
  const std::string point = PublicPointOf(parts->scalar);
  if (parts->point && *parts->point != point) return Fail(KeyError("public key does not match the private scalar"));
  EVP_PKEY* key = BuildKey(point, &parts->scalar);
  // Failure to build a key here comes from input the library rejects, so it is returned with the
  // library's error text.
  if (key == nullptr) return Fail(KeyError(CryptoLibraryError()));
  return PrivateKey(Own(key));
}

// The fixed head plus the 65-byte point gives 91 bytes, which Base64 turns into 124 characters.
std::string PublicKeyToBase64(const PublicKey& key) {
  std::string der(kPublicKeyHead);
  der += key.Point();
  return Base64Encode(der);
}

Result<PublicKey> PublicKeyFromBase64(std::string_view text) {
  const auto der = Base64Decode(text);
  if (!der) return Fail(Errorf("base64: %w", der.error()));
  // Accepts only the exact form PublicKeyToBase64 writes: the same head and exactly one 65-byte
  // point after it. Trailing bytes or a compressed point fail the length test.
  if (der->size() != kPublicKeyHead.size() + kPointSize || !der->starts_with(kPublicKeyHead))
    return Fail(NewError("ec public key: not a P-256 SubjectPublicKeyInfo with an uncompressed point"));
  EVP_PKEY* key = BuildKey(std::string_view(*der).substr(kPublicKeyHead.size()), nullptr);
  // An off-curve point may already fail in BuildKey or fail the explicit check. Both cases free
  // the key, clear the queue and give the same error.
  if (key == nullptr || !PublicPointValid(key)) {
    EVP_PKEY_free(key);
    ERR_clear_error();
    return Fail(NewError("ec public key: point is not on the curve P-256"));
  }
  return PublicKey(Own(key));
}

}  // namespace dz::core
