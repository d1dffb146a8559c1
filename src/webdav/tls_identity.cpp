/*
 * Produces the TLS identity the server presents: either a fresh self-signed certificate or a
 * certificate and key read from PEM files. generateSelfSignedCert makes an RSA key and fills a
 * version 3 certificate with a random serial, a validity window and server extensions. The
 * certificate's alternative names come from the host list that parseHosts builds; it is then
 * signed, and the certificate and key are returned as PEM texts. ReadKeyPairFiles reads both files
 * under a size cap and runs CheckKeyPair, which parses them and confirms that the key belongs to
 * the certificate. OpenSSL objects are held in unique_ptrs with the library's free functions, so
 * every early return releases them.
 */
#include "webdav/tls_identity.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>

#include "core/crypto.h"
#include "core/fmt.h"
#include "core/unicode.h"

namespace dz::webdav {

namespace {

constexpr int kRsaBits = 2048;
constexpr int kSerialBits = 128;
// The certificate is valid from one hour before its creation to 24 hours after it, so a client
// whose clock runs up to an hour behind still sees it as valid.
constexpr long kBackdateSeconds = 60 * 60;
constexpr long kLifetimeSeconds = 24 * 60 * 60;
constexpr std::size_t kMaxPemFileBytes = 1u << 20;

// Lets unique_ptr release an OpenSSL object through the matching free function, which is given as
// the template argument.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using BignumPtr = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using NamesPtr = std::unique_ptr<GENERAL_NAMES, Deleter<GENERAL_NAMES, GENERAL_NAMES_free>>;
using BasicConstraintsPtr = std::unique_ptr<BASIC_CONSTRAINTS, Deleter<BASIC_CONSTRAINTS, BASIC_CONSTRAINTS_free>>;
using UsagePtr = std::unique_ptr<ASN1_BIT_STRING, Deleter<ASN1_BIT_STRING, ASN1_BIT_STRING_free>>;
using ExtUsagePtr = std::unique_ptr<EXTENDED_KEY_USAGE, Deleter<EXTENDED_KEY_USAGE, EXTENDED_KEY_USAGE_free>>;

// An error naming the failed step and the crypto library's reason.
core::Error LibraryFailure(std::string_view step) { return core::Errorf("%s: %s", step, core::CryptoLibraryError()); }

// The address bytes of an IPv4 or IPv6 address text (4 bytes for IPv4, also when written as an
// IPv4-mapped IPv6 address), or nothing when the text is no address.
std::optional<std::string> IpAddressBytes(const std::string& host) {
  std::array<unsigned char, 16> bytes{};
  if (::inet_pton(AF_INET, host.c_str(), bytes.data()) == 1) return std::string(bytes.begin(), bytes.begin() + 4);
  if (::inet_pton(AF_INET6, host.c_str(), bytes.data()) != 1) return std::nullopt;
  static constexpr std::array<unsigned char, 12> kMappedPrefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), bytes.begin()))
    return std::string(bytes.begin() + 12, bytes.end());
  return std::string(bytes.begin(), bytes.end());
}

// Whether every byte is ASCII, as a DNS name entry (IA5String) requires.
bool IsAscii(std::string_view s) {
  return std::ranges::all_of(s, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Appends one subject alternative name of the given type whose value is `bytes`.
core::Status AddName(GENERAL_NAMES* names, int type, const std::string& bytes) {
  GENERAL_NAME* name = GENERAL_NAME_new();
  // IP entries hold raw octets, while DNS entries hold IA5 text.
  ASN1_STRING* value = ASN1_STRING_type_new(type == GEN_IPADD ? V_ASN1_OCTET_STRING : V_ASN1_IA5STRING);
  // Until set0 hands value to name, the two are owned separately, so both are freed on failure.
  if (name == nullptr || value == nullptr ||
      ASN1_STRING_set(value, bytes.data(), static_cast<int>(bytes.size())) != 1) {
    GENERAL_NAME_free(name);
    ASN1_STRING_free(value);
    return core::Fail(LibraryFailure("x509: subject alternative name"));
  }
  GENERAL_NAME_set0_value(name, type, value);
  // After set0 the name owns its value, so freeing the name alone releases both when the push
  // fails; after a successful push, the list owns the name.
  if (sk_GENERAL_NAME_push(names, name) == 0) {
    GENERAL_NAME_free(name);
    return core::Fail(LibraryFailure("x509: subject alternative name"));
  }
  return {};
}

// The subject alternative names for `hosts`, in their order.
core::Result<NamesPtr> AlternativeNames(const std::vector<std::string>& hosts) {
  NamesPtr names(GENERAL_NAMES_new());
  if (!names) return core::Fail(LibraryFailure("x509: subject alternative names"));
  for (const auto& host : hosts) {
    core::Status added;
    if (auto ip = IpAddressBytes(host)) {
      added = AddName(names.get(), GEN_IPADD, *ip);
    } else {
      // A host name that is not ASCII fails the whole certificate; it is not skipped.
      if (!IsAscii(host)) return core::Fail(core::Errorf("x509: %q cannot be encoded as an IA5String", host));
      added = AddName(names.get(), GEN_DNS, host);
    }
    if (!added) return core::Fail(added.error());
  }
  return names;
}

// Adds the extensions of a server certificate that is no certificate authority.
core::Status AddExtensions(X509* cert, const std::vector<std::string>& hosts) {
  UsagePtr usage(ASN1_BIT_STRING_new());
  BasicConstraintsPtr constraints(BASIC_CONSTRAINTS_new());
  ExtUsagePtr extUsage(sk_ASN1_OBJECT_new_null());
  // Any allocation or setup failure among these steps gives the same "x509: extensions" error.
  if (!usage || !constraints || !extUsage || ASN1_BIT_STRING_set_bit(usage.get(), 0, 1) != 1 ||  // digital signature
      ASN1_BIT_STRING_set_bit(usage.get(), 2, 1) != 1 ||                                         // key encipherment
      sk_ASN1_OBJECT_push(extUsage.get(), OBJ_nid2obj(NID_server_auth)) == 0)
    return core::Fail(LibraryFailure("x509: extensions"));
  constraints->ca = 0;
  auto names = AlternativeNames(hosts);
  if (!names) return core::Fail(names.error());
  // Key usage and basic constraints are marked critical (flag 1), while extended key usage and
  // alternative names are not. Each call encodes its structure into the certificate, so the local
  // objects are still freed by their owners afterwards.
  if (X509_add1_ext_i2d(cert, NID_key_usage, usage.get(), 1, X509V3_ADD_DEFAULT) != 1 ||
      X509_add1_ext_i2d(cert, NID_ext_key_usage, extUsage.get(), 0, X509V3_ADD_DEFAULT) != 1 ||
      X509_add1_ext_i2d(cert, NID_basic_constraints, constraints.get(), 1, X509V3_ADD_DEFAULT) != 1 ||
      X509_add1_ext_i2d(cert, NID_subject_alt_name, names->get(), 0, X509V3_ADD_DEFAULT) != 1)
    return core::Fail(LibraryFailure("x509: extensions"));
  return {};
}

// Sets a random serial number from 0 up to, not including, 2^128.
core::Status SetRandomSerial(X509* cert) {
  BignumPtr serial(BN_new());
  // Both the top and the bottom bit may be zero, so the value spans 0 to 2^128 − 1 and can have
  // fewer than 128 significant bits.
  if (!serial || BN_rand(serial.get(), kSerialBits, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1)
    return core::Fail(LibraryFailure("failed to generate serial number"));
  // Writes into the certificate's own serial number object instead of allocating a new one.
  if (BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert)) == nullptr)
    return core::Fail(LibraryFailure("failed to generate serial number"));
  return {};
}

// The whole content of a memory BIO.
std::string BioText(BIO* bio) {
  char* data = nullptr;
  // The data pointer points into the BIO's memory, so it is copied into a string before the BIO is
  // freed.
  const long size = BIO_get_mem_data(bio, &data);
  return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

// The certificate and the key as PEM texts.
core::Result<PemKeyPair> ToPem(X509* cert, EVP_PKEY* key) {
  BioPtr certBio(BIO_new(BIO_s_mem()));
  BioPtr keyBio(BIO_new(BIO_s_mem()));
  if (!certBio || !keyBio || PEM_write_bio_X509(certBio.get(), cert) != 1 ||
      PEM_write_bio_PrivateKey_traditional(keyBio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
    return core::Fail(LibraryFailure("pem encoding"));
  return PemKeyPair{BioText(certBio.get()), BioText(keyBio.get())};
}

// Reads a whole file of at most kMaxPemFileBytes.
core::Result<std::string> ReadSmallFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return core::Fail(core::Errorf("open %s: %s", path.string(), std::strerror(errno)));
  std::string text;
  // Reads in 16 KiB chunks and fails once the total passes 1 MiB, so at most one chunk beyond the
  // limit is read.
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      return core::Fail(core::Errorf("read %s: %s", path.string(), std::strerror(err)));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kMaxPemFileBytes) {
      ::close(fd);
      return core::Fail(core::Errorf("read %s: larger than 1 MiB", path.string()));
    }
  }
  ::close(fd);
  return text;
}

// Declines to give a passphrase, so an encrypted key fails instead of prompting on the terminal.
int NoPassphrase(char*, int, int, void*) { return 0; }

}  // namespace

std::vector<std::string> parseHosts(std::string_view text) {
  std::vector<std::string> hosts;
  // Letting start reach the size handles the piece after a final comma; blank pieces are dropped,
  // so " a, ,b," gives {"a", "b"}.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view host = core::TrimSpace(text.substr(start, end - start));
    if (!host.empty()) hosts.emplace_back(host);
    start = end + 1;
  }
  // An empty or all-blank list falls back to "localhost", so the certificate always has at least
  // one name.
  if (hosts.empty()) hosts.emplace_back("localhost");
  return hosts;
}

core::Result<PemKeyPair> generateSelfSignedCert(const std::vector<std::string>& hosts) {
  KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(kRsaBits)));
  if (!key) return core::Fail(LibraryFailure("failed to generate private key"));
  CertPtr cert(X509_new());
  if (!cert) return core::Fail(LibraryFailure("x509"));
  if (auto st = SetRandomSerial(cert.get()); !st) return core::Fail(st.error());

  const std::time_t now = std::time(nullptr);
  X509_NAME* name = X509_get_subject_name(cert.get());
  // The issuer equals the subject, which is a single fixed organization entry, and this makes the
  // certificate self-signed; the length -1 lets the library measure the literal. Version 3 is
  // needed for the extensions added below.
  const bool ok = X509_set_version(cert.get(), X509_VERSION_3) == 1 &&
                  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("davezuz"),
                                             -1, -1, 0) == 1 &&
                  X509_set_issuer_name(cert.get(), name) == 1 &&
                  ASN1_TIME_set(X509_getm_notBefore(cert.get()), now - kBackdateSeconds) != nullptr &&
                  ASN1_TIME_set(X509_getm_notAfter(cert.get()), now + kLifetimeSeconds) != nullptr &&
                  X509_set_pubkey(cert.get(), key.get()) == 1;
  if (!ok) return core::Fail(LibraryFailure("x509: certificate fields"));
  if (auto st = AddExtensions(cert.get(), hosts); !st) return core::Fail(st.error());
  // Signing comes after every field and extension is in place, because the signature covers them
  // all.
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) return core::Fail(LibraryFailure("x509: signing"));
  return ToPem(cert.get(), key.get());
}

core::Status CheckKeyPair(const PemKeyPair& pair) {
  // The BIOs read the pair's strings in place, and those strings outlive the BIOs here; only the
  // first certificate and the first key in each text are parsed.
  BioPtr certBio(BIO_new_mem_buf(pair.Certificate.data(), static_cast<int>(pair.Certificate.size())));
  BioPtr keyBio(BIO_new_mem_buf(pair.PrivateKey.data(), static_cast<int>(pair.PrivateKey.size())));
  if (!certBio || !keyBio) return core::Fail(LibraryFailure("tls"));
  CertPtr cert(PEM_read_bio_X509(certBio.get(), nullptr, NoPassphrase, nullptr));
  if (!cert) return core::Fail(LibraryFailure("tls: no certificate in the PEM input"));
  KeyPtr key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, NoPassphrase, nullptr));
  if (!key) return core::Fail(LibraryFailure("tls: no private key in the PEM input"));
  // Compares the key with the certificate's public key, so a key from a different pair fails here.
  if (X509_check_private_key(cert.get(), key.get()) != 1)
    return core::Fail(LibraryFailure("tls: private key does not match public key"));
  return {};
}

core::Result<PemKeyPair> ReadKeyPairFiles(const std::filesystem::path& certFile, const std::filesystem::path& keyFile) {
  // The certificate file is read first, so when both files are unreadable, the certificate's error
  // is the one returned.
  auto certificate = ReadSmallFile(certFile);
  if (!certificate) return core::Fail(certificate.error());
  auto key = ReadSmallFile(keyFile);
  if (!key) return core::Fail(key.error());
  PemKeyPair pair{std::move(*certificate), std::move(*key)};
  if (auto st = CheckKeyPair(pair); !st) return core::Fail(st.error());
  return pair;
}

}  // namespace dz::webdav
