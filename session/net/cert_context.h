#pragma once
// CZvkCertContext: the certificate context of one network controller. It lets the user choose a
// certificate at login, restores the same context later without a dialog (from the certificate
// password or the stored session value), signs the request bodies that certify.tbl marks, signs
// the user id of the login packet and reads the MAC address, all through the certificate client.
// Runs on the controller's (the API manager's) thread; a choice blocks it until the user answers.
// Passwords, session values, DNs and signed bodies never reach the net log.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "session/net/cert_host.h"

struct SK_CERT_CONTEXT;
struct SK_RESULT_AREA;
class CZvkNetBufferEx;

// What the certificate context needs of the signed-in user (the login reply).
struct ZvkCertUser {
  std::u16string dn;        // subject DN of the user's certificate
  int certificateCode = 0;  // 0: requests are never signed
  std::u16string userId;
  std::string runLevel;
};

class CZvkCertContext final : public IZvkPacketSigner {
 public:
  // Results of InitCertificate and RestoreCertificate besides 1 and 0.
  static constexpr int kSelectError = -2;
  static constexpr int kSelectWrongPassword = -9;
  static constexpr int kSetupFailed = -20;
  static constexpr int kRestoreWrongPassword = -110;
  static constexpr int kRestoreNoCertificate = -111;
  static constexpr int kRestoreCancelled = -112;
  static constexpr int kRestoreUnusable = -113;
  static constexpr int kNotTheUsersCertificate = -119;
  static constexpr size_t kSessionValueSize = 33;
  static constexpr size_t kMaxLoginIdLength = 19;

  explicit CZvkCertContext(IZvkCertHost& controller);
  ~CZvkCertContext();  // wipes the session value
  CZvkCertContext(const CZvkCertContext&) = delete;
  CZvkCertContext& operator=(const CZvkCertContext&) = delete;

  // Login-time set-up and the certificate choice; `dn` gets the chosen certificate's subject.
  int InitCertificate(std::u16string_view serviceKey, std::u16string& dn);
  // Restores the user's certificate without a dialog: from the stored session value for a
  // certificate login, otherwise from the certificate password.
  int RestoreCertificate(std::u16string_view serviceKey, std::u16string_view password,
                         int certificateLogin);
  // Signing mode 1 (length, bare signature, body) or 2 (signed data holding the body).
  bool SignBody(int mode, const uint8_t* body, int length, std::vector<uint8_t>& out) override;
  std::string RunLevel() override { return m_user.runLevel; }
  // The login confirmation's signature of `data` (the R value is dropped); false with the
  // certificate client's message in `error` when signing fails.
  bool SignWithR(const std::string& data, std::vector<uint8_t>& signature, std::string& error);
  // The login packet's signature part: 'Y' and the signed user id, or 'N'.
  void AppendLoginSignature(CZvkNetBufferEx& packet);
  // The MAC address in upper case, empty when the certificate client cannot read it; always 1.
  int GetMacAddress(std::u16string& text);

  void SetUser(const ZvkCertUser& user) { m_user = user; }
  const ZvkCertUser& User() const { return m_user; }
  // The 32-character session value of the chosen certificate (copied to the session
  // controller's context by the API manager).
  std::string SessionValue() const;
  void SetSessionValue(std::string_view value);
  const std::u16string& IdentityText() const { return m_strIdentity; }

 private:
  CZvkCertyEncyptTable* TakeTables();
  void Configure();
  int SelectCertificate(std::u16string& dn);
  void ShowMessage(const std::string& utf8);
  void Log(int result, std::string_view operation);

  IZvkCertHost& m_controller;
  std::unique_ptr<SK_CERT_CONTEXT> m_pContext;
  std::unique_ptr<SK_RESULT_AREA> m_pResult;
  std::array<char, kSessionValueSize> m_sessionValue{};
  std::u16string m_strIdentity;
  ZvkCertUser m_user;
};
