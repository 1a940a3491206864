/*
 * Gives the host one object to call and hands nearly all work to the parts, which meet in the
 * shared m_Context. Control enters in three ways: host calls, messages to the hidden window, which
 * carry the login on from step to step, and the parser callbacks of the connections. A received
 * frame is offered to the login sequence first and goes to the request router only if the login
 * does not take it. Connections can be ended by QZS_Shutdown while the object lives on; the
 * destructor also wipes the passwords and removes the window.
 */
#include "session/api/qzs_openapi_mng.h"

#include <utility>

#include "platform/dialogs.h"
#include "platform/message_loop.h"
#include "platform/text.h"
#include "session/api/api_config.h"
#include "session/api/code_lookup.h"
#include "session/codes/wide_field.h"
#include "session/net/net_mng_ctrl.h"
#include "session/net/packet.h"
#include "session/net_buffer.h"
#include "session/user/user_info.h"

using zvkapi::CCodeLookup;

// The members are already built when this body runs, so GenerateServiceModeKey can use m_Login. A
// configured initial key takes the place of a generated one.
CQZSOpenApiMng::CQZSOpenApiMng() {
  // The window procedure captures this, and the parser pointer is this object too, so the manager
  // must stay at its address; that is why copying is deleted in the header.
  m_Context.m_WindowProc = [this](platform::WindowMessage& m) { WindowProc(m); };
  m_Context.m_pParser = this;
  if (ApiConfig().initialServiceKey.empty())
    GenerateServiceModeKey();
  else
    m_Context.m_strServiceModeKey = platform::Utf8ToUtf16(ApiConfig().initialServiceKey);
}

CQZSOpenApiMng::~CQZSOpenApiMng() {
  // Set before anything is closed, so that code run by the closing steps can tell that the manager
  // is going away.
  m_Context.m_bDestroying = true;
  m_Context.CloseSession();
  m_Context.ClearLoginNetmng();
  m_Context.ReleaseSecurityTables();
  m_Context.WipePasswords();
  // The window goes last, but still within the destructor body: its procedure reads m_Context,
  // which must exist for any message that arrives while the window is being removed.
  if (m_Context.m_hWnd != nullptr) platform::DeallocateHWnd(m_Context.m_hWnd);
}

// Results of the login steps go back to the sender through message.Result. Messages not listed
// leave Result as it was.
void CQZSOpenApiMng::WindowProc(platform::WindowMessage& message) {
  switch (message.Msg) {
    case platform::WM_DESTROY:
      // Shuts down only while the session connection still has a live window; once the session is
      // closed there is nothing left to end here.
      if (m_Context.m_pSessionNetMng &&
          platform::IsWindow(m_Context.m_pSessionNetMng->GetSafeHwnd()))
        QZS_Shutdown();
      return;
    // Only acknowledged with 1; the work after a connection is done in OnApiConnect.
    case zvknet::WM_ZVK_CONNECT_RESULT:
      message.Result = 1;
      return;
    case WM_SEND_LOGIN_DATA:
      message.Result = OnSendLoginData();
      return;
    case zvkupdate::kMsgDownloadFinished:
      message.Result = OnFinishDownload();
      return;
    case zvkupdate::kMsgNeedToRestart:
      message.Result = OnNeedToRestart();
      return;
    default:
      return;
  }
}

// ----- Settings and life cycle -----

void CQZSOpenApiMng::QZS_InitCtrl() {
  // Keeps an existing login connection, so a repeated call does not drop a login under way.
  if (!m_Context.m_pLoginNetMng) m_Context.m_pLoginNetMng = std::make_unique<CZvkNetMngCtrlEx>();
}

// Strips trailing spaces only; leading ones stay. "D:/data  " becomes "D:/data", and a folder of
// nothing but spaces falls back to the application's folder.
int CQZSOpenApiMng::QZS_SetPath(std::u16string folder) {
  while (!folder.empty() && folder.back() == u' ') folder.pop_back();
  m_Context.m_strBasePath = folder.empty() ? GetAppPath() : folder;
  return 0;
}

// The setting is stored in every case, but the return value is 0 while there is no session
// connection, so 0 does not mean that the call was refused.
int CQZSOpenApiMng::QZS_EnableLogging(int enable) {
  m_Context.m_bEnableLogging = enable;
  if (!m_Context.m_pSessionNetMng) return 0;
  m_Context.m_pSessionNetMng->EnableNetLog(enable != 0);
  return enable;
}

// Changes the shared setting only, not a connection that is already open. The reply to query
// 204036 can still set it to 1 later.
int CQZSOpenApiMng::QZS_EnableOrderCert(int enable) {
  m_Context.m_bOrderCert = enable;
  return 0;
}

int CQZSOpenApiMng::QZS_SetComCode(int code) {
  m_Context.m_nComCode = code;
  return 0;
}

// Ends the login, the session and the update agent's connection but keeps the window and the
// settings. It is also reached from WM_DESTROY and from QZS_RealRegist with -9999. The agent may
// have no controller, hence the check.
int CQZSOpenApiMng::QZS_Shutdown() {
  m_Context.ClearLoginNetmng();
  m_Context.CloseSession();
  m_Context.ReleaseSecurityTables();
  if (CZvkNetMngCtrlEx* agent = m_Context.m_VerDownAgent.Controller()) agent->Close();
  return 1;
}

std::u16string CQZSOpenApiMng::GetAppPath() { return zvkapi::CApiContext::AppPath(); }

// Makes one pass over the current thread's loop and returns, so a host calls it repeatedly. 0
// means that quitting was requested; a thread without a loop gives 1, as an ordinary pass does.
int CQZSOpenApiMng::GoMessageLoop() {
  platform::MessageLoop* loop = platform::MessageLoop::Current();
  if (loop == nullptr) return 1;
  if (loop->QuitRequested()) return 0;
  loop->ProcessDue();
  return 1;
}

void CQZSOpenApiMng::ClearLoginNetmng() { m_Context.ClearLoginNetmng(); }

// ----- Login -----

int CQZSOpenApiMng::QZS_Login(std::u16string userId, std::u16string password,
                              std::u16string certPassword, int serverMode, int downloadMode) {
  return m_Login.QZS_Login(std::move(userId), std::move(password), std::move(certPassword),
                           serverMode, downloadMode);
}

// The single login steps act on the same shared state as QZS_Login, since m_Login holds only a
// reference to m_Context. Calling one out of turn therefore affects a login under way.
int CQZSOpenApiMng::RequestService(char kind) { return m_Login.RequestService(kind); }
int CQZSOpenApiMng::Request_UserInfo() { return m_Login.Request_UserInfo(); }
int CQZSOpenApiMng::Request_UserInfo_ByCert() { return m_Login.Request_UserInfo_ByCert(); }
int CQZSOpenApiMng::ReceiveUserInfo(CZvkNetBufferEx* buffer) {
  return m_Login.ReceiveUserInfo(buffer);
}
int CQZSOpenApiMng::LoginSignData(const std::string& userIdAnsi) {
  return m_Login.LoginSignData(userIdAnsi);
}
int CQZSOpenApiMng::ReceiveConfirmInfo(CZvkNetBufferEx* buffer) {
  return m_Login.ReceiveConfirmInfo(buffer);
}
int CQZSOpenApiMng::CheckErrorCode(char error) { return m_Login.CheckErrorCode(error); }
std::u16string CQZSOpenApiMng::ReadBufferToString(CZvkNetBufferEx* buffer, int n) {
  return zvkapi::CLoginSequence::ReadBufferToString(buffer, n);
}

// ----- Session start and registration -----

int CQZSOpenApiMng::OnFinishDownload() { return m_Registry.OnFinishDownload(); }
int CQZSOpenApiMng::OnSendLoginData() { return m_Registry.OnSendLoginData(); }
int CQZSOpenApiMng::SendLoginData() { return m_Registry.SendLoginData(); }
// Goes to the login sequence, unlike the finished download, although both messages come from the
// update run.
int CQZSOpenApiMng::OnNeedToRestart() { return m_Login.OnNeedToRestart(); }

// ----- Requests, real-time feeds and notices -----

int CQZSOpenApiMng::QZS_Request(int windowId, int trCode, CZvkNetBufferEx* request) {
  return m_Router.QZS_Request(windowId, trCode, request);
}

void CQZSOpenApiMng::AttachWindowID(int windowId) { m_Router.AttachWindowID(windowId); }

int CQZSOpenApiMng::QZS_RealRegist(int autoId, std::u16string codes) {
  // The host's way of ending the session through the registration call.
  if (autoId == -9999) {
    // The codes are ignored here, and the host gets 0 rather than the 1 of QZS_Shutdown.
    QZS_Shutdown();
    return 0;
  }
  return m_Router.QZS_RealRegist(autoId, codes);
}

int CQZSOpenApiMng::QZS_RealUnRegist(int autoId, std::u16string codes) {
  return m_Router.QZS_RealUnRegist(autoId, codes);
}

void CQZSOpenApiMng::ReceiveNotify(CZvkNetBufferEx* buffer) {
  if (buffer == nullptr) return;
  // Puts the cursor on the first byte after the header, where both the login sequence and the
  // router expect to start reading. This must come before either call.
  buffer->m_nCursor = zvknet::kHeaderSize;
  // The login goes first because it recognises its own replies and returns false for the rest; a
  // frame it has handled must not be routed a second time.
  if (m_Login.ReceiveLoginReply(*buffer)) return;
  m_Router.RouteReply(*buffer);
}

void CQZSOpenApiMng::ReceiveAUTONotify(CZvkAUTONetBuffer* object) {
  m_Router.ReceiveAUTONotify(object);
}

// The result is not passed on, so the registry's step runs whatever its value.
void CQZSOpenApiMng::OnApiConnect(int) { m_Registry.OnApiConnect(); }

void CQZSOpenApiMng::ReceiveSpecialInfo(int code) { m_Router.ReceiveSpecialInfo(code); }

void CQZSOpenApiMng::ReceiveSpecialInfo2(int code, int loginNumber, int maximum) {
  m_Router.ReceiveSpecialInfo2(code, loginNumber, maximum);
}

// ----- Queries and lookups -----

int CQZSOpenApiMng::QZS_GetUserInfo(std::u16string, std::u16string, std::u16string) {
  // Looks only at whether a login connection object exists, which QZS_InitCtrl alone is enough to
  // create. The three arguments are not used, and 0 is returned with or without the message.
  if (!m_Context.m_pLoginNetMng) {
    platform::MessageBoxRequest request;
    request.text = "로그인을 먼저 해주세요.";
    platform::Dialogs().ShowMessage(request);
  }
  return 0;
}

// Reads the user record of the login and returns a copy of the field. Any other type gives an
// empty text.
std::u16string CQZSOpenApiMng::QZS_GetUserData(ENUM_USER_DATA_TYPE type) {
  const _TUserInfo& user = *m_Context.m_pLoginUserInfo;
  if (type == USER_DATA_ID) return std::u16string(zvk::FieldText(user.szUserID));
  if (type == USER_DATA_JUMIN) return std::u16string(zvk::FieldText(user.szJuminNum));
  return {};
}

int CQZSOpenApiMng::QZS_IsCustomer() { return CZvkUserInfo::GetInstance()->IsCustomer(); }

// The pointer must refer to a _TAccountInfo: the cast cannot check it, and only null is caught.
int CQZSOpenApiMng::QZS_AddUserAccForEmp(void* account) {
  if (account == nullptr) return 0;
  return CZvkUserInfo::GetInstance()->AddUserAccForEmp(static_cast<const _TAccountInfo*>(account));
}

// A query returns no result. Its answer lands in the arrays when the matching Parse member runs,
// so the pricing questions below give the earlier values until then.
void CQZSOpenApiMng::Query_Special_DSO() { m_MarketQueries.Query_Special_DSO(); }
void CQZSOpenApiMng::Query_760024() { m_MarketQueries.Query_760024(); }
void CQZSOpenApiMng::Query_865021() { m_MarketQueries.Query_865021(); }
void CQZSOpenApiMng::Query_204036() { m_MarketQueries.Query_204036(); }
void CQZSOpenApiMng::Parse_Special_DSO(CZvkNetBufferEx* buffer) {
  m_MarketQueries.Parse_Special_DSO(buffer);
}
void CQZSOpenApiMng::Parse_760024(CZvkNetBufferEx* buffer) { m_MarketQueries.Parse_760024(buffer); }
void CQZSOpenApiMng::Parse_865021(CZvkNetBufferEx* buffer) { m_MarketQueries.Parse_865021(buffer); }
void CQZSOpenApiMng::Parse_204036(CZvkNetBufferEx* buffer) { m_MarketQueries.Parse_204036(buffer); }

int CQZSOpenApiMng::QZS_GetForeignStockReal(int market) {
  return m_MarketQueries.QZS_GetForeignStockReal(market);
}
int CQZSOpenApiMng::QZS_GetForeignStockRealByCode(std::u16string code) {
  return m_MarketQueries.QZS_GetForeignStockRealByCode(std::move(code));
}
int CQZSOpenApiMng::QZS_GetForeignFutureRealByCode(std::u16string code) {
  return m_MarketQueries.QZS_GetForeignFutureRealByCode(std::move(code));
}
// Gives -1 as soon as one code of the list has no pricing, otherwise 1.
int CQZSOpenApiMng::QZS_GetForeignFutureRealByCodeList(std::u16string codes) {
  return m_MarketQueries.QZS_GetForeignFutureRealByCodeList(codes);
}
int CQZSOpenApiMng::IsForeignFuturePricing(std::u16string exchange) {
  return m_MarketQueries.IsForeignFuturePricing(exchange);
}

// The code lookups are static members of CCodeLookup and take nothing from m_Context. The void
// pointers carry no type, so the host must know which record a group holds.
CZvkCodeTable* CQZSOpenApiMng::GetCodeTableByCodeGroup(int group) {
  return CCodeLookup::GetCodeTableByCodeGroup(group);
}
void* CQZSOpenApiMng::QZS_GetCodeInfo(std::u16string code, int group) {
  return CCodeLookup::QZS_GetCodeInfo(code, group);
}
void* CQZSOpenApiMng::QZS_GetCodeInfoByName(std::u16string name, int group) {
  return CCodeLookup::QZS_GetCodeInfoByName(name, group);
}
int CQZSOpenApiMng::QZS_GetCodeCount(int group) { return CCodeLookup::QZS_GetCodeCount(group); }
void* CQZSOpenApiMng::QZS_GetCodeInfoByIndex(int group, int index) {
  return CCodeLookup::QZS_GetCodeInfoByIndex(group, index);
}

std::u16string CQZSOpenApiMng::ConversionDnsToIPAddress(std::u16string host) {
  return zvkapi::CLoginSequence::ConversionDnsToIPAddress(std::move(host));
}
// Unlike its two neighbours, which are static and work on their argument alone, this one runs on
// m_Login and so has the shared state at hand.
std::u16string CQZSOpenApiMng::GenerateServiceModeKey() { return m_Login.GenerateServiceModeKey(); }
std::u16string CQZSOpenApiMng::MakeXOR(std::u16string text) {
  return zvkapi::CLoginSequence::MakeXOR(std::move(text));
}
