/*
 * Drives a login from the host's call to the start of the file download. QZS_Login picks the
 * server, connects and sends the first request; after that the replies move it on.
 * ReceiveLoginReply sorts the frames, ReceiveUserInfo fills the user record and prepares the
 * session connection, LoginSignData sends a signature, and ReceiveConfirmInfo starts the download
 * or ends the login. Simulated servers skip the signing. The steps pass their state through the
 * shared context c_, and a failed step may drop the login connection, so later steps test for it.
 */
#include "session/api/login_sequence.h"

#include <fmt/format.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <sys/socket.h>

#include <cstring>
#include <utility>

#include "platform/dialogs.h"
#include "platform/text.h"
#include "session/api/api_config.h"
#include "session/api/api_helpers.h"
#include "session/api/qzs_openapi_notify.h"
#include "session/codes/wide_field.h"
#include "session/net/cert_context.h"
#include "session/net/net_mng_ctrl.h"
#include "session/net/packet.h"
#include "session/net_buffer.h"
#include "session/user/user_info.h"

namespace zvkapi {
namespace {

// The requests sent here share this TR number; the first byte of the body tells them apart.
constexpr int kTrLoginPhase = 0x7FF20000;
constexpr char kErrorCaption[] = "[Message : 1 ]";
constexpr char kSignCaption[] = "쿠오렐증권 몰다인";

struct LoginError {
  char character;
  const char* text;
};
// Case matters: 'A' and 'a' are different errors. A character without a row gets
// kDefaultLoginError.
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
// Each row maps a status character of the confirm reply to a notice code and its text. A status
// without a row, such as '5', is reported as kCertOtherCode.
constexpr CertStatus kCertStatuses[] = {
    {'1', 121, u"폐기된 인증서 입니다."},
    {'2', 122, u"만료된 인증서 입니다."},
    {'3', 123, u"정지된 인증서 입니다."},
    {'4', 124, u"SN이 일치하지 않는 인증서입니다."},
    {'6', 126, u"타인증기관 발급 인증서 검증에서 타임아웃이 발생하였습니다. 다시 시도해 주십시오"},
};
constexpr int kCertOtherCode = 125;
constexpr char16_t kCertOtherText[] = u"기타오류 인증서입니다.";

}  // namespace

// Sets m_bMotu and m_bGlobalHTS but never clears them. The caller zeroes both first; otherwise a
// real login after a simulated one would still count as simulated and skip the signing.
void CLoginSequence::ApplyServerMode(int serverMode) {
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
      c_.m_bMotu = 1;
      break;
    case 4:
      host = &config.fixedAddressA;
      c_.m_bMotu = 1;
      break;
    case 11:
      host = &config.globalHost;
      resolve = true;
      c_.m_bGlobalHTS = 1;
      break;
    case 12:
      host = &config.internalTestServer;
      c_.m_bGlobalHTS = 1;
      break;
    case 13:
      host = &config.simulatedHost;
      resolve = true;
      c_.m_bMotu = 1;
      c_.m_bGlobalHTS = 1;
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
      c_.m_bMotu = 1;
      apiMode = 3;
      break;
    case 34:
      host = &config.simulatedHost;
      resolve = true;
      c_.m_bMotu = 1;
      apiMode = 4;
      break;
    case 35:
      host = &config.fixedAddressD;
      break;
    default:
      break;
  }
  // A mode without a case leaves the address as it was, while a failed lookup stores an empty one.
  if (host != nullptr) {
    const std::u16string text = platform::Utf8ToUtf16(*host);
    c_.m_strServerIP = resolve ? ConversionDnsToIPAddress(text) : text;
  }
  if (apiMode >= 0) c_.m_nApiMode = apiMode;
  // The global flag overrides the switch: mode 13 ends with API mode 1. Mode 32 uses the global
  // host without setting the flag, so its API mode 4 stands.
  if (c_.m_bGlobalHTS == 1)
    c_.m_nApiMode = 1;
  else if (serverMode >= 21 && serverMode <= 24)
    c_.m_nApiMode = 2;
}

// Returns 2 on the normal path and on a failed connect alike. Only a certificate login can return
// something else: the result of InitCertificate when that is 0 or less. The outcome of the login
// itself arrives later, through notices and callbacks.
int CLoginSequence::QZS_Login(std::u16string userId, std::u16string password,
                              std::u16string certPassword, int serverMode, int downloadMode) {
  // A repeated login starts from nothing: the old session must not live on beside the new one.
  c_.CloseSession();
  c_.m_bSessionReady = 0;
  c_.m_bLoginResultOwed = false;
  if (!c_.m_pLoginNetMng) {
    c_.CreateWindowIfNeeded();
    c_.m_pLoginNetMng = std::make_unique<CZvkNetMngCtrlEx>();
  }
  c_.CreateWindowIfNeeded();
  c_.m_nWindowID = CApiContext::kLoginWindowID;
  c_.m_pLoginNetMng->SetParser(CApiContext::kLoginWindowID, c_.m_pParser);
  c_.m_pLoginNetMng->SetOwnerWindow(c_.m_hWnd);
  c_.m_nDownloadMode = downloadMode;
  c_.m_bMotu = 0;
  c_.m_bGlobalHTS = 0;
  c_.m_bCertLogin = userId == ApiConfig().certLoginUserId ? 1 : 0;
  ApplyServerMode(serverMode);
  c_.m_nServerPort = ApiConfig().loginPort;
  c_.Notify(27, u"로그인을 시작합니다.");
  // Clears what an earlier login left, and has to run before the new passwords and
  // m_CertSessionValue are stored, since it wipes those same members.
  c_.WipePasswords();
  if (c_.m_pLoginNetMng->Connect(platform::Utf16ToCp949(c_.m_strServerIP), c_.m_nServerPort, 1, {},
                                 0, 0, 1) != 1) {
    // The passwords have not reached the context yet, so WipePasswords would miss them.
    Wipe(password);
    Wipe(certPassword);
    return 2;
  }
  c_.m_strUserID = std::move(userId);
  c_.m_strPassword = std::move(password);
  c_.m_strCertPassword = std::move(certPassword);
  if (c_.m_bCertLogin == 0) {
    RequestService(' ');
    return 2;
  }
  c_.LoadSecurityTables();
  c_.m_strCertDN.clear();
  // m_strCertDN is emptied and handed to InitCertificate, and Request_UserInfo_ByCert sends what
  // it holds afterwards, so the request has to come last.
  const int result =
      c_.m_pLoginNetMng->Certificate().InitCertificate(GenerateServiceModeKey(), c_.m_strCertDN);
  if (result <= 0) return result;
  c_.m_CertSessionValue = c_.m_pLoginNetMng->Certificate().SessionValue();
  RequestService(25);
  return 2;
}

// Returns 0 only when the login connection is missing or down. Otherwise it returns 1, whatever
// the send gave, and also for a kind that sends nothing.
int CLoginSequence::RequestService(char kind) {
  if (!c_.m_pLoginNetMng || !c_.m_pLoginNetMng->IsTrConnected()) return 0;
  if (kind == 25)
    Request_UserInfo_ByCert();
  else if (kind == ' ' || kind == '%')
    Request_UserInfo();
  return 1;
}

// Sends 37 bytes: kind, a zero, 8 for the id, 8 for the scrambled password, 15 for the server
// address, 3 for the version code and a final 'N'. Widths count CP949 bytes, so a longer id or
// password is cut at 8.
int CLoginSequence::Request_UserInfo() {
  if (!c_.m_pLoginNetMng || !c_.m_pLoginNetMng->IsTrConnected()) return 0;
  c_.Notify(28, u"사용자 정보를 요청합니다.");
  std::string body;
  body += ' ';
  body += '\0';
  PutField(body, platform::Utf16ToCp949(c_.m_strUserID), 8);
  std::string scrambled = platform::Utf16ToCp949(MakeXOR(c_.m_strPassword));
  PutField(body, scrambled, 8);
  // The scrambled text and the packet body still carry the password, so each is wiped as soon as
  // it has been used.
  Wipe(scrambled);
  PutField(body, platform::Utf16ToCp949(c_.m_strServerIP), 15);
  PutField(body, c_.VersionCode(), 3);
  body += 'N';
  const int result = c_.m_pLoginNetMng->SendData(kTrLoginPhase, c_.m_nWindowID, body.data(),
                                                 static_cast<int>(body.size()));
  Wipe(body);
  // The login password travels once; nothing later needs it.
  Wipe(c_.m_strPassword);
  return result;
}

// Sends 320 bytes: kind 25, a zero, 300 for the certificate DN, 15 for the identity text and 3 for
// the version code.
int CLoginSequence::Request_UserInfo_ByCert() {
  if (!c_.m_pLoginNetMng || !c_.m_pLoginNetMng->IsTrConnected()) return 0;
  std::string body;
  body += static_cast<char>(25);
  body += '\0';
  PutField(body, platform::Utf16ToCp949(c_.m_strCertDN), 300);
  const std::u16string& identity = c_.m_pLoginNetMng->Certificate().IdentityText();
  const bool crossCert = c_.m_strCertDN.find(u"CrossCert") != std::u16string::npos;
  // The identity text goes out only when the DN contains "CrossCert" and the text is not empty;
  // otherwise the field is filled with nines.
  PutField(body,
           crossCert && !identity.empty() ? platform::Utf16ToCp949(identity) : "999999999999999",
           15);
  PutField(body, c_.VersionCode(), 3);
  return c_.m_pLoginNetMng->SendData(kTrLoginPhase, c_.m_nWindowID, body.data(),
                                     static_cast<int>(body.size()));
}

// The caller places m_nCursor beforehand. The text ends at the first NUL or after n bytes, and a
// null buffer or a failed read gives an empty text.
std::u16string CLoginSequence::ReadBufferToString(CZvkNetBufferEx* buffer, int n) {
  if (buffer == nullptr) return {};
  const uint8_t* bytes = buffer->ReadBytes(n);
  if (bytes == nullptr) return {};
  const auto* p = reinterpret_cast<const char*>(bytes);
  return platform::Cp949ToUtf16(std::string_view(p, strnlen(p, static_cast<size_t>(n))));
}

// Returns 0 only for 127, the result whose frame carries the server's own text for the caller to
// pass on. Any other value shows a box and returns 1.
int CLoginSequence::CheckErrorCode(char error) {
  if (error == 127) return 0;
  const char* text = kDefaultLoginError;
  for (const auto& entry : kLoginErrors)
    if (entry.character == error) text = entry.text;
  platform::MessageBoxRequest request;
  request.text = text;
  request.caption = kErrorCaption;
  platform::Dialogs().ShowMessage(request);
  return 1;
}

// The host is told last: by then the connection is detached and the secrets are wiped, so a login
// started from inside its callback begins with a new connection.
void CLoginSequence::StopLogin() {
  c_.ClearLoginNetmng();
  c_.WipePasswords();
  if (c_.m_pNotify != nullptr) c_.m_pNotify->OnLoginResult(CApiContext::kLoginStopped);
}

// Must run after SetUserInfo, because the certificate code, user id and run level are read from
// the CZvkUserInfo instance; only the DN comes from the context's record.
void CLoginSequence::FeedCertificateUser(CZvkNetMngCtrlEx& controller) {
  CZvkUserInfo* info = CZvkUserInfo::GetInstance();
  ZvkCertUser user;
  user.dn = std::u16string(zvk::FieldText(c_.m_pLoginUserInfo->szCertDN));
  user.certificateCode = static_cast<int>(info->GetUserCert());
  user.userId = info->GetUserID();
  user.runLevel = platform::Utf16ToCp949(info->GetRunLevel());
  controller.Certificate().SetUser(user);
}

// Returns true when the frame was dealt with here, and false for a frame of another window or of a
// kind not handled, which leaves it to the caller.
bool CLoginSequence::ReceiveLoginReply(CZvkNetBufferEx& buffer) {
  const ReplyFrame frame(buffer);
  // Login-phase replies come only on the login connection under its window id.
  if (frame.WindowId() != CApiContext::kLoginWindowID || !c_.m_pLoginNetMng) return false;
  const int32_t length = frame.Length();
  // Frame bytes 16 and 17 are the first two of the body: the kind, then a result that is 0 on
  // success. A shorter frame reads as 0 for both.
  const char kind = static_cast<char>(frame.ByteAt(16));
  const char result = static_cast<char>(frame.ByteAt(17));
  // A nonzero result ends the login only while the session is not ready; after that the kind alone
  // decides.
  if (result != 0 && c_.m_bSessionReady == 0) {
    if (CheckErrorCode(result) == 1) {
      StopLogin();
      return true;
    }
    if (length > 18) {
      buffer.m_nCursor = 18;
      std::u16string text = ReadBufferToString(&buffer, length - 18);
      // The frame's trailer byte is not part of the server's text.
      if (!text.empty() && text.back() == u'\x03') text.pop_back();
      // A text that starts with [YYY] goes out unchanged under code 114. Others go out under 115
      // with two line breaks added, and a Caps Lock hint if that key is known to be on.
      if (text.substr(0, 5) == u"[YYY]") {
        c_.Notify(114, text);
      } else {
        text += u"\n\n";
        if (ApiConfig().capsLockOn && ApiConfig().capsLockOn())
          text += u"Caps Lock(대소문자 변환)키가 켜져 있습니다. 확인하십시오.";
        c_.Notify(115, text);
      }
    }
    c_.ClearLoginNetmng();
    c_.WipePasswords();
    return true;
  }
  // These are the kinds RequestService accepts: 25 is 0x19, the blank 0x20 and '%' 0x25.
  if (kind == 0x19 || kind == 0x20 || kind == 0x25) {
    c_.Notify(29, u"사용자 정보를 수신했습니다.");
    ReceiveUserInfo(&buffer);
    return true;
  }
  if (kind == 'd' || kind == 'h') {
    ReceiveConfirmInfo(&buffer);
    return true;
  }
  return false;
}

int CLoginSequence::ReceiveUserInfo(CZvkNetBufferEx* buffer) {
  // Stored before the reply is read, because ReadLoginReply keeps this id when the server names
  // none.
  zvk::SetField(c_.m_pLoginUserInfo->szUserID, std::u16string_view(c_.m_strUserID).substr(0, 8));
  const int32_t length = buffer->m_pData != nullptr ? buffer->m_nLength : 0;
  // A frame no longer than its header gives a null body of length 0, and the records come out
  // empty apart from the user id.
  const uint8_t* body =
      length > zvknet::kHeaderSize ? buffer->m_pData + zvknet::kHeaderSize : nullptr;
  zvklogin::ReadLoginReply(body,
                           body != nullptr ? static_cast<size_t>(length - zvknet::kHeaderSize) : 0,
                           *c_.m_pLoginUserInfo, c_.m_CertLoginInfo);
  CZvkUserInfo* info = CZvkUserInfo::GetInstance();
  info->SetUserInfo(c_.m_pLoginUserInfo.get());

  // An old session goes through CloseSession rather than being overwritten below, so it is closed
  // first and freed only after the current delivery.
  c_.CloseSession();
  c_.m_pSessionNetMng = std::make_unique<CZvkNetMngCtrlEx>();
  c_.m_pSessionNetMng->SetOwnerWindow(c_.m_hWnd);
  c_.m_pSessionNetMng->SetNotifyParser(c_.m_pParser);
  c_.m_pSessionNetMng->SetSigningEnabled(c_.m_bOrderCert);
  c_.m_pSessionNetMng->EnableNetLog(c_.m_bEnableLogging != 0);
  c_.LoadSecurityTables();
  c_.m_pSessionNetMng->SetSecurityTables(c_.m_pCertifyTable.get(), c_.m_pSecurityTable.get());
  c_.m_pLoginNetMng->SetSecurityTables(c_.m_pCertifyTable.get(), c_.m_pSecurityTable.get());
  FeedCertificateUser(*c_.m_pSessionNetMng);
  FeedCertificateUser(*c_.m_pLoginNetMng);

  // A simulated login needs no certificate, so the login connection is dropped and the download
  // starts right away.
  if (c_.m_bMotu == 1) {
    c_.ClearLoginNetmng();
    return StartDownload();
  }
  // A certificate login has already run InitCertificate in QZS_Login; a password login restores
  // its certificate here, before LoginSignData signs. A negative result becomes a positive notice
  // code: -7 is reported as 7.
  if (c_.m_bCertLogin == 0) {
    const int r = c_.m_pLoginNetMng->Certificate().RestoreCertificate(GenerateServiceModeKey(),
                                                                      c_.m_strCertPassword, 0);
    if (r < 0) {
      c_.Notify(-r, u"공인인증 오류");
      c_.ClearLoginNetmng();
      c_.WipePasswords();
      return 0;
    }
  }
  return LoginSignData(platform::Utf16ToCp949(zvk::FieldText(c_.m_pLoginUserInfo->szUserID))) > 0
             ? 1
             : 0;
}

// Signs the user id and sends the signature on the login connection. A positive return is the
// result of the send; a failed signature shows its error in a box and stops the login.
int CLoginSequence::LoginSignData(const std::string& userIdAnsi) {
  if (!c_.m_pLoginNetMng) return 0;
  std::vector<uint8_t> signature;
  std::string error;
  if (!c_.m_pLoginNetMng->Certificate().SignWithR(userIdAnsi, signature, error)) {
    platform::MessageBoxRequest request;
    request.text = error;
    request.caption = kSignCaption;
    platform::Dialogs().ShowMessage(request);
    StopLogin();
    return 0;
  }
  if (!c_.m_pLoginNetMng->IsTrConnected()) return 0;
  const std::u16string dn =
      std::u16string(zvk::WithoutTrailingSpaces(zvk::FieldText(c_.m_pLoginUserInfo->szCertDN)));
  std::string body;
  // A DN with "o=SignKorea" gets 24 bytes before the signature: 'h', a zero, 8 for the user id,
  // the user kind and 13 for the personal number. Any other DN gets just 'd' and a zero. The
  // signature follows without a length of its own.
  if (dn.find(u"o=SignKorea") != std::u16string::npos) {
    body += 'h';
    body += '\0';
    PutField(body, platform::Utf16ToCp949(zvk::FieldText(c_.m_pLoginUserInfo->szUserID)), 8);
    body += static_cast<char>(c_.m_CertLoginInfo.chUserKind);
    PutField(body, platform::Utf16ToCp949(zvk::FieldText(c_.m_pLoginUserInfo->szJuminNum)), 13);
  } else {
    body += 'd';
    body += '\0';
  }
  body.append(signature.begin(), signature.end());
  const int result = c_.m_pLoginNetMng->SendData(kTrLoginPhase, c_.m_nWindowID, body.data(),
                                                 static_cast<int>(body.size()));
  // In the 'h' form the body holds the personal number, so it is not left in memory.
  Wipe(body);
  return result;
}

int CLoginSequence::ReceiveConfirmInfo(CZvkNetBufferEx* buffer) {
  const int32_t length = buffer->m_pData != nullptr ? buffer->m_nLength : 0;
  // The status is the third byte of the body. A frame too short for it reads as 0, which matches
  // no row and is reported as 125.
  const char status = length > 18 ? static_cast<char>(buffer->m_pData[18]) : 0;
  // Both '0' and 'A' count as accepted. The login connection has done its work by then, and the
  // download uses one of its own.
  if (status == '0' || status == 'A') {
    c_.ClearLoginNetmng();
    return StartDownload();
  }
  int code = kCertOtherCode;
  const char16_t* text = kCertOtherText;
  for (const auto& entry : kCertStatuses)
    if (entry.status == status) {
      code = entry.code;
      text = entry.text;
    }
  c_.Notify(code, text);
  c_.ClearLoginNetmng();
  c_.WipePasswords();
  return 1;
}

// The agent belongs to the context and serves repeated logins, so it is reset, stopped and set up
// again before each connect. Returns 0 when the connect fails; notice 30 goes out only after it
// succeeds.
int CLoginSequence::StartDownload() {
  c_.m_VerDownAgent.Reset();
  c_.m_VerDownAgent.Stop();
  c_.m_VerDownAgent.Init(c_.m_hWnd, c_.m_strBasePath);
  if (c_.m_VerDownAgent.Connect(c_.m_strServerIP, ApiConfig().loginPort, 1) != 1) return 0;
  c_.Notify(30, u"파일 다운로드를 시작합니다.");
  c_.m_VerDownAgent.StartFileDownload(c_.m_nDownloadMode);
  return 1;
}

int CLoginSequence::OnNeedToRestart() {
  c_.Notify(26, kSystemInfo);
  return 0;
}

std::u16string CLoginSequence::ConversionDnsToIPAddress(std::u16string host) {
  const std::string ansi = platform::Utf16ToCp949(host);
  // A leading digit marks a dotted address, which is returned untouched, so a host name that
  // starts with a digit is not looked up either.
  if (!ansi.empty() && ansi[0] >= '0' && ansi[0] <= '9') return host;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // The lookup blocks the calling thread. An empty host or a failed lookup gives an empty text.
  if (ansi.empty() || ::getaddrinfo(ansi.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
    return {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  // The address is in network order, so its bytes in memory already stand in printed order on any
  // machine. Only the first IPv4 result is used.
  const auto* b = reinterpret_cast<const uint8_t*>(&address->sin_addr.s_addr);
  const std::string text = fmt::format("{}.{}.{}.{}", b[0], b[1], b[2], b[3]);
  ::freeaddrinfo(found);
  return platform::Utf8ToUtf16(text);
}

// Each successful call draws a new key and replaces m_strServiceModeKey: the configured prefix and
// 24 hex digits, 42 characters with the default prefix.
std::u16string CLoginSequence::GenerateServiceModeKey() {
  uint16_t values[6] = {};
  // The key names a certificate session: drawn from the system's generator, not a clock seed.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(values), sizeof(values)) != 1)
    return c_.m_strServiceModeKey;
  // Drops the top bit, so 0xABCD becomes 0x2BCD. It prints as 2BCD, or as 2bcd in the third and
  // sixth place, which use lower case.
  for (auto& v : values) v &= 0x7FFF;
  const std::string key = ApiConfig().serviceKeyPrefix +
                          fmt::format("{:04X}{:04X}{:04x}{:04X}{:04X}{:04x}", values[0], values[1],
                                      values[2], values[3], values[4], values[5]);
  c_.m_strServiceModeKey = platform::Utf8ToUtf16(key);
  return c_.m_strServiceModeKey;
}

std::u16string CLoginSequence::MakeXOR(std::u16string text) {
  const ZvkApiConfig& config = ApiConfig();
  // With the default constant 0x2A, 'a' (0x61) becomes 'K' (0x4B).
  for (char16_t& c : text) c = static_cast<char16_t>(c ^ config.xorKey);
  // The test looks at the scrambled character, not the typed one: a last character that came out
  // as 0x20 becomes 0x7F with the default 0x5F.
  if (!text.empty() && text.back() == u' ')
    text.back() = static_cast<char16_t>(text.back() ^ config.xorBlankKey);
  return text;
}

}  // namespace zvkapi
