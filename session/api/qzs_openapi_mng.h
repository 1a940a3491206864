#pragma once
// CQZSOpenApiMng: the session library's entry object for the host. It logs the user in (login
// connection, login reply, certificate confirmation, update run, session connection and user
// registration), sends the host's TR requests, registers real-time feeds and answers lookups;
// everything it reports goes back through the host's IQZSOpenApiNotify. A hidden message window
// "__QZS_API_MNG__" receives the steps of the login. Every member runs on the thread that created
// the manager; the waits of the registration pump that thread's loop. It owns its connections,
// the real-time manager, the TR security tables and the update agent (one shared state,
// api_context.h); the host's callback object is not owned. The work is done by its parts: the
// login sequence, the session registry, the request router, the market queries and the code
// lookup, each in its own file of this folder.
//
// Binary form: an exported C++ class; the QZS_ members keep their names, arguments and results,
// texts as std::u16string by value. IQZSOpenApiNotify is an abstract class with its four
// callbacks in order. No exception crosses either.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/message_windows.h"
#include "session/api/api_context.h"
#include "session/api/code_lookup.h"
#include "session/api/login_reply.h"
#include "session/api/login_sequence.h"
#include "session/api/market_queries.h"
#include "session/api/qzs_openapi_notify.h"
#include "session/api/request_router.h"
#include "session/api/session_registry.h"
#include "session/net/parser.h"
#include "session/update/ver_down_agent.h"

class CZvkNetMngCtrlEx;
class CZvkNetBufferEx;
class CZvkAUTONetBuffer;
class CZvkAUTOMng;
class CZvkCertyEncyptTable;
class CZvkCodeTable;

enum ENUM_USER_DATA_TYPE : int32_t { USER_DATA_ID = 0, USER_DATA_JUMIN = 1 };

class CQZSOpenApiMng : public IZvkNetParserEx {
 public:
  // The window, message, window ids and results that the parts share (api_context.h).
  static constexpr auto& kWindowClass = zvkapi::CApiContext::kWindowClass;
  static constexpr auto& kWindowTitle = zvkapi::CApiContext::kWindowTitle;
  static constexpr platform::UINT WM_SEND_LOGIN_DATA = zvkapi::CApiContext::WM_SEND_LOGIN_DATA;
  static constexpr int kLoginWindowID = zvkapi::CApiContext::kLoginWindowID;
  static constexpr int kSessionWindowID = zvkapi::CApiContext::kSessionWindowID;
  static constexpr int kFixedQueryWaitMs = zvkapi::CApiContext::kFixedQueryWaitMs;
  static constexpr int kLoginStopped = zvkapi::CApiContext::kLoginStopped;

  CQZSOpenApiMng();
  virtual ~CQZSOpenApiMng();
  CQZSOpenApiMng(const CQZSOpenApiMng&) = delete;
  CQZSOpenApiMng& operator=(const CQZSOpenApiMng&) = delete;

  // Settings and life cycle.
  void SetNotify(IQZSOpenApiNotify* notify) { m_Context.m_pNotify = notify; }
  void QZS_InitCtrl();
  int QZS_SetPath(std::u16string folder);
  int QZS_EnableLogging(int enable);
  int QZS_EnableOrderCert(int enable);
  int QZS_SetComCode(int code);
  int QZS_Shutdown();
  std::u16string GetAppPath();
  int GoMessageLoop();
  void ClearLoginNetmng();

  // Login.
  int QZS_Login(std::u16string userId, std::u16string password, std::u16string certPassword,
                int serverMode, int downloadMode);
  int RequestService(char kind);
  int Request_UserInfo();
  int Request_UserInfo_ByCert();
  int ReceiveUserInfo(CZvkNetBufferEx* buffer);
  int LoginSignData(const std::string& userIdAnsi);
  int ReceiveConfirmInfo(CZvkNetBufferEx* buffer);
  int CheckErrorCode(char error);
  std::u16string ReadBufferToString(CZvkNetBufferEx* buffer, int n);

  // Session start and registration.
  int OnFinishDownload();
  int OnSendLoginData();
  int SendLoginData();
  int OnNeedToRestart();

  // Requests and real-time feeds.
  int QZS_Request(int windowId, int trCode, CZvkNetBufferEx* request);
  void AttachWindowID(int windowId);
  int QZS_RealRegist(int autoId, std::u16string codes);
  int QZS_RealUnRegist(int autoId, std::u16string codes);

  // Queries and lookups.
  int QZS_GetUserInfo(std::u16string a, std::u16string b, std::u16string c);
  std::u16string QZS_GetUserData(ENUM_USER_DATA_TYPE type);
  int QZS_IsCustomer();
  int QZS_AddUserAccForEmp(void* account);
  int QZS_GetForeignStockReal(int market);
  int QZS_GetForeignStockRealByCode(std::u16string code);
  int QZS_GetForeignFutureRealByCode(std::u16string code);
  int QZS_GetForeignFutureRealByCodeList(std::u16string codes);
  int IsForeignFuturePricing(std::u16string exchange);
  CZvkCodeTable* GetCodeTableByCodeGroup(int group);
  void* QZS_GetCodeInfo(std::u16string code, int group);
  void* QZS_GetCodeInfoByName(std::u16string name, int group);
  int QZS_GetCodeCount(int group);
  void* QZS_GetCodeInfoByIndex(int group, int index);
  void Query_Special_DSO();
  void Query_760024();
  void Query_865021();
  void Query_204036();
  void Parse_Special_DSO(CZvkNetBufferEx* buffer);
  void Parse_760024(CZvkNetBufferEx* buffer);
  void Parse_865021(CZvkNetBufferEx* buffer);
  void Parse_204036(CZvkNetBufferEx* buffer);
  std::u16string ConversionDnsToIPAddress(std::u16string host);
  std::u16string GenerateServiceModeKey();
  std::u16string MakeXOR(std::u16string text);

  // IZvkNetParserEx
  intptr_t ParseData(char*, int, void*) override { return 0; }
  void ReceiveNotify(CZvkNetBufferEx* buffer) override;
  void ReceiveAUTONotify(CZvkAUTONetBuffer* object) override;
  void OnApiConnect(int result) override;
  void ReceiveSpecialInfo(int code) override;
  void ReceiveSpecialInfo2(int code, int loginNumber, int maximum) override;

  // State for the host's questions and for tests.
  platform::HWND GetSafeHwnd() const { return m_Context.m_hWnd; }
  CZvkNetMngCtrlEx* LoginNetMng() const { return m_Context.m_pLoginNetMng.get(); }
  CZvkNetMngCtrlEx* SessionNetMng() const { return m_Context.m_pSessionNetMng.get(); }
  CZvkAUTOMng* AutoMng() const { return m_Context.m_pAutoMng.get(); }
  CVerDownAgent& VerDownAgent() { return m_Context.m_VerDownAgent; }
  const _TUserInfo& LoginUserInfo() const { return *m_Context.m_pLoginUserInfo; }
  const TCertLoginInfo& CertLoginInfo() const { return m_Context.m_CertLoginInfo; }
  const std::u16string& ServiceModeKey() const { return m_Context.m_strServiceModeKey; }
  const std::u16string& BasePath() const { return m_Context.m_strBasePath; }
  const std::u16string& ServerIP() const { return m_Context.m_strServerIP; }
  int ApiMode() const { return m_Context.m_nApiMode; }
  int IsMotu() const { return m_Context.m_bMotu; }
  int IsGlobalHTS() const { return m_Context.m_bGlobalHTS; }
  int IsCertLogin() const { return m_Context.m_bCertLogin; }
  int WindowID() const { return m_Context.m_nWindowID; }
  int RegistCount() const { return m_Registry.RegistCount(); }
  int OrderCert() const { return m_Context.m_bOrderCert; }
  int SessionReady() const { return m_Context.m_bSessionReady; }
  const std::array<int32_t, 8>& MarketFlag() const { return m_MarketQueries.MarketFlag(); }
  const std::array<int32_t, 3>& MarketAgree() const { return m_MarketQueries.MarketAgree(); }
  const std::array<int32_t, 8>& FuturePricing() const { return m_MarketQueries.FuturePricing(); }
  const std::array<int32_t, 4>& QueryDone() const { return m_MarketQueries.QueryDone(); }
  const std::vector<std::u16string>& RealCodes() const { return m_Router.RealCodes(); }
  bool HasPasswords() const {
    return !m_Context.m_strPassword.empty() || !m_Context.m_strCertPassword.empty();
  }

 private:
  void WindowProc(platform::WindowMessage& message);

  // The shared state first: the parts below hold references to it and to each other.
  zvkapi::CApiContext m_Context;
  zvkapi::CMarketQueries m_MarketQueries{m_Context};
  zvkapi::CLoginSequence m_Login{m_Context};
  zvkapi::CSessionRegistry m_Registry{m_Context, m_MarketQueries};
  zvkapi::CRequestRouter m_Router{m_Context, m_MarketQueries, m_Registry};
};
