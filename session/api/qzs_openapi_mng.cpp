#include "session/api/qzs_openapi_mng.h"

#include <fmt/format.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <utility>

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_loop.h"
#include "platform/text.h"
#include "session/api/api_config.h"
#include "session/codes/code_table_mng.h"
#include "session/codes/wide_field.h"
#include "session/net/auto_mng.h"
#include "session/net/cert_context.h"
#include "session/net/config.h"
#include "session/net/net_mng_ctrl.h"
#include "session/net/packet.h"
#include "session/net/security_table.h"
#include "session/net_buffer.h"
#include "session/user/user_info.h"

namespace zvkapi {
namespace {

constexpr int kTrLoginPhase = 0x7FF20000;
constexpr char kErrorCaption[] = "[Message : 1 ]";
constexpr char kSignCaption[] = "쿠오렐증권 몰다인";
constexpr char16_t kSystemInfo[] = u"시스템정보";

// Appends `text` cut or NUL-padded to `width` bytes.
void PutField(std::string& out, std::string_view text, size_t width) {
  const size_t n = std::min(text.size(), width);
  out.append(text.data(), n);
  out.append(width - n, '\0');
}

// Reads the fixed-query reply texts from offset 20: 16-bit count, then the bytes.
class LengthPrefixedReader {
 public:
  explicit LengthPrefixedReader(const CZvkNetBufferEx* buffer)
      : data_(buffer != nullptr ? buffer->m_pData : nullptr),
        length_(data_ != nullptr ? static_cast<size_t>(std::max(buffer->m_nLength, 0)) : 0) {}
  std::u16string Next() {
    if (at_ + 2 > length_) return {};
    const size_t count = zvknet::ReadLe16(data_ + at_);
    at_ += 2;
    if (count == 0 || at_ + count > length_) return {};
    const auto* p = reinterpret_cast<const char*>(data_ + at_);
    at_ += count;
    return platform::Cp949ToUtf16(std::string_view(p, strnlen(p, count)));
  }

 private:
  const uint8_t* data_;
  size_t length_;
  size_t at_ = 20;
};

std::vector<std::u16string> SplitCodes(const std::u16string& codes) {
  std::vector<std::u16string> pieces;
  size_t start = 0;
  while (start <= codes.size()) {
    const size_t semicolon = codes.find(u';', start);
    const size_t end = semicolon == std::u16string::npos ? codes.size() : semicolon;
    if (end > start) pieces.push_back(codes.substr(start, end - start));
    if (semicolon == std::u16string::npos) break;
    start = semicolon + 1;
  }
  return pieces;
}

// A result given by a flag: 1 when it is 0, 0 when positive, the flag itself when negative.
int ByFlag(int32_t flag) { return flag == 0 ? 1 : flag > 0 ? 0 : flag; }

struct CodeGroupKind {
  int group;
  int kind;
};
constexpr CodeGroupKind kCodeGroups[] = {
    {0, 1006},   {1, 1054},   {2, 1055},  {3, 1000},  {4, 6},     {5, 7},     {6, 151},
    {7, 152},    {8, 138},    {9, 13},    {10, 139},  {11, 164},  {12, 173},  {13, 176},
    {14, 36},    {101, 1000}, {102, 1},   {103, 2},   {104, 5},   {105, 23},  {106, 130},
    {107, 122},  {108, 22},   {201, 3},   {202, 4},   {211, 33},  {301, 6},   {302, 7},
    {306, 36},   {307, 173},  {308, 176}, {401, 151}, {402, 152}, {403, 121}, {501, 1054},
    {502, 1066}, {503, 1053}};

struct ComCodeChannel {
  int code;
  char channel;
};
constexpr ComCodeChannel kChannels[] = {
    {0, 'P'},   {155, '1'}, {161, 'C'}, {165, 'D'}, {172, 'E'}, {176, 'F'}, {179, 'G'}, {181, 'H'},
    {183, 'J'}, {185, 'K'}, {187, 'L'}, {189, 'M'}, {201, 'N'}, {203, 'O'}, {206, 'Q'}, {209, 'R'},
    {211, 'S'}, {213, 'T'}, {215, 'U'}, {217, 'W'}, {218, 'X'}, {221, 'Y'}, {265, '2'}, {375, '3'},
    {430, '4'}, {580, '5'}, {650, '6'}, {701, '7'}, {808, '8'}, {910, '9'}};

struct LoginError {
  char character;
  const char* text;
};
constexpr LoginError kLoginErrors[] = {
    {'1', "사용자 암호 요청 error"},
    {'2', "사용자 정보 요청 error"},
    {'A', "SignKorea CA 접속 error"},
    {'B', "SignKorea CA 접속 error"},
    {'C', "SignKorea CA 접속 error"},
    {'D', "SignKorea CA 접속 error"},
    {'E', "SignKorea CA 접속 error"},
    {'Q', "인증서 검증 error(public key 추출 error)"},
    {'R', "서명검증 error(인증서 상태 조회시에 사용됨)"},
    {'a', "Tuxedo 서비스에서 tindle 접속 error "},
    {'b', "DC00 tindle 처리 error"},
    {'c', "DN, SN tindle 등록시 에러"},
    {'d', "인증서 사용거부 tindle 등록 error"},
    {'p', "콜센타 본인확인 내역 조회 error"},
    {'q', "지점관리계좌 존재 여부 error"},
    {'r', "이체/대체 비밀번호 tindle 등록 error"},
    {'s', "비밀번호 오류횟수 Reset Error"},
};
constexpr char kDefaultLoginError[] = "접속 오류입니다. 잠시후 다시 접속해 주십시오.";

struct CertStatus {
  char status;
  int code;
  const char16_t* text;
};
constexpr CertStatus kCertStatuses[] = {
    {'1', 121, u"폐기된 인증서 입니다."},
    {'2', 122, u"만료된 인증서 입니다."},
    {'3', 123, u"정지된 인증서 입니다."},
    {'4', 124, u"SN이 일치하지 않는 인증서입니다."},
    {'6', 126, u"타인증기관 발급 인증서 검증에서 타임아웃이 발생하였습니다. 다시 시도해 주십시오"},
};
constexpr int kCertOtherCode = 125;
constexpr char16_t kCertOtherText[] = u"기타오류 인증서입니다.";

void Wipe(std::u16string& text) {
  volatile char16_t* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

void Wipe(std::string& text) {
  volatile char* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

}  // namespace

char ChannelOfComCode(int code) {
  for (const auto& entry : kChannels)
    if (entry.code == code) return entry.channel;
  return 'P';
}

int TableKindOfCodeGroup(int group) {
  for (const auto& entry : kCodeGroups)
    if (entry.group == group) return entry.kind;
  return group;
}

}  // namespace zvkapi

CQZSOpenApiMng::CQZSOpenApiMng()
    : m_strBasePath(GetAppPath()),
      m_strServerIP(platform::Utf8ToUtf16(ApiConfig().internalTestServer)),
      m_pLoginUserInfo(std::make_unique<_TUserInfo>()) {
  zvk::ZeroBytes(*m_pLoginUserInfo);
  if (ApiConfig().initialServiceKey.empty())
    GenerateServiceModeKey();
  else
    m_strServiceModeKey = platform::Utf8ToUtf16(ApiConfig().initialServiceKey);
}

CQZSOpenApiMng::~CQZSOpenApiMng() {
  m_bDestroying = true;
  CloseSession();
  ClearLoginNetmng();
  ReleaseSecurityTables();
  WipePasswords();
  if (m_hWnd != nullptr) platform::DeallocateHWnd(m_hWnd);
}

void CQZSOpenApiMng::CreateWindowIfNeeded() {
  if (m_hWnd != nullptr) return;
  m_hWnd = platform::AllocateHWnd([this](platform::WindowMessage& m) { WindowProc(m); },
                                  kWindowClass, kWindowTitle);
}

void CQZSOpenApiMng::WindowProc(platform::WindowMessage& message) {
  switch (message.Msg) {
    case platform::WM_DESTROY:
      if (m_pSessionNetMng && platform::IsWindow(m_pSessionNetMng->GetSafeHwnd())) QZS_Shutdown();
      return;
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

void CQZSOpenApiMng::Notify(int code, const std::u16string& text) {
  // Notices before the host set its callback object are skipped.
  if (m_pNotify != nullptr) m_pNotify->OnReceiveMessage(code, text.c_str(), kLoginWindowID);
}

void CQZSOpenApiMng::QZS_InitCtrl() {
  if (!m_pLoginNetMng) m_pLoginNetMng = std::make_unique<CZvkNetMngCtrlEx>();
}

int CQZSOpenApiMng::QZS_SetPath(std::u16string folder) {
  while (!folder.empty() && folder.back() == u' ') folder.pop_back();
  m_strBasePath = folder.empty() ? GetAppPath() : folder;
  return 0;
}

int CQZSOpenApiMng::QZS_EnableLogging(int enable) {
  m_bEnableLogging = enable;
  if (!m_pSessionNetMng) return 0;
  m_pSessionNetMng->EnableNetLog(enable != 0);
  return enable;
}

int CQZSOpenApiMng::QZS_EnableOrderCert(int enable) {
  m_bOrderCert = enable;
  return 0;
}

int CQZSOpenApiMng::QZS_SetComCode(int code) {
  m_nComCode = code;
  return 0;
}

void CQZSOpenApiMng::Retire(std::unique_ptr<CZvkNetMngCtrlEx> controller,
                            std::unique_ptr<CZvkAUTOMng> autoMng) {
  if (controller) {
    controller->Close();
    controller->SetNotifyParser(nullptr);
    controller->SetSecurityTables(nullptr, nullptr);
  }
  // A connection is often ended from inside its own delivery (a reply, a record, a host callback):
  // it is freed once that delivery has returned, its real-time manager after it.
  using Retired = std::pair<std::unique_ptr<CZvkNetMngCtrlEx>, std::unique_ptr<CZvkAUTOMng>>;
  auto retired = std::make_shared<Retired>(std::move(controller), std::move(autoMng));
  platform::MessageLoop* loop = platform::MessageLoop::Current();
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

void CQZSOpenApiMng::CloseSession() {
  if (CZvkNetMngCtrlEx::m_pNetMngCtrl != nullptr &&
      CZvkNetMngCtrlEx::m_pNetMngCtrl == m_pSessionNetMng.get())
    CZvkNetMngCtrlEx::m_pNetMngCtrl = nullptr;
  // The channels (whose receive threads feed the real-time manager) close before it goes.
  Retire(std::move(m_pSessionNetMng), std::move(m_pAutoMng));
}

void CQZSOpenApiMng::ReleaseSecurityTables() {
  // The library-wide references go with the tables.
  if (CZvkCertyEncyptTable::GetGlobalForCert() == m_pCertifyTable.get())
    CZvkCertyEncyptTable::SetGlobalForCert(nullptr);
  if (CZvkCertyEncyptTable::GetGlobalForEncrypt() == m_pSecurityTable.get())
    CZvkCertyEncyptTable::SetGlobalForEncrypt(nullptr);
  m_pCertifyTable.reset();
  m_pSecurityTable.reset();
}

int CQZSOpenApiMng::QZS_Shutdown() {
  ClearLoginNetmng();
  CloseSession();
  ReleaseSecurityTables();
  if (CZvkNetMngCtrlEx* agent = m_VerDownAgent.Controller()) agent->Close();
  return 1;
}

std::u16string CQZSOpenApiMng::GetAppPath() {
  return platform::Utf8ToUtf16(platform::ExecutablePath().parent_path().string());
}

int CQZSOpenApiMng::GoMessageLoop() {
  platform::MessageLoop* loop = platform::MessageLoop::Current();
  if (loop == nullptr) return 1;
  if (loop->QuitRequested()) return 0;
  loop->ProcessDue();
  return 1;
}

void CQZSOpenApiMng::ClearLoginNetmng() {
  if (m_pLoginNetMng) Retire(std::move(m_pLoginNetMng), nullptr);
}

void CQZSOpenApiMng::WipePasswords() {
  zvkapi::Wipe(m_strPassword);
  zvkapi::Wipe(m_strCertPassword);
  zvkapi::Wipe(m_CertSessionValue);
}

// ----- Login -----

void CQZSOpenApiMng::ApplyServerMode(int serverMode) {
  const ZvkApiConfig& config = ApiConfig();
  const std::string* host = nullptr;
  bool resolve = false;
  int apiMode = -1;
  switch (serverMode) {
    case 1:
      host = &config.realHost;
      resolve = true;
      break;
    case 2:
      host = &config.internalTestServer;
      break;
    case 3:
      host = &config.simulatedHost;
      resolve = true;
      m_bMotu = 1;
      break;
    case 4:
      host = &config.fixedAddressA;
      m_bMotu = 1;
      break;
    case 11:
      host = &config.globalHost;
      resolve = true;
      m_bGlobalHTS = 1;
      break;
    case 12:
      host = &config.internalTestServer;
      m_bGlobalHTS = 1;
      break;
    case 13:
      host = &config.simulatedHost;
      resolve = true;
      m_bMotu = 1;
      m_bGlobalHTS = 1;
      break;
    case 21:
    case 23:
      host = &config.fixedAddressB;
      break;
    case 22:
      host = &config.internalTestServer;
      break;
    case 24:
      host = &config.fixedAddressC;
      break;
    case 31:
      host = &config.realHost;
      resolve = true;
      apiMode = 3;
      break;
    case 32:
      host = &config.globalHost;
      resolve = true;
      apiMode = 4;
      break;
    case 33:
      host = &config.simulatedHost;
      resolve = true;
      m_bMotu = 1;
      apiMode = 3;
      break;
    case 34:
      host = &config.simulatedHost;
      resolve = true;
      m_bMotu = 1;
      apiMode = 4;
      break;
    case 35:
      host = &config.fixedAddressD;
      break;
    default:
      break;
  }
  if (host != nullptr) {
    const std::u16string text = platform::Utf8ToUtf16(*host);
    m_strServerIP = resolve ? ConversionDnsToIPAddress(text) : text;
  }
  if (apiMode >= 0) m_nApiMode = apiMode;
  if (m_bGlobalHTS == 1)
    m_nApiMode = 1;
  else if (serverMode >= 21 && serverMode <= 24)
    m_nApiMode = 2;
}

std::string CQZSOpenApiMng::VersionCode() const {
  if (m_nApiMode == 1 || m_nApiMode == 4) return "316";
  if (m_nApiMode == 2) return "226";
  return "315";
}

void CQZSOpenApiMng::LoadSecurityTables() {
  NetConfig().baseFolder = platform::Utf16ToUtf8(m_strBasePath);
  auto warn = [this](const std::string& text) {
    if (m_pLoginNetMng) m_pLoginNetMng->WriteNetLog(std::string_view(text));
  };
  if (!m_pCertifyTable)
    m_pCertifyTable = LoadTrSecurityTable(CZvkCertyEncyptTable::kCertifyFile, warn);
  if (!m_pSecurityTable)
    m_pSecurityTable = LoadTrSecurityTable(CZvkCertyEncyptTable::kSecurityFile, warn);
  CZvkCertyEncyptTable::SetGlobalForCert(m_pCertifyTable.get());
  CZvkCertyEncyptTable::SetGlobalForEncrypt(m_pSecurityTable.get());
}

int CQZSOpenApiMng::QZS_Login(std::u16string userId, std::u16string password,
                              std::u16string certPassword, int serverMode, int downloadMode) {
  // A repeated login starts from nothing: the old session must not live on beside the new one.
  CloseSession();
  m_bSessionReady = 0;
  m_bLoginResultOwed = false;
  if (!m_pLoginNetMng) {
    CreateWindowIfNeeded();
    m_pLoginNetMng = std::make_unique<CZvkNetMngCtrlEx>();
  }
  CreateWindowIfNeeded();
  m_nWindowID = kLoginWindowID;
  m_pLoginNetMng->SetParser(kLoginWindowID, this);
  m_pLoginNetMng->SetOwnerWindow(m_hWnd);
  m_nDownloadMode = downloadMode;
  m_bMotu = 0;
  m_bGlobalHTS = 0;
  m_bCertLogin = userId == ApiConfig().certLoginUserId ? 1 : 0;
  ApplyServerMode(serverMode);
  m_nServerPort = ApiConfig().loginPort;
  Notify(27, u"로그인을 시작합니다.");
  WipePasswords();
  if (m_pLoginNetMng->Connect(platform::Utf16ToCp949(m_strServerIP), m_nServerPort, 1, {}, 0, 0,
                              1) != 1) {
    zvkapi::Wipe(password);
    zvkapi::Wipe(certPassword);
    return 2;
  }
  m_strUserID = std::move(userId);
  m_strPassword = std::move(password);
  m_strCertPassword = std::move(certPassword);
  if (m_bCertLogin == 0) {
    RequestService(' ');
    return 2;
  }
  LoadSecurityTables();
  m_strCertDN.clear();
  const int result =
      m_pLoginNetMng->Certificate().InitCertificate(GenerateServiceModeKey(), m_strCertDN);
  if (result <= 0) return result;
  m_CertSessionValue = m_pLoginNetMng->Certificate().SessionValue();
  RequestService(25);
  return 2;
}

int CQZSOpenApiMng::RequestService(char kind) {
  if (!m_pLoginNetMng || !m_pLoginNetMng->IsTrConnected()) return 0;
  if (kind == 25)
    Request_UserInfo_ByCert();
  else if (kind == ' ' || kind == '%')
    Request_UserInfo();
  return 1;
}

int CQZSOpenApiMng::Request_UserInfo() {
  if (!m_pLoginNetMng || !m_pLoginNetMng->IsTrConnected()) return 0;
  Notify(28, u"사용자 정보를 요청합니다.");
  std::string body;
  body += ' ';
  body += '\0';
  zvkapi::PutField(body, platform::Utf16ToCp949(m_strUserID), 8);
  std::string scrambled = platform::Utf16ToCp949(MakeXOR(m_strPassword));
  zvkapi::PutField(body, scrambled, 8);
  zvkapi::Wipe(scrambled);
  zvkapi::PutField(body, platform::Utf16ToCp949(m_strServerIP), 15);
  zvkapi::PutField(body, VersionCode(), 3);
  body += 'N';
  const int result = m_pLoginNetMng->SendData(zvkapi::kTrLoginPhase, m_nWindowID, body.data(),
                                              static_cast<int>(body.size()));
  zvkapi::Wipe(body);
  // The login password travels once; nothing later needs it.
  zvkapi::Wipe(m_strPassword);
  return result;
}

int CQZSOpenApiMng::Request_UserInfo_ByCert() {
  if (!m_pLoginNetMng || !m_pLoginNetMng->IsTrConnected()) return 0;
  std::string body;
  body += static_cast<char>(25);
  body += '\0';
  zvkapi::PutField(body, platform::Utf16ToCp949(m_strCertDN), 300);
  const std::u16string& identity = m_pLoginNetMng->Certificate().IdentityText();
  const bool crossCert = m_strCertDN.find(u"CrossCert") != std::u16string::npos;
  zvkapi::PutField(
      body, crossCert && !identity.empty() ? platform::Utf16ToCp949(identity) : "999999999999999",
      15);
  zvkapi::PutField(body, VersionCode(), 3);
  return m_pLoginNetMng->SendData(zvkapi::kTrLoginPhase, m_nWindowID, body.data(),
                                  static_cast<int>(body.size()));
}

std::u16string CQZSOpenApiMng::ReadBufferToString(CZvkNetBufferEx* buffer, int n) {
  if (buffer == nullptr) return {};
  const uint8_t* bytes = buffer->ReadBytes(n);
  if (bytes == nullptr) return {};
  const auto* p = reinterpret_cast<const char*>(bytes);
  return platform::Cp949ToUtf16(std::string_view(p, strnlen(p, static_cast<size_t>(n))));
}

int CQZSOpenApiMng::CheckErrorCode(char error) {
  if (error == 127) return 0;
  const char* text = zvkapi::kDefaultLoginError;
  for (const auto& entry : zvkapi::kLoginErrors)
    if (entry.character == error) text = entry.text;
  platform::MessageBoxRequest request;
  request.text = text;
  request.caption = zvkapi::kErrorCaption;
  platform::Dialogs().ShowMessage(request);
  return 1;
}

void CQZSOpenApiMng::StopLogin() {
  ClearLoginNetmng();
  WipePasswords();
  if (m_pNotify != nullptr) m_pNotify->OnLoginResult(kLoginStopped);
}

void CQZSOpenApiMng::FeedCertificateUser(CZvkNetMngCtrlEx& controller) {
  CZvkUserInfo* info = CZvkUserInfo::GetInstance();
  ZvkCertUser user;
  user.dn = std::u16string(zvk::FieldText(m_pLoginUserInfo->szCertDN));
  user.certificateCode = static_cast<int>(info->GetUserCert());
  user.userId = info->GetUserID();
  user.runLevel = platform::Utf16ToCp949(info->GetRunLevel());
  controller.Certificate().SetUser(user);
}

void CQZSOpenApiMng::ReceiveNotify(CZvkNetBufferEx* buffer) {
  if (buffer == nullptr) return;
  const int32_t length = buffer->m_pData != nullptr ? buffer->m_nLength : 0;
  const uint8_t* data = buffer->m_pData;
  auto byteAt = [&](int32_t at) -> uint8_t { return at < length ? data[at] : 0; };
  auto wordAt = [&](int32_t at) -> uint16_t {
    return at + 2 <= length ? zvknet::ReadLe16(data + at) : 0;
  };
  const int32_t windowId = 12 <= length ? static_cast<int32_t>(zvknet::ReadLe32(data + 8)) : 0;
  buffer->m_nCursor = zvknet::kHeaderSize;
  const char kind = static_cast<char>(byteAt(16));
  const char result = static_cast<char>(byteAt(17));

  // Login-phase replies come only on the login connection under its window id.
  if (windowId == kLoginWindowID && m_pLoginNetMng) {
    if (result != 0 && m_bSessionReady == 0) {
      if (CheckErrorCode(result) == 1) {
        StopLogin();
        return;
      }
      if (length > 18) {
        buffer->m_nCursor = 18;
        std::u16string text = ReadBufferToString(buffer, length - 18);
        // The frame's trailer byte is not part of the server's text.
        if (!text.empty() && text.back() == u'\x03') text.pop_back();
        if (text.substr(0, 5) == u"[YYY]") {
          Notify(114, text);
        } else {
          text += u"\n\n";
          if (ApiConfig().capsLockOn && ApiConfig().capsLockOn())
            text += u"Caps Lock(대소문자 변환)키가 켜져 있습니다. 확인하십시오.";
          Notify(115, text);
        }
      }
      ClearLoginNetmng();
      WipePasswords();
      return;
    }
    if (kind == 0x19 || kind == 0x20 || kind == 0x25) {
      Notify(29, u"사용자 정보를 수신했습니다.");
      ReceiveUserInfo(buffer);
      return;
    }
    if (kind == 'd' || kind == 'h') {
      ReceiveConfirmInfo(buffer);
      return;
    }
  }

  const int trCode = wordAt(4) * 1000 + wordAt(6);
  const int controlId = static_cast<int8_t>(byteAt(12));
  CZvkNetMngCtrlEx* log = m_pSessionNetMng ? m_pSessionNetMng.get() : m_pLoginNetMng.get();
  if (trCode < 100000 || trCode > 990000) {
    if (log != nullptr)
      log->WriteNetLog(std::string_view(
          fmt::format("...[EEERRRROOR] ... ReceiveNotify,    DSO  = ({})", trCode)));
    return;
  }
  if (log != nullptr)
    log->WriteNetLog(std::string_view(fmt::format(
        "[Session] ReceiveNotify, nRecvDSOID = ({}), nRecvWindowID = ({}), nRecvCtrlID = ({}) ",
        trCode, windowId, controlId)));
  std::u16string message;
  if (buffer->GetReplyMessage(message) == 1 || buffer->GetReplyMessage2(message) == 1) {
    if (m_pNotify != nullptr) m_pNotify->OnReceiveMessage(trCode, message.c_str(), windowId);
    return;
  }
  buffer->m_nCursor = 20;
  switch (trCode) {
    case 760011:
      Parse_Special_DSO(buffer);
      return;
    case 204036:
      Parse_204036(buffer);
      return;
    case 865021:
      Parse_865021(buffer);
      return;
    case 760024:
      Parse_760024(buffer);
      return;
    default:
      break;
  }
  if (m_pNotify != nullptr) m_pNotify->OnReceiveData(trCode, buffer);
}

int CQZSOpenApiMng::ReceiveUserInfo(CZvkNetBufferEx* buffer) {
  zvk::SetField(m_pLoginUserInfo->szUserID, std::u16string_view(m_strUserID).substr(0, 8));
  const int32_t length = buffer->m_pData != nullptr ? buffer->m_nLength : 0;
  const uint8_t* body =
      length > zvknet::kHeaderSize ? buffer->m_pData + zvknet::kHeaderSize : nullptr;
  zvklogin::ReadLoginReply(body,
                           body != nullptr ? static_cast<size_t>(length - zvknet::kHeaderSize) : 0,
                           *m_pLoginUserInfo, m_CertLoginInfo);
  CZvkUserInfo* info = CZvkUserInfo::GetInstance();
  info->SetUserInfo(m_pLoginUserInfo.get());

  CloseSession();
  m_pSessionNetMng = std::make_unique<CZvkNetMngCtrlEx>();
  m_pSessionNetMng->SetOwnerWindow(m_hWnd);
  m_pSessionNetMng->SetNotifyParser(this);
  m_pSessionNetMng->SetSigningEnabled(m_bOrderCert);
  m_pSessionNetMng->EnableNetLog(m_bEnableLogging != 0);
  LoadSecurityTables();
  m_pSessionNetMng->SetSecurityTables(m_pCertifyTable.get(), m_pSecurityTable.get());
  m_pLoginNetMng->SetSecurityTables(m_pCertifyTable.get(), m_pSecurityTable.get());
  FeedCertificateUser(*m_pSessionNetMng);
  FeedCertificateUser(*m_pLoginNetMng);

  if (m_bMotu == 1) {
    ClearLoginNetmng();
    return StartDownload();
  }
  if (m_bCertLogin == 0) {
    const int r = m_pLoginNetMng->Certificate().RestoreCertificate(GenerateServiceModeKey(),
                                                                   m_strCertPassword, 0);
    if (r < 0) {
      Notify(-r, u"공인인증 오류");
      ClearLoginNetmng();
      WipePasswords();
      return 0;
    }
  }
  return LoginSignData(platform::Utf16ToCp949(zvk::FieldText(m_pLoginUserInfo->szUserID))) > 0 ? 1
                                                                                               : 0;
}

int CQZSOpenApiMng::LoginSignData(const std::string& userIdAnsi) {
  if (!m_pLoginNetMng) return 0;
  std::vector<uint8_t> signature;
  std::string error;
  if (!m_pLoginNetMng->Certificate().SignWithR(userIdAnsi, signature, error)) {
    platform::MessageBoxRequest request;
    request.text = error;
    request.caption = zvkapi::kSignCaption;
    platform::Dialogs().ShowMessage(request);
    StopLogin();
    return 0;
  }
  if (!m_pLoginNetMng->IsTrConnected()) return 0;
  const std::u16string dn =
      std::u16string(zvk::WithoutTrailingSpaces(zvk::FieldText(m_pLoginUserInfo->szCertDN)));
  std::string body;
  if (dn.find(u"o=SignKorea") != std::u16string::npos) {
    body += 'h';
    body += '\0';
    zvkapi::PutField(body, platform::Utf16ToCp949(zvk::FieldText(m_pLoginUserInfo->szUserID)), 8);
    body += static_cast<char>(m_CertLoginInfo.chUserKind);
    zvkapi::PutField(body, platform::Utf16ToCp949(zvk::FieldText(m_pLoginUserInfo->szJuminNum)),
                     13);
  } else {
    body += 'd';
    body += '\0';
  }
  body.append(signature.begin(), signature.end());
  const int result = m_pLoginNetMng->SendData(zvkapi::kTrLoginPhase, m_nWindowID, body.data(),
                                              static_cast<int>(body.size()));
  zvkapi::Wipe(body);
  return result;
}

int CQZSOpenApiMng::ReceiveConfirmInfo(CZvkNetBufferEx* buffer) {
  const int32_t length = buffer->m_pData != nullptr ? buffer->m_nLength : 0;
  const char status = length > 18 ? static_cast<char>(buffer->m_pData[18]) : 0;
  if (status == '0' || status == 'A') {
    ClearLoginNetmng();
    return StartDownload();
  }
  int code = zvkapi::kCertOtherCode;
  const char16_t* text = zvkapi::kCertOtherText;
  for (const auto& entry : zvkapi::kCertStatuses)
    if (entry.status == status) {
      code = entry.code;
      text = entry.text;
    }
  Notify(code, text);
  ClearLoginNetmng();
  WipePasswords();
  return 1;
}

int CQZSOpenApiMng::StartDownload() {
  m_VerDownAgent.Reset();
  m_VerDownAgent.Stop();
  m_VerDownAgent.Init(m_hWnd, m_strBasePath);
  if (m_VerDownAgent.Connect(m_strServerIP, ApiConfig().loginPort, 1) != 1) return 0;
  Notify(30, u"파일 다운로드를 시작합니다.");
  m_VerDownAgent.StartFileDownload(m_nDownloadMode);
  return 1;
}

int CQZSOpenApiMng::OnNeedToRestart() {
  Notify(26, zvkapi::kSystemInfo);
  return 0;
}

// ----- Session start and registration -----

int CQZSOpenApiMng::OnFinishDownload() {
  Notify(31, u"파일 다운로드가 완료되었습니다.");
  m_VerDownAgent.Stop();
  CZvkCodeTableMng::GetCodeTableMng()->LoadCodeTable(static_cast<EnumApiMode>(m_nApiMode),
                                                     m_strBasePath);
  m_bSessionReady = 1;
  if (m_bMotu == 0 && m_pSessionNetMng) {
    CZvkCertContext& certificate = m_pSessionNetMng->Certificate();
    if (m_bCertLogin == 1) certificate.SetSessionValue(m_CertSessionValue);
    const int r =
        certificate.RestoreCertificate(m_strServiceModeKey, m_strCertPassword, m_bCertLogin);
    // Restored (or refused): the caller's certificate password has served its purpose.
    WipePasswords();
    if (r < 0) {
      Notify(-r, u"공인인증 오류");
      return 0;
    }
  }
  m_nWindowID = kSessionWindowID;
  if (!m_pSessionNetMng) return 0;
  m_pSessionNetMng->SetParser(kSessionWindowID, this);
  CZvkNetMngCtrlEx::m_pNetMngCtrl = m_pSessionNetMng.get();
  m_pAutoMng.reset();
  m_pAutoMng = std::make_unique<CZvkAUTOMng>();
  const _TUserInfo& user = *m_pLoginUserInfo;
  const std::string address = platform::Utf16ToCp949(zvk::FieldText(user.szServerIP));
  // The host learns how this session start ends: OnLoginResult after the registration, or the
  // stopped login when the network layer gives the connection up first.
  m_bLoginResultOwed = true;
  if (m_pSessionNetMng->Connect(address, user.nNetPort, 1, address, user.nAutoPort, 1, 1) != 1)
    m_pSessionNetMng->ReconnectAfterFailedConnect();
  return 0;
}

void CQZSOpenApiMng::OnApiConnect(int) {
  if (m_hWnd != nullptr) platform::PostMessage(m_hWnd, WM_SEND_LOGIN_DATA, 0, 0);
}

void CQZSOpenApiMng::WaitForFlag(const int32_t& flag) {
  platform::MessageLoop* loop = platform::MessageLoop::Current();
  if (loop == nullptr) return;
  const platform::Clock& clock = loop->GetClock();
  const auto start = clock.Monotonic();
  // A clock that does not move by itself (a test's) is also bounded in real time: nothing hangs.
  const auto realStart = std::chrono::steady_clock::now();
  const auto limit = std::chrono::milliseconds(kFixedQueryWaitMs);
  while (flag == 0 && !loop->QuitRequested()) {
    if (clock.Monotonic() - start >= limit) return;
    if (std::chrono::steady_clock::now() - realStart >= limit) return;
    loop->ProcessDue();
  }
}

int CQZSOpenApiMng::OnSendLoginData() {
  if (m_bRegistering) {
    m_bRegistrationDeferred = true;
    return 0;
  }
  m_bRegistering = true;
  SendLoginData();
  m_bQueryDone = {};
  if (m_bMotu == 1) {
    m_nFuturePricing.fill(1);
    m_nMarketAgree = {0, 1, 1};
  } else {
    if (m_nApiMode != 0 && m_nApiMode != 2) {
      Query_865021();
      WaitForFlag(m_bQueryDone[2]);
    }
    Query_760024();
    WaitForFlag(m_bQueryDone[3]);
  }
  m_bLoginResultOwed = false;
  if (m_pNotify != nullptr) m_pNotify->OnLoginResult(0);
  if (m_bOrderCert == 0)
    Query_204036();
  else
    Query_Special_DSO();
  m_bRegistering = false;
  if (m_bRegistrationDeferred) {
    m_bRegistrationDeferred = false;
    if (m_hWnd != nullptr) platform::PostMessage(m_hWnd, WM_SEND_LOGIN_DATA, 0, 0);
  }
  return 0;
}

int CQZSOpenApiMng::SendLoginData() {
  if (!m_pSessionNetMng) return 0;
  const _TUserInfo& user = *m_pLoginUserInfo;
  auto ansi = [](std::u16string_view text) { return platform::Utf16ToCp949(text); };
  std::string body;
  std::string id = ansi(zvk::FieldText(user.szUserID)).substr(0, 8);
  id.resize(8, ' ');
  body += id;
  const std::u16string_view gubun = zvk::FieldText(user.szJijumGubun);
  const int32_t kind = gubun.substr(0, 2) == u"0 " ? 1 : gubun.substr(0, 2) == u"9 " ? 2 : 8;
  char kindBytes[4];
  zvknet::WriteLe32(reinterpret_cast<uint8_t*>(kindBytes), static_cast<uint32_t>(kind));
  body.append(kindBytes, 4);
  body += '0';
  body += zvkapi::ChannelOfComCode(m_nComCode);
  zvkapi::PutField(body, ansi(zvk::FieldText(user.szJijumCode)), 5);
  zvkapi::PutField(body, ansi(zvk::FieldText(user.szUserName)), 6);
  zvkapi::PutField(body, ansi(zvk::FieldText(user.szRunLevel)), 2);
  zvkapi::PutField(body, ansi(zvk::FieldText(user.szJuminNum)), 13);
  zvkapi::PutField(body, ansi(zvk::FieldText(user.szBujumCode)), 3);
  zvkapi::PutField(body, ansi(zvk::FieldText(user.szChurijumCode)), 5);
  body += m_nRegistCount == 0 ? 'f' : 'r';
  body += '1';
  zvkapi::PutField(body, VersionCode(), 3);
  std::u16string mac = u"000000000000";
  m_pSessionNetMng->Certificate().GetMacAddress(mac);
  if (mac.empty()) mac = u"000000000000";
  std::string macText = ansi(mac);
  if (macText.size() == 12) {
    std::string paired;
    for (size_t i = 0; i < 12; i += 2) {
      if (i > 0) paired += ':';
      paired.append(macText, i, 2);
    }
    macText = paired;
  }
  zvkapi::PutField(body, macText, 17);
  zvkapi::PutField(body, ansi(zvk::FieldText(user.szCustomerID)), 10);
  body.append(20, ' ');
  CZvkNetBufferEx packet;
  packet.Allocate(4096);
  packet.m_nCursor = 0;
  packet.WriteBytes(body.data(), static_cast<int32_t>(body.size()));
  if (m_bMotu == 1)
    packet.WriteByte('N');
  else
    m_pSessionNetMng->Certificate().AppendLoginSignature(packet);
  packet.WriteByte('N');
  zvkapi::Wipe(body);
  const int result = m_pSessionNetMng->SendUserRegist(
      m_nWindowID, reinterpret_cast<const char*>(packet.m_pData), packet.m_nLength);
  std::memset(packet.m_pData, 0, static_cast<size_t>(packet.m_nCapacity));
  if (m_nRegistCount == 0) m_nRegistCount = 1;
  // The connection is registered: the passwords have served their purpose.
  WipePasswords();
  return result;
}

// ----- Requests, real-time feeds and notices -----

int CQZSOpenApiMng::QZS_Request(int windowId, int trCode, CZvkNetBufferEx* request) {
  if (!m_pSessionNetMng) return 0;
  m_pSessionNetMng->SetParser(windowId, this);
  const bool hasData = request != nullptr && request->m_pData != nullptr && request->m_nLength > 0;
  return m_pSessionNetMng->SendRequest(
      trCode, windowId, hasData ? reinterpret_cast<const char*>(request->m_pData) : nullptr,
      hasData ? request->m_nLength : 0);
}

void CQZSOpenApiMng::AttachWindowID(int windowId) {
  if (m_pSessionNetMng) m_pSessionNetMng->SetParser(windowId, this);
}

int CQZSOpenApiMng::QZS_RealRegist(int autoId, std::u16string codes) {
  if (autoId == -9999) {
    QZS_Shutdown();
    return 0;
  }
  if (!m_pAutoMng) return 0;
  if (m_pSessionNetMng)
    m_pSessionNetMng->WriteNetLog(
        std::string_view(fmt::format("QZS_RealRegist, nAutoID = ({})", autoId)));
  std::vector<std::u16string> list = zvkapi::SplitCodes(codes);
  m_arrRealCodes.insert(m_arrRealCodes.end(), list.begin(), list.end());
  return m_pAutoMng->RegistAuto(autoId, &list, this);
}

int CQZSOpenApiMng::QZS_RealUnRegist(int autoId, std::u16string codes) {
  if (!m_pAutoMng) return 0;
  std::vector<std::u16string> list = zvkapi::SplitCodes(codes);
  return m_pAutoMng->UnRegistAuto(autoId, &list, this);
}

void CQZSOpenApiMng::ReceiveAUTONotify(CZvkAUTONetBuffer* object) {
  if (m_pNotify != nullptr && object != nullptr) m_pNotify->OnReceiveRealData(object);
}

void CQZSOpenApiMng::ReceiveSpecialInfo(int code) {
  Notify(code, zvkapi::kSystemInfo);
  // A session connection given up before its first registration ends the login.
  if (code == CZvkNetMngCtrlEx::kNoticeDisconnected && m_bLoginResultOwed) {
    m_bLoginResultOwed = false;
    if (m_pNotify != nullptr) m_pNotify->OnLoginResult(kLoginStopped);
  }
}

void CQZSOpenApiMng::ReceiveSpecialInfo2(int code, int loginNumber, int maximum) {
  const std::string text =
      loginNumber == 0 ? std::string("동일 아이디로 다른 사용자가 접속하였습니다.")
                       : fmt::format("동일 아이디로 {} 번째 접속입니다. 최대 접속 수는 {} 입니다.",
                                     loginNumber, maximum);
  Notify(code, platform::Utf8ToUtf16(text));
}

// ----- Queries and lookups -----

int CQZSOpenApiMng::QZS_GetUserInfo(std::u16string, std::u16string, std::u16string) {
  if (!m_pLoginNetMng) {
    platform::MessageBoxRequest request;
    request.text = "로그인을 먼저 해주세요.";
    platform::Dialogs().ShowMessage(request);
  }
  return 0;
}

std::u16string CQZSOpenApiMng::QZS_GetUserData(ENUM_USER_DATA_TYPE type) {
  if (type == USER_DATA_ID) return std::u16string(zvk::FieldText(m_pLoginUserInfo->szUserID));
  if (type == USER_DATA_JUMIN) return std::u16string(zvk::FieldText(m_pLoginUserInfo->szJuminNum));
  return {};
}

int CQZSOpenApiMng::QZS_IsCustomer() { return CZvkUserInfo::GetInstance()->IsCustomer(); }

int CQZSOpenApiMng::QZS_AddUserAccForEmp(void* account) {
  if (account == nullptr) return 0;
  return CZvkUserInfo::GetInstance()->AddUserAccForEmp(static_cast<const _TAccountInfo*>(account));
}

void CQZSOpenApiMng::SendFixedQuery(int trCode) {
  if (!m_pSessionNetMng) return;
  const std::string id = platform::Utf16ToCp949(CZvkUserInfo::GetInstance()->GetUserID());
  std::string body(2, '\0');
  char count[2];
  zvknet::WriteLe16(reinterpret_cast<uint8_t*>(count), static_cast<uint16_t>(id.size()));
  body.append(count, 2);
  body += id;
  m_pSessionNetMng->SendData(trCode, m_nWindowID, body.data(), static_cast<int>(body.size()));
}

void CQZSOpenApiMng::Query_Special_DSO() { SendFixedQuery(760011); }
void CQZSOpenApiMng::Query_760024() { SendFixedQuery(760024); }
void CQZSOpenApiMng::Query_865021() { SendFixedQuery(865021); }
void CQZSOpenApiMng::Query_204036() { SendFixedQuery(204036); }

void CQZSOpenApiMng::Parse_Special_DSO(CZvkNetBufferEx* buffer) {
  zvkapi::LengthPrefixedReader reader(buffer);
  reader.Next();
  reader.Next();
  const std::u16string markets = reader.Next();
  if (markets.size() >= 8) {
    static constexpr int kFlagOfCharacter[8] = {0, 4, 5, 1, 2, 3, 6, 7};
    for (int i = 0; i < 8; ++i)
      if (markets[static_cast<size_t>(i)] == u'1') m_nMarketFlag[kFlagOfCharacter[i]] = 1;
  }
  if (zvk::TrimWide(zvk::FieldText(m_pLoginUserInfo->szServerUserID)) ==
      ApiConfig().allMarketsUserId)
    m_nMarketFlag.fill(1);
  m_bQueryDone[0] = 1;
}

void CQZSOpenApiMng::Parse_760024(CZvkNetBufferEx* buffer) {
  zvkapi::LengthPrefixedReader reader(buffer);
  reader.Next();
  const std::u16string agree = reader.Next();
  const std::u16string flags = reader.Next();
  if (agree.size() >= 3)
    for (size_t i = 0; i < 3; ++i) m_nMarketAgree[i] = agree[i] == u'1' ? 1 : 0;
  if (flags.size() >= 3)
    for (size_t i = 0; i < 3; ++i) m_nMarketFlag[3 + i] = flags[i] == u'1' ? 1 : 0;
  m_bQueryDone[3] = 1;
}

void CQZSOpenApiMng::Parse_865021(CZvkNetBufferEx* buffer) {
  zvkapi::LengthPrefixedReader reader(buffer);
  CZvkNetMngCtrlEx* log = m_pSessionNetMng.get();
  // The lines are always written; the host's own switch comes back afterwards.
  const bool wasOn = log != nullptr && log->IsNetLogEnabled();
  if (log != nullptr) log->EnableNetLog(true);
  for (int i = 0; i < 8; ++i) {
    const std::u16string text = reader.Next();
    if (log != nullptr)
      log->WriteNetLog(std::string_view(fmt::format("[Parse_865021] ReceiveNotify, [{}] = [{}]\n ",
                                                    i, platform::Utf16ToUtf8(text))));
    m_nFuturePricing[static_cast<size_t>(i)] = text == u"Y" ? 1 : -1;
  }
  if (log != nullptr) log->EnableNetLog(wasOn);
  m_bQueryDone[2] = 1;
}

void CQZSOpenApiMng::Parse_204036(CZvkNetBufferEx* buffer) {
  zvkapi::LengthPrefixedReader reader(buffer);
  if (reader.Next() != u"Y") {
    m_bOrderCert = 1;
    if (m_pSessionNetMng) m_pSessionNetMng->SetSigningEnabled(1);
  }
  Query_Special_DSO();
}

int CQZSOpenApiMng::QZS_GetForeignStockReal(int market) {
  switch (market) {
    case 13:
      return m_nMarketAgree[1] == 0 ? -2 : zvkapi::ByFlag(m_nMarketFlag[4]);
    case 14:
      return m_nMarketAgree[2] == 0 ? -3 : zvkapi::ByFlag(m_nMarketFlag[5]);
    case 70:
      return zvkapi::ByFlag(m_nMarketFlag[0]);
    case 71:
      return zvkapi::ByFlag(m_nMarketFlag[1]);
    case 78:
      return zvkapi::ByFlag(m_nMarketFlag[2]);
    case 87:
    case 88:
    case 89:
      return m_nMarketAgree[0] != 0 ? 1 : -1;
    case 92:
      return zvkapi::ByFlag(m_nMarketFlag[6]);
    case 93:
      return zvkapi::ByFlag(m_nMarketFlag[7]);
    default:
      return 1;
  }
}

int CQZSOpenApiMng::QZS_GetForeignStockRealByCode(std::u16string code) {
  for (size_t at = code.find(u"T_"); at != std::u16string::npos; at = code.find(u"T_"))
    code.erase(at, 2);
  int market = 0;
  if (CZvkCodeTable* table = GetCodeTableByCodeGroup(501))
    if (CZvkCode* found = table->FindByCode(code.c_str())) market = found->m_nMarket;
  switch (market) {
    case 13:
      return m_nMarketAgree[1] == 0 ? -2 : m_nMarketFlag[4];
    case 14:
      return m_nMarketAgree[2] == 0 ? -3 : m_nMarketFlag[5];
    case 70:
      return m_nMarketFlag[0];
    case 71:
      return m_nMarketFlag[1];
    case 78:
      return m_nMarketFlag[2];
    case 87:
    case 88:
    case 89:
      return m_nMarketAgree[0] == 0 ? -1 : m_nMarketFlag[3];
    case 92:
      return m_nMarketFlag[6];
    case 93:
      return m_nMarketFlag[7];
    default:
      return 0;
  }
}

int CQZSOpenApiMng::QZS_GetForeignFutureRealByCode(std::u16string code) {
  code = zvk::TrimWide(code);
  CZvkCodeTable* exchanges = GetCodeTableByCodeGroup(403);
  CZvkCodeTable* series =
      CZvkCodeTableMng::GetCodeTableMng()->GetCodeTable(static_cast<EnumCodeTable>(1055));
  if (exchanges == nullptr || series == nullptr) return 1;
  std::u16string product = code;
  if (CZvkCode* found = series->FindByCode(code.c_str()))
    if (auto* global = dynamic_cast<CZvkGlobalCode*>(found))
      product = std::u16string(zvk::FieldText(global->F6));
  product = std::u16string(zvk::WithoutTrailingSpaces(product));
  CZvkCode* exchange = exchanges->FindByCode(product.c_str());
  if (exchange == nullptr) return 1;
  return IsForeignFuturePricing(zvk::TrimWide(exchange->GetName()));
}

int CQZSOpenApiMng::QZS_GetForeignFutureRealByCodeList(std::u16string codes) {
  int result = 1;
  for (const std::u16string& code : zvkapi::SplitCodes(codes)) {
    result = QZS_GetForeignFutureRealByCode(code);
    if (result < 0) return -1;
  }
  return result;
}

int CQZSOpenApiMng::IsForeignFuturePricing(std::u16string exchange) {
  static constexpr std::pair<const char16_t*, int> kExchanges[] = {
      {u"CME", 0}, {u"CBOT", 1},  {u"EUREX", 4}, {u"TAIFEX", 7},
      {u"HKE", 5}, {u"NYMEX", 2}, {u"SGX", 6},   {u"COMEX", 3}};
  for (const auto& [name, index] : kExchanges)
    if (exchange == name && m_nFuturePricing[static_cast<size_t>(index)] == 1) return 1;
  if (CZvkNetMngCtrlEx* log = m_pSessionNetMng.get()) {
    const bool wasOn = log->IsNetLogEnabled();
    log->EnableNetLog(true);
    log->WriteNetLog(
        std::string_view(fmt::format("[NO PRICING] ----------  Check Market. strMarket = [{}]",
                                     platform::Utf16ToUtf8(exchange))));
    log->EnableNetLog(wasOn);
  }
  return -1;
}

CZvkCodeTable* CQZSOpenApiMng::GetCodeTableByCodeGroup(int group) {
  return CZvkCodeTableMng::GetCodeTableMng()->GetCodeTable(
      static_cast<EnumCodeTable>(zvkapi::TableKindOfCodeGroup(group)));
}

void* CQZSOpenApiMng::QZS_GetCodeInfo(std::u16string code, int group) {
  CZvkCodeTable* table = GetCodeTableByCodeGroup(group);
  return table != nullptr ? table->FindByCode(code.c_str()) : nullptr;
}

void* CQZSOpenApiMng::QZS_GetCodeInfoByName(std::u16string name, int group) {
  CZvkCodeTable* table = GetCodeTableByCodeGroup(group);
  if (table == nullptr || name.size() > 50) return nullptr;
  CZvkCode probe;
  zvk::SetField(probe.m_szName, name);
  return table->FindByName(&probe, nullptr);
}

int CQZSOpenApiMng::QZS_GetCodeCount(int group) {
  CZvkCodeTable* table = GetCodeTableByCodeGroup(group);
  return table != nullptr ? table->GetCount() : 0;
}

void* CQZSOpenApiMng::QZS_GetCodeInfoByIndex(int group, int index) {
  CZvkCodeTable* table = GetCodeTableByCodeGroup(group);
  if (table == nullptr || index < 0 || index >= table->GetCount()) return nullptr;
  return table->GetAt(index);
}

std::u16string CQZSOpenApiMng::ConversionDnsToIPAddress(std::u16string host) {
  const std::string ansi = platform::Utf16ToCp949(host);
  if (!ansi.empty() && ansi[0] >= '0' && ansi[0] <= '9') return host;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (ansi.empty() || ::getaddrinfo(ansi.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
    return {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  const auto* b = reinterpret_cast<const uint8_t*>(&address->sin_addr.s_addr);
  const std::string text = fmt::format("{}.{}.{}.{}", b[0], b[1], b[2], b[3]);
  ::freeaddrinfo(found);
  return platform::Utf8ToUtf16(text);
}

std::u16string CQZSOpenApiMng::GenerateServiceModeKey() {
  uint16_t values[6] = {};
  // The key names a certificate session: drawn from the system's generator, not a clock seed.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(values), sizeof(values)) != 1)
    return m_strServiceModeKey;
  for (auto& v : values) v &= 0x7FFF;
  const std::string key = ApiConfig().serviceKeyPrefix +
                          fmt::format("{:04X}{:04X}{:04x}{:04X}{:04X}{:04x}", values[0], values[1],
                                      values[2], values[3], values[4], values[5]);
  m_strServiceModeKey = platform::Utf8ToUtf16(key);
  return m_strServiceModeKey;
}

std::u16string CQZSOpenApiMng::MakeXOR(std::u16string text) {
  const ZvkApiConfig& config = ApiConfig();
  for (char16_t& c : text) c = static_cast<char16_t>(c ^ config.xorKey);
  if (!text.empty() && text.back() == u' ')
    text.back() = static_cast<char16_t>(text.back() ^ config.xorBlankKey);
  return text;
}
