#pragma once
// CLoginSequence: the login of the API manager up to the update run: the login connection, the
// user-information request (by password or by certificate), the login reply, the certificate
// signature and its confirmation, and the start of the file download. It works on the manager's
// shared state and runs on the manager's thread; it owns nothing of its own.

#include <string>

#include "session/api/api_context.h"

class CZvkNetBufferEx;

namespace zvkapi {

class CLoginSequence {
 public:
  explicit CLoginSequence(CApiContext& context) : c_(context) {}
  CLoginSequence(const CLoginSequence&) = delete;
  CLoginSequence& operator=(const CLoginSequence&) = delete;

  int QZS_Login(std::u16string userId, std::u16string password, std::u16string certPassword,
                int serverMode, int downloadMode);
  int RequestService(char kind);
  int Request_UserInfo();
  int Request_UserInfo_ByCert();
  // A login-phase reply of the login connection (its header already passed): true when it was
  // one and has been handled, false for a frame that the request routing takes.
  bool ReceiveLoginReply(CZvkNetBufferEx& buffer);
  int ReceiveUserInfo(CZvkNetBufferEx* buffer);
  int LoginSignData(const std::string& userIdAnsi);
  int ReceiveConfirmInfo(CZvkNetBufferEx* buffer);
  int CheckErrorCode(char error);
  int OnNeedToRestart();
  std::u16string GenerateServiceModeKey();

  static std::u16string ReadBufferToString(CZvkNetBufferEx* buffer, int n);
  static std::u16string ConversionDnsToIPAddress(std::u16string host);
  static std::u16string MakeXOR(std::u16string text);

 private:
  void ApplyServerMode(int serverMode);
  int StartDownload();
  // Ends a login that cannot go on: closes the login connection and tells the host.
  void StopLogin();
  void FeedCertificateUser(CZvkNetMngCtrlEx& controller);

  CApiContext& c_;
};

}  // namespace zvkapi
