/*
 * Builds a throwaway TLS identity in memory with OpenSSL. It generates a P-256 key, fills a
 * version-3 certificate, adds subject-alternative-name and CA extensions, and signs it with the
 * same key. It then writes the certificate and the key as PEM text through memory BIOs. Every
 * OpenSSL call is checked by Require, which aborts the process, so a caller never receives a
 * partial identity.
 */
#include "platform/self_signed.h"

#include <cstdlib>
#include <memory>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace dz::platform {
namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

// BIO_get_mem_data points into the BIO's own buffer, so the text is copied out before the BIO is
// freed.
std::string DrainBio(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(n));
}

// The certificate is both issuer and subject in the context, as it is self-issued. X509_add_ext
// stores a copy, so the extension made here is freed afterwards. `value` uses OpenSSL's
// configuration syntax.
void AddExtension(X509* cert, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  Require(ext != nullptr);
  Require(X509_add_ext(cert, ext, -1) == 1);
  X509_EXTENSION_free(ext);
}

}  // namespace

PemIdentity MakeSelfSignedIdentity(std::string_view host) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  Require(key != nullptr);
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
  Require(cert != nullptr);
  // The value 2 means X.509 version 3, which is needed to carry extensions.
  Require(X509_set_version(cert.get(), 2) == 1);
  Require(ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1) == 1);
  // Backdating by one hour tolerates clock skew, and 24 * 3600 seconds makes the end one day after
  // now.
  Require(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr);
  Require(X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600) != nullptr);
  X509_NAME* name = X509_get_subject_name(cert.get());
  const std::string cn(host);
  Require(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()), -1,
                                     -1, 0) == 1);
  // The issuer name equals the subject name, which makes the certificate self-signed.
  Require(X509_set_issuer_name(cert.get(), name) == 1);
  Require(X509_set_pubkey(cert.get(), key.get()) == 1);
  // A client connecting either by the host name or by the loopback address can verify against this
  // certificate.
  AddExtension(cert.get(), NID_subject_alt_name, "DNS:" + cn + ",IP:127.0.0.1");
  AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  Require(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0);

  PemIdentity out;
  std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new(BIO_s_mem()), BIO_free);
  Require(PEM_write_bio_X509(certBio.get(), cert.get()) == 1);
  out.CertificatePem = DrainBio(certBio.get());
  std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new(BIO_s_mem()), BIO_free);
  // With no cipher and no password, the key is written unencrypted.
  Require(PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1);
  out.PrivateKeyPem = DrainBio(keyBio.get());
  return out;
}

}  // namespace dz::platform
