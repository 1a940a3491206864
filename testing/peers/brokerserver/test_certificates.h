#pragma once
// Test certificates for the certificate client and the session library: a small CA and user
// certificates with Korean DNs, written into a certificate store folder (one subfolder each: the
// DER certificate and the PKCS#8 key encrypted with its password; folders 0700, files 0600), and
// the checks the broker server makes of signed bodies. Made with the OpenSSL API; nothing real.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tavu_testing {

class TestCertificates {
 public:
  using Bytes = std::vector<uint8_t>;

  struct User {
    std::string folder;   // subfolder name
    std::string subject;  // the DN as the store shows it (UTF-8)
    std::string password;
    Bytes certificate;  // DER
  };
  struct Options {
    std::string commonName = "홍길동()0012345";
    std::string organization = "CrossCert";
    bool withPolicy = true;  // carries the broker's certificate policy
    bool expired = false;
    bool wrongKey = false;  // the key file holds another key
    bool plainKey = false;  // the key file is not encrypted
  };

  explicit TestCertificates(std::filesystem::path store);
  ~TestCertificates();
  TestCertificates(const TestCertificates&) = delete;
  TestCertificates& operator=(const TestCertificates&) = delete;

  const std::filesystem::path& Store() const { return store_; }
  const Bytes& CaCertificate() const { return ca_certificate_; }
  User AddUser(const std::string& folder, const std::string& password, const Options& options);
  User AddUser(const std::string& folder, const std::string& password) {
    return AddUser(folder, password, Options());
  }

  // The users most tests need: "a-user" (the signed-in user, issued as CrossCert, password
  // "right-pass"), "b-other" (another user of another issuer, "other-pass") and "e-expired" ("e").
  struct StandardUsers {
    User user;
    User other;
    User expired;
  };
  StandardUsers AddStandardUsers();

  // A mode-2 body: a CMS SignedData with the content attached, signed by a certificate of the
  // CA. True with the content when the signature verifies.
  bool VerifySignedData(const Bytes& body, Bytes& content) const;
  // A mode-1 body: signature length (int32 little-endian), the PKCS#1 v1.5 SHA-256 signature,
  // the content. True with the content when it verifies with the certificate's public key.
  static bool VerifyBareSignature(const Bytes& body, const Bytes& certificate, Bytes& content);

 private:
  struct Keys;
  std::filesystem::path store_;
  std::unique_ptr<Keys> keys_;
  Bytes ca_certificate_;
  long serial_ = 1;
};

}  // namespace tavu_testing
