/*
 * Keeps the two connections, the security tables and the secrets of a login, and fixes the order
 * in which they go away. A connection is detached from its pointer at once but freed through
 * Retire, because the call may come from code that this very connection is running. The security
 * tables are also published through library-wide pointers, so loading and releasing keep both in
 * step.
 */
#include "session/api/api_context.h"

#include <utility>

#include "platform/files.h"
#include "platform/message_loop.h"
#include "platform/text.h"
#include "session/api/api_config.h"
#include "session/api/api_helpers.h"
#include "session/api/qzs_openapi_notify.h"
#include "session/codes/wide_field.h"
#include "session/net/auto_mng.h"
#include "session/net/config.h"
#include "session/net/net_mng_ctrl.h"
#include "session/net/security_table.h"

namespace zvkapi {

CApiContext::CApiContext()
    : m_strBasePath(AppPath()),
      m_strServerIP(platform::Utf8ToUtf16(ApiConfig().internalTestServer)),
      m_nWindowID(kLoginWindowID),
      m_pLoginUserInfo(std::make_unique<_TUserInfo>()) {
  zvk::ZeroBytes(*m_pLoginUserInfo);
}

CApiContext::~CApiContext() = default;

std::u16string CApiContext::AppPath() {
  return platform::Utf8ToUtf16(platform::ExecutablePath().parent_path().string());
}

void CApiContext::Notify(int code, const std::u16string& text) {
  // Notices before the host set its callback object are skipped.
  if (m_pNotify != nullptr)
    m_pNotify->OnReceiveMessage(code, text.c_str(), kLoginWindowID);
}

void CApiContext::CreateWindowIfNeeded() {
  if (m_hWnd != nullptr) return;
  // m_WindowProc is looked up at each message, not copied here, so it must be set before the first
  // message arrives, and the context must outlive the window's messages.
  m_hWnd = platform::AllocateHWnd([this](platform::WindowMessage& m) { m_WindowProc(m); },
                                  kWindowClass, kWindowTitle);
}

void CApiContext::LoadSecurityTables() {
  NetConfig().baseFolder = platform::Utf16ToUtf8(m_strBasePath);
  auto warn = [this](const std::string& text) {
    if (m_pLoginNetMng) m_pLoginNetMng->WriteNetLog(std::string_view(text));
  };
  // A table already loaded is kept, so a repeated login does not read it again; a load that gave
  // null is tried again on the next call.
  if (!m_pCertifyTable)
    m_pCertifyTable = LoadTrSecurityTable(CZvkCertyEncyptTable::kCertifyFile, warn);
  if (!m_pSecurityTable)
    m_pSecurityTable = LoadTrSecurityTable(CZvkCertyEncyptTable::kSecurityFile, warn);
  CZvkCertyEncyptTable::SetGlobalForCert(m_pCertifyTable.get());
  CZvkCertyEncyptTable::SetGlobalForEncrypt(m_pSecurityTable.get());
}

void CApiContext::ReleaseSecurityTables() {
  // The library-wide references go with the tables.
  if (CZvkCertyEncyptTable::GetGlobalForCert() == m_pCertifyTable.get())
    CZvkCertyEncyptTable::SetGlobalForCert(nullptr);
  if (CZvkCertyEncyptTable::GetGlobalForEncrypt() == m_pSecurityTable.get())
    CZvkCertyEncyptTable::SetGlobalForEncrypt(nullptr);
  m_pCertifyTable.reset();
  m_pSecurityTable.reset();
}

void CApiContext::Retire(std::unique_ptr<CZvkNetMngCtrlEx> controller,
                         std::unique_ptr<CZvkAUTOMng> autoMng) {
  if (controller) {
    // The parser and the tables are detached along with the close: the controller may live on
    // until the posted step runs, and these plain pointers must not be used by then.
    controller->Close();
    controller->SetNotifyParser(nullptr);
    controller->SetSecurityTables(nullptr, nullptr);
  }
  // A connection is often ended from inside its own delivery (a reply, a record, a host callback):
  // it is freed once that delivery has returned, its real-time manager after it.
  using Retired = std::pair<std::unique_ptr<CZvkNetMngCtrlEx>, std::unique_ptr<CZvkAUTOMng>>;
  // The shared holder makes the closure below copyable, which captured unique pointers would not
  // allow.
  auto retired = std::make_shared<Retired>(std::move(controller), std::move(autoMng));
  platform::MessageLoop* loop = platform::MessageLoop::Current();
  // Without a loop, or during destruction, no later turn can be counted on, so both are freed
  // right here, in the same order.
  if (loop == nullptr || m_bDestroying) {
    retired->first.reset();
    retired->second.reset();
    return;
  }
  loop->Post([retired] {
    retired->first.reset();
    retired->second.reset();
  });
}

void CApiContext::CloseSession() {
  if (CZvkNetMngCtrlEx::m_pNetMngCtrl != nullptr &&
      CZvkNetMngCtrlEx::m_pNetMngCtrl == m_pSessionNetMng.get())
    CZvkNetMngCtrlEx::m_pNetMngCtrl = nullptr;
  // The channels (whose receive threads feed the real-time manager) close before it goes.
  Retire(std::move(m_pSessionNetMng), std::move(m_pAutoMng));
}

void CApiContext::ClearLoginNetmng() {
  // The move leaves m_pLoginNetMng null immediately, so the login steps that test it see the
  // connection as gone even before it is freed.
  if (m_pLoginNetMng) Retire(std::move(m_pLoginNetMng), nullptr);
}

void CApiContext::WipePasswords() {
  Wipe(m_strPassword);
  Wipe(m_strCertPassword);
  Wipe(m_CertSessionValue);
}

std::string CApiContext::VersionCode() const {
  // Modes 1 and 4 share a code, as do 0 and 3 (315); each code fills the 3-byte version field of
  // the login packets exactly.
  if (m_nApiMode == 1 || m_nApiMode == 4) return "316";
  if (m_nApiMode == 2) return "226";
  return "315";
}

}  // namespace zvkapi
