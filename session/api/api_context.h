#pragma once
// CApiContext: what the API manager's parts share: the login and session connections, the
// real-time manager, the TR security tables, the logged-in user, the login's settings and
// secrets, and the hidden window. One per manager, owned by it and used on its thread only; the
// parts (login sequence, session registry, request router, market queries) hold references. The
// host's callback object and the parser (the manager) are not owned.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/message_windows.h"
#include "session/api/login_reply.h"
#include "session/update/ver_down_agent.h"

class CZvkNetMngCtrlEx;
class CZvkAUTOMng;
class CZvkCertyEncyptTable;
class IQZSOpenApiNotify;
class IZvkNetParserEx;

namespace zvkapi {

class CApiContext {
 public:
  // The manager's hidden window and its message that runs the registration.
  static constexpr char kWindowClass[] = "STATIC";
  static constexpr char kWindowTitle[] = "__QZS_API_MNG__";
  static constexpr platform::UINT WM_SEND_LOGIN_DATA = platform::WM_USER + 1010;  // 2034
  // The window ids of the login and the session connections.
  static constexpr int kLoginWindowID = 2;
  static constexpr int kSessionWindowID = 3;
  static constexpr int kFixedQueryWaitMs = 3000;
  // OnLoginResult of a login that stopped on an error box or a signing failure.
  static constexpr int kLoginStopped = -1;

  CApiContext();
  ~CApiContext();
  CApiContext(const CApiContext&) = delete;
  CApiContext& operator=(const CApiContext&) = delete;

  // The folder of the running program, the base folder until the host sets one.
  static std::u16string AppPath();

  // A notice to the host under the login window id; skipped before the host set its callback.
  void Notify(int code, const std::u16string& text);
  // The hidden window that receives the login's steps, made on first need.
  void CreateWindowIfNeeded();
  void LoadSecurityTables();
  void ReleaseSecurityTables();
  // Closes a connection now and frees it (and its real-time manager) after the current delivery.
  void Retire(std::unique_ptr<CZvkNetMngCtrlEx> controller, std::unique_ptr<CZvkAUTOMng> autoMng);
  void CloseSession();
  void ClearLoginNetmng();
  void WipePasswords();
  // The version code of the login and registration packets for the API mode.
  std::string VersionCode() const;

  // Set by the manager: its window procedure and itself as the connections' parser.
  std::function<void(platform::WindowMessage&)> m_WindowProc;
  IZvkNetParserEx* m_pParser = nullptr;
  IQZSOpenApiNotify* m_pNotify = nullptr;

  CVerDownAgent m_VerDownAgent;
  std::u16string m_strServiceModeKey;
  std::u16string m_strBasePath;
  std::unique_ptr<CZvkNetMngCtrlEx> m_pLoginNetMng;
  std::unique_ptr<CZvkNetMngCtrlEx> m_pSessionNetMng;
  std::unique_ptr<CZvkAUTOMng> m_pAutoMng;
  std::unique_ptr<CZvkCertyEncyptTable> m_pCertifyTable, m_pSecurityTable;

  // Settings of the host.
  int32_t m_bEnableLogging = 0;
  int32_t m_bOrderCert = 1;
  int32_t m_nComCode = 0;

  // The login in progress or done.
  std::u16string m_strCertDN;
  int32_t m_bCertLogin = 0;
  std::string m_CertSessionValue;
  int32_t m_bMotu = 0;
  int32_t m_bGlobalHTS = 0;
  int32_t m_nDownloadMode = 0;
  int32_t m_nApiMode = 0;
  std::u16string m_strUserID, m_strPassword, m_strCertPassword;
  std::u16string m_strServerIP;
  int32_t m_nServerPort = 8000;
  int32_t m_nWindowID = 0;
  std::unique_ptr<_TUserInfo> m_pLoginUserInfo;
  TCertLoginInfo m_CertLoginInfo{};
  int32_t m_bSessionReady = 0;
  // The session connection was started and the host has had no login result for it yet.
  bool m_bLoginResultOwed = false;
  bool m_bDestroying = false;
  platform::HWND m_hWnd = nullptr;
};

}  // namespace zvkapi
