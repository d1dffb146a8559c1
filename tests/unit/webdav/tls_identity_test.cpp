#include "webdav/tls_identity.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "platform/self_signed.h"

namespace dz::webdav {
namespace {

struct X509Free {
  void operator()(X509* p) const { X509_free(p); }
};
struct KeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using CertPtr = std::unique_ptr<X509, X509Free>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

CertPtr ParseCertificate(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  CertPtr cert(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
  BIO_free(bio);
  return cert;
}

KeyPtr ParseKey(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  KeyPtr key(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr));
  BIO_free(bio);
  return key;
}

// One subject alternative name as "DNS:<name>" or "IP:<n bytes>:<hex>".
std::vector<std::string> AlternativeNames(X509* cert) {
  std::vector<std::string> out;
  auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
  for (int i = 0; names != nullptr && i < sk_GENERAL_NAME_num(names); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
    const ASN1_STRING* value = name->type == GEN_DNS ? name->d.dNSName : name->d.iPAddress;
    const std::string bytes(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)), ASN1_STRING_length(value));
    if (name->type == GEN_DNS) {
      out.push_back("DNS:" + bytes);
    } else {
      std::string hex;
      for (unsigned char c : bytes) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
      out.push_back("IP:" + std::to_string(bytes.size()) + ":" + hex);
    }
  }
  GENERAL_NAMES_free(names);
  return out;
}

// Seconds from now to the given certificate time.
int SecondsFromNow(const ASN1_TIME* t) {
  int days = 0, seconds = 0;
  EXPECT_EQ(ASN1_TIME_diff(&days, &seconds, nullptr, t), 1);
  return days * 86400 + seconds;
}

TEST(ParseHosts, SplitsTrimsAndFallsBackToLocalhost) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"localhost,127.0.0.1", {"localhost", "127.0.0.1"}},
      {" files.example ,\t10.0.0.7 , ::1\n", {"files.example", "10.0.0.7", "::1"}},
      {"a,,b,", {"a", "b"}},
      {"", {"localhost"}},
      {" , ,, ", {"localhost"}},
      {"my host", {"my host"}},
  };
  for (const auto& [text, hosts] : cases) EXPECT_EQ(parseHosts(text), hosts) << text;
}

TEST(GenerateSelfSignedCert, MakesAServerCertificateWithTheGivenFields) {
  const std::time_t before = std::time(nullptr);
  auto pair = generateSelfSignedCert({"localhost", "127.0.0.1"});
  ASSERT_TRUE(pair) << pair.error().Text();
  EXPECT_TRUE(pair->Certificate.starts_with("-----BEGIN CERTIFICATE-----\n"));
  EXPECT_TRUE(pair->PrivateKey.starts_with("-----BEGIN RSA PRIVATE KEY-----\n"));
  const CertPtr cert = ParseCertificate(pair->Certificate);
  const KeyPtr key = ParseKey(pair->PrivateKey);
  ASSERT_TRUE(cert);
  ASSERT_TRUE(key);

  EXPECT_EQ(X509_get_version(cert.get()), X509_VERSION_3);
  EXPECT_EQ(EVP_PKEY_get_base_id(key.get()), EVP_PKEY_RSA);
  EXPECT_EQ(EVP_PKEY_get_bits(key.get()), 2048);
  EXPECT_EQ(X509_check_private_key(cert.get(), key.get()), 1);
  EXPECT_EQ(X509_get_signature_nid(cert.get()), NID_sha256WithRSAEncryption);
  EXPECT_EQ(X509_verify(cert.get(), key.get()), 1) << "signed with its own key";

  // Subject: one entry, organisation "davezuz"; the issuer is the same name.
  const X509_NAME* subject = X509_get_subject_name(cert.get());
  ASSERT_EQ(X509_NAME_entry_count(subject), 1);
  const X509_NAME_ENTRY* entry = X509_NAME_get_entry(subject, 0);
  EXPECT_EQ(OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry)), NID_organizationName);
  const ASN1_STRING* org = X509_NAME_ENTRY_get_data(entry);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(org)), ASN1_STRING_length(org)), "davezuz");
  EXPECT_EQ(X509_NAME_cmp(subject, X509_get_issuer_name(cert.get())), 0);

  // Serial: non-negative, at most 128 bits.
  BIGNUM* serial = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert.get()), nullptr);
  ASSERT_NE(serial, nullptr);
  EXPECT_FALSE(BN_is_negative(serial));
  EXPECT_LE(BN_num_bits(serial), 128);
  BN_free(serial);

  // Validity: from one hour before now to 24 hours after now (a few seconds of slack for the run).
  const int notBefore = SecondsFromNow(X509_get0_notBefore(cert.get()));
  const int notAfter = SecondsFromNow(X509_get0_notAfter(cert.get()));
  const int elapsed = static_cast<int>(std::time(nullptr) - before);
  EXPECT_GE(notBefore, -3600 - elapsed - 1);
  EXPECT_LE(notBefore, -3600 + 1);
  EXPECT_GE(notAfter, 86400 - elapsed - 1);
  EXPECT_LE(notAfter, 86400 + 1);
  EXPECT_EQ(notAfter - notBefore, 25 * 3600);

  // Usages: digital signature and key encipherment, server authentication, no certificate authority.
  EXPECT_EQ(X509_get_key_usage(cert.get()), static_cast<uint32_t>(KU_DIGITAL_SIGNATURE | KU_KEY_ENCIPHERMENT));
  EXPECT_EQ(X509_get_extended_key_usage(cert.get()), static_cast<uint32_t>(XKU_SSL_SERVER));
  EXPECT_GE(X509_get_ext_by_NID(cert.get(), NID_basic_constraints, -1), 0) << "basic constraints present";
  EXPECT_EQ(X509_get_extension_flags(cert.get()) & EXFLAG_CA, 0u);
  EXPECT_EQ(X509_check_purpose(cert.get(), X509_PURPOSE_SSL_SERVER, 0), 1);

  EXPECT_EQ(AlternativeNames(cert.get()), (std::vector<std::string>{"DNS:localhost", "IP:4:7f000001"}));
  EXPECT_EQ(X509_check_host(cert.get(), "localhost", 0, 0, nullptr), 1);
  EXPECT_EQ(X509_check_ip_asc(cert.get(), "127.0.0.1", 0), 1);
}

TEST(GenerateSelfSignedCert, NamesEachHostAsAddressOrDnsNameInOrder) {
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
      {parseHosts(" , ,"), {"DNS:localhost"}},
      {{"files.example", "10.1.2.3", "::1"},
       {"DNS:files.example", "IP:4:0a010203", "IP:16:00000000000000000000000000000001"}},
      {{"::ffff:1.2.3.4"}, {"IP:4:01020304"}},
      {{"fe80::1%eth0", "01.2.3.4"}, {"DNS:fe80::1%eth0", "DNS:01.2.3.4"}},
  };
  for (const auto& [hosts, names] : cases) {
    auto pair = generateSelfSignedCert(hosts);
    ASSERT_TRUE(pair) << pair.error().Text();
    const CertPtr cert = ParseCertificate(pair->Certificate);
    ASSERT_TRUE(cert);
    EXPECT_EQ(AlternativeNames(cert.get()), names) << hosts.front();
  }
}

TEST(GenerateSelfSignedCert, RefusesANameThatIsNotAscii) {
  auto pair = generateSelfSignedCert({"bücher.example"});
  ASSERT_FALSE(pair);
  EXPECT_EQ(pair.error().Text(), "x509: \"bücher.example\" cannot be encoded as an IA5String");
}

TEST(GenerateSelfSignedCert, DrawsANewKeyAndSerialEachTime) {
  auto a = generateSelfSignedCert({"localhost"});
  auto b = generateSelfSignedCert({"localhost"});
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->PrivateKey, b->PrivateKey);
  const CertPtr ca = ParseCertificate(a->Certificate), cb = ParseCertificate(b->Certificate);
  EXPECT_NE(ASN1_INTEGER_cmp(X509_get0_serialNumber(ca.get()), X509_get0_serialNumber(cb.get())), 0);
}

TEST(CheckKeyPair, AcceptsMatchingPairsAndNamesTheProblemOtherwise) {
  auto a = generateSelfSignedCert({"localhost"});
  const auto other = platform::MakeSelfSignedIdentity("localhost");
  ASSERT_TRUE(a);
  EXPECT_TRUE(CheckKeyPair(*a));
  EXPECT_TRUE(CheckKeyPair({other.CertificatePem, other.PrivateKeyPem})) << "PKCS #8 keys work as well";

  const std::vector<std::pair<PemKeyPair, std::string>> cases = {
      {{a->Certificate, other.PrivateKeyPem}, "tls: private key does not match public key"},
      {{"", a->PrivateKey}, "tls: no certificate in the PEM input"},
      {{a->PrivateKey, a->PrivateKey}, "tls: no certificate in the PEM input"},
      {{a->Certificate, ""}, "tls: no private key in the PEM input"},
      {{a->Certificate, a->Certificate}, "tls: no private key in the PEM input"},
  };
  for (const auto& [pair, prefix] : cases) {
    const auto st = CheckKeyPair(pair);
    ASSERT_FALSE(st) << prefix;
    EXPECT_TRUE(st.error().Text().starts_with(prefix + ": ")) << st.error().Text();
  }
}

TEST(CheckKeyPair, RefusesAnEncryptedKeyWithoutAskingForThePassphrase) {
  auto a = generateSelfSignedCert({"localhost"});
  ASSERT_TRUE(a);
  const KeyPtr key = ParseKey(a->PrivateKey);
  BIO* bio = BIO_new(BIO_s_mem());
  ASSERT_EQ(PEM_write_bio_PKCS8PrivateKey(bio, key.get(), EVP_aes_128_cbc(), nullptr, 0, nullptr,
                                          const_cast<char*>("secret")),
            1);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  const std::string encrypted(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  const auto st = CheckKeyPair({a->Certificate, encrypted});
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().Text().starts_with("tls: no private key in the PEM input: ")) << st.error().Text();
}

class KeyPairFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("dz-keypair-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }
  std::filesystem::path dir_;
};

TEST_F(KeyPairFiles, ReadsAMatchingPair) {
  auto a = generateSelfSignedCert({"localhost"});
  ASSERT_TRUE(a);
  auto read = ReadKeyPairFiles(Write("cert.pem", a->Certificate), Write("key.pem", a->PrivateKey));
  ASSERT_TRUE(read) << read.error().Text();
  EXPECT_EQ(read->Certificate, a->Certificate);
  EXPECT_EQ(read->PrivateKey, a->PrivateKey);
}

TEST_F(KeyPairFiles, ReportsMissingHugeAndMismatchedFiles) {
  auto a = generateSelfSignedCert({"localhost"});
  const auto other = platform::MakeSelfSignedIdentity("localhost");
  ASSERT_TRUE(a);
  const auto cert = Write("cert.pem", a->Certificate);
  const auto foreignKey = Write("other.pem", other.PrivateKeyPem);
  const auto huge = Write("huge.pem", std::string((1u << 20) + 1, 'A'));

  auto missing = ReadKeyPairFiles(dir_ / "nope.pem", foreignKey);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Text(), "open " + (dir_ / "nope.pem").string() + ": No such file or directory");
  auto big = ReadKeyPairFiles(cert, huge);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().Text(), "read " + huge.string() + ": larger than 1 MiB");
  auto folder = ReadKeyPairFiles(dir_, foreignKey);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().Text(), "read " + dir_.string() + ": Is a directory");
  auto mismatch = ReadKeyPairFiles(cert, foreignKey);
  ASSERT_FALSE(mismatch);
  EXPECT_TRUE(mismatch.error().Text().starts_with("tls: private key does not match public key"))
      << mismatch.error().Text();
}

}  // namespace
}  // namespace dz::webdav
