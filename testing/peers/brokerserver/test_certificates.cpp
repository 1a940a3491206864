/*
 * Makes a throwaway certificate authority in memory, issues user certificates from it into a store
 * folder, and checks signed messages made with them. The constructor must first create the folder,
 * the CA key and the self-signed CA certificate, because AddUser signs with that key and copies
 * its issuer name from that certificate. Both stay in keys_ for the life of the object, and
 * VerifySignedData uses the same CA as its trust anchor. VerifyBareSignature is static and depends
 * on nothing but the certificate it is given. One counter, serial_, numbers the CA and the users
 * alike, so the CA gets 1 and the first user 2.
 */
#include "testing/peers/brokerserver/test_certificates.h"

#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <fstream>

namespace tavu_testing {

namespace {

constexpr char kPolicy[] = "1.2.410.200004.5.1.1.10";

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;

KeyPtr NewKey() { return KeyPtr(EVP_RSA_gen(2048), EVP_PKEY_free); }

// The length -1 makes OpenSSL measure the value up to its NUL. Location -1 with set 0 appends a
// new component, so the order of the calls is the order of the DN.
void AddEntry(X509_NAME* name, const char* field, const std::string& value) {
  X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0);
}

// A null issuerCertificate means self-signed: the extension context then takes the new certificate
// as its own issuer. The caller must pass a signer that matches the issuer name, since nothing
// here compares them.
X509Ptr NewCertificate(long serial, X509_NAME* subject, X509_NAME* issuer, EVP_PKEY* publicKey,
                       EVP_PKEY* signer, X509* issuerCertificate, bool ca, bool policy,
                       bool expired) {
  X509Ptr certificate(X509_new(), X509_free);
  // The field counts from zero, so 2 means X.509 v3, the version that allows the extensions added
  // below.
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
  X509_set_subject_name(certificate.get(), subject);
  X509_set_issuer_name(certificate.get(), issuer);
  const long day = 24L * 3600;
  // A normal certificate runs from one day ago to 365 days ahead, so a slightly slow clock still
  // accepts it. An expired one runs from 30 days ago to one day ago, leaving both ends in the
  // past.
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), expired ? -30 * day : -day);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), expired ? -day : 365 * day);
  X509_set_pubkey(certificate.get(), publicKey);
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuerCertificate != nullptr ? issuerCertificate : certificate.get(),
                 certificate.get(), nullptr, nullptr, 0);
  const auto add = [&](int nid, const char* value) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr) return;
    // X509_add_ext stores a copy, so the local extension still has to be freed.
    X509_add_ext(certificate.get(), extension, -1);
    X509_EXTENSION_free(extension);
  };
  // Chain verification accepts an issuer only if it is marked as a CA and may sign certificates,
  // hence the different values for the CA and the users.
  add(NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
  add(NID_key_usage, ca ? "keyCertSign,cRLSign" : "digitalSignature,nonRepudiation");
  if (policy) {
    CERTIFICATEPOLICIES* policies = sk_POLICYINFO_new_null();
    POLICYINFO* info = POLICYINFO_new();
    // POLICYINFO_new already fills policyid, so that object is released before the pointer is
    // replaced.
    ASN1_OBJECT_free(info->policyid);
    info->policyid = OBJ_txt2obj(kPolicy, 1);
    // The stack owns info from here on, and CERTIFICATEPOLICIES_free releases both. The
    // certificate keeps only the encoded form.
    sk_POLICYINFO_push(policies, info);
    X509_add1_ext_i2d(certificate.get(), NID_certificate_policies, policies, 0, X509V3_ADD_DEFAULT);
    CERTIFICATEPOLICIES_free(policies);
  }
  // Signing comes last because the signature covers every field and extension set above.
  X509_sign(certificate.get(), signer, EVP_sha256());
  return certificate;
}

TestCertificates::Bytes Der(X509* certificate) {
  unsigned char* der = nullptr;
  // With a null pointer i2d_X509 allocates the buffer itself, and the caller frees it. A negative
  // result, meaning failure, becomes an empty vector.
  const int n = i2d_X509(certificate, &der);
  TestCertificates::Bytes bytes(der, der + std::max(n, 0));
  OPENSSL_free(der);
  return bytes;
}

void WriteFile(const std::filesystem::path& path, const unsigned char* data, size_t n) {
  // The temporary stream closes at the end of this statement, so the data is written out before
  // the mode is changed.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
  ::chmod(path.c_str(), 0600);
}

std::string SubjectText(X509* certificate) {
  BioPtr bio(BIO_new(BIO_s_mem()), BIO_free);
  // RFC 2253 style prints the last component first. Clearing the MSB flag keeps Korean text as
  // UTF-8 instead of backslash escapes, so the default user reads
  // "CN=홍길동()0012345,OU=QZS,O=CrossCert,C=KR".
  X509_NAME_print_ex(bio.get(), X509_get_subject_name(certificate), 0,
                     XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(std::max(n, 0L)));
}

}  // namespace

// Defined here so that the header needs no OpenSSL types. The null initializers are needed because
// a function pointer deleter must be given explicitly.
struct TestCertificates::Keys {
  KeyPtr caKey{nullptr, EVP_PKEY_free};
  X509Ptr ca{nullptr, X509_free};
};

TestCertificates::TestCertificates(std::filesystem::path store)
    : store_(std::move(store)), keys_(std::make_unique<Keys>()) {
  std::filesystem::create_directories(store_);
  ::chmod(store_.c_str(), 0700);
  keys_->caKey = NewKey();
  std::unique_ptr<X509_NAME, decltype(&X509_NAME_free)> name(X509_NAME_new(), X509_NAME_free);
  AddEntry(name.get(), "C", "KR");
  AddEntry(name.get(), "O", "Test Root");
  AddEntry(name.get(), "CN", "테스트 인증기관");
  keys_->ca = NewCertificate(serial_++, name.get(), name.get(), keys_->caKey.get(),
                             keys_->caKey.get(), nullptr, true, false, false);
  ca_certificate_ = Der(keys_->ca.get());
}

// Defaulted here, where Keys is complete, as unique_ptr needs the full type to delete it.
TestCertificates::~TestCertificates() = default;

TestCertificates::User TestCertificates::AddUser(const std::string& folder,
                                                 const std::string& password,
                                                 const Options& options) {
  KeyPtr key = NewKey();
  std::unique_ptr<X509_NAME, decltype(&X509_NAME_free)> name(X509_NAME_new(), X509_NAME_free);
  AddEntry(name.get(), "C", "KR");
  AddEntry(name.get(), "O", options.organization);
  AddEntry(name.get(), "OU", "QZS");
  AddEntry(name.get(), "CN", options.commonName);
  X509Ptr certificate = NewCertificate(
      serial_++, name.get(), X509_get_subject_name(keys_->ca.get()), key.get(), keys_->caKey.get(),
      keys_->ca.get(), false, options.withPolicy, options.expired);
  const std::filesystem::path dir = store_ / folder;
  std::filesystem::create_directories(dir);
  ::chmod(dir.c_str(), 0700);
  User user;
  user.folder = folder;
  user.subject = SubjectText(certificate.get());
  user.password = password;
  user.certificate = Der(certificate.get());
  WriteFile(dir / "cert.der", user.certificate.data(), user.certificate.size());
  // The certificate already holds the public half of key. With wrongKey the file gets an unrelated
  // key, so signatures made with it fail against this certificate.
  KeyPtr stored = options.wrongKey ? NewKey() : std::move(key);
  BioPtr bio(BIO_new(BIO_s_mem()), BIO_free);
  std::string secret = password;
  // With no passphrase and no callback, OpenSSL reads the last argument as a NUL-terminated
  // password. That parameter is not const, hence the copy in secret. A null cipher writes the key
  // unencrypted.
  i2d_PKCS8PrivateKey_bio(bio.get(), stored.get(), options.plainKey ? nullptr : EVP_aes_256_cbc(),
                          nullptr, 0, nullptr, options.plainKey ? nullptr : secret.data());
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  WriteFile(dir / "key.p8", reinterpret_cast<const unsigned char*>(data),
            static_cast<size_t>(std::max(n, 0L)));
  return user;
}

TestCertificates::StandardUsers TestCertificates::AddStandardUsers() {
  StandardUsers users;
  users.user = AddUser("a-user", "right-pass");
  Options other;
  other.commonName = "김철수()0099999";
  other.organization = "OtherIssuer";
  users.other = AddUser("b-other", "other-pass", other);
  Options expired;
  expired.commonName = "만료()0000003";
  expired.expired = true;
  users.expired = AddUser("e-expired", "e", expired);
  return users;
}

bool TestCertificates::VerifySignedData(const Bytes& body, Bytes& content) const {
  const unsigned char* p = body.data();
  std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(
      d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(body.size())), CMS_ContentInfo_free);
  // The parser moves p past what it read, so this also refuses trailing bytes after the CMS
  // structure.
  if (!cms || p != body.data() + body.size()) return false;
  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> trust(X509_STORE_new(), X509_STORE_free);
  X509_STORE_add_cert(trust.get(), keys_->ca.get());
  BioPtr out(BIO_new(BIO_s_mem()), BIO_free);
  // No certificates are passed in, so the signer's must be inside the message. The chain check
  // uses the current time, so an expired signer fails too. CMS_BINARY leaves line ends in the
  // content as they are.
  if (CMS_verify(cms.get(), nullptr, trust.get(), nullptr, out.get(), CMS_BINARY) != 1)
    return false;
  char* data = nullptr;
  const long n = BIO_get_mem_data(out.get(), &data);
  content.assign(data, data + std::max(n, 0L));
  return true;
}

bool TestCertificates::VerifyBareSignature(const Bytes& body, const Bytes& certificate,
                                           Bytes& content) {
  if (body.size() < 4) return false;
  // The bytes 00 01 00 00 give 256, the signature size of a 2048-bit RSA key, and the content then
  // starts at offset 260.
  const size_t length = static_cast<size_t>(body[0]) | static_cast<size_t>(body[1]) << 8 |
                        static_cast<size_t>(body[2]) << 16 | static_cast<size_t>(body[3]) << 24;
  // Subtracting on this side cannot wrap, because the size is at least 4 here.
  if (length > body.size() - 4) return false;
  const unsigned char* p = certificate.data();
  X509Ptr parsed(d2i_X509(nullptr, &p, static_cast<long>(certificate.size())), X509_free);
  if (!parsed) return false;
  // This pointer is borrowed from parsed and must not be freed.
  EVP_PKEY* publicKey = X509_get0_pubkey(parsed.get());
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  const uint8_t* signature = body.data() + 4;
  const uint8_t* data = signature + length;
  const size_t dataLength = body.size() - 4 - length;
  if (EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha256(), nullptr, publicKey) != 1 ||
      EVP_DigestVerify(md.get(), signature, length, data, dataLength) != 1)
    return false;
  content.assign(data, data + dataLength);
  return true;
}

}  // namespace tavu_testing
