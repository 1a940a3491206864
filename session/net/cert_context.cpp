/*
 * Has the certificate library select a certificate with the user or restore the one named in the
 * user's record, then signs data with the resulting context. Both paths fill m_pResult and pass it
 * with m_pContext to the preset call, and the signing methods use that same m_pContext, so a
 * selection or restore has to succeed before anything is signed. The session value saved by a
 * selection serves as the secret of a later certificate login. Outcomes are returned as codes, and
 * setup and signing failures are also written to the controller's log in most paths.
 */
#include "session/net/cert_context.h"

#include <fmt/format.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/dialogs.h"
#include "platform/text.h"
#include "session/net/config.h"
#include "session/net/packet.h"
#include "session/net/security_table.h"
#include "session/net_buffer.h"
#include "standins/certclient/certclient.h"

namespace {

constexpr int kKeySaferMode = 0x11;
constexpr int kPasswordEncMode = 0x11;
constexpr int kWrongPasswordLimit = 1;
constexpr int kPolicyFilter = 0x111;
constexpr uint16_t kMatchMarker = 0x0101;
// Room of a signed body beyond the body itself: the signer's certificate and the signature.
constexpr int kSignedRoom = 16384;
constexpr int kMacRoom = 1024;

// Wipes an ANSI copy of a secret when it goes.
struct WipedText {
  std::string text;
  // OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is about to
  // be freed.
  ~WipedText() { OPENSSL_cleanse(text.data(), text.size()); }
};

// Lets two spellings of a DN compare equal: "CN=A, OU=B" and "CN=A,OU=B" both become "CN=A,OU=B".
// Only the space character is removed, and letter case still counts.
std::string WithoutBlanks(std::u16string_view text) {
  std::string utf8 = platform::Utf16ToUtf8(text);
  utf8.erase(std::remove(utf8.begin(), utf8.end(), ' '), utf8.end());
  return utf8;
}

std::string LastErrorText() {
  const char* message = sk_if_GetLastErrorMsg();
  return message != nullptr ? platform::Cp949ToUtf8(message) : std::string();
}

// A null answer, or one with "result=nok" anywhere in it, is a failure. Any other answer, even an
// empty one, is a success.
bool Answered(const char16_t* answer) {
  return answer != nullptr &&
         std::u16string_view(answer).find(u"result=nok") == std::u16string_view::npos;
}

}  // namespace

CZvkCertContext::CZvkCertContext(IZvkCertHost& controller)
    : m_controller(controller),
      m_pContext(std::make_unique<SK_CERT_CONTEXT>()),
      m_pResult(std::make_unique<SK_RESULT_AREA>()) {}

// The result area is wiped as well because it can hold a copy of the session value. The body runs
// before the members are destroyed, so the memory is still owned here.
CZvkCertContext::~CZvkCertContext() {
  OPENSSL_cleanse(m_sessionValue.data(), m_sessionValue.size());
  OPENSSL_cleanse(m_pResult.get(), sizeof(SK_RESULT_AREA));
}

std::string CZvkCertContext::SessionValue() const {
  return std::string(m_sessionValue.data(), strnlen(m_sessionValue.data(), kSessionValueSize - 1));
}

// Clearing first leaves no tail of a longer earlier value, and the copy stops one byte short, so
// the last byte stays zero. `value` must not point into m_sessionValue, which is cleared before
// the copy.
void CZvkCertContext::SetSessionValue(std::string_view value) {
  m_sessionValue.fill(0);
  std::memcpy(m_sessionValue.data(), value.data(), std::min(value.size(), kSessionValueSize - 1));
}

// The global tables are installed as a pair, and only while the controller has no certify table,
// so tables set earlier are kept.
CZvkCertyEncyptTable* CZvkCertContext::TakeTables() {
  if (m_controller.CertifyTable() == nullptr)
    m_controller.SetSecurityTables(CZvkCertyEncyptTable::GetGlobalForCert(),
                                   CZvkCertyEncyptTable::GetGlobalForEncrypt());
  return m_controller.CertifyTable();
}

void CZvkCertContext::Configure() {
  sk_if_SetCertNewUrlInfo(NetConfig().certInfoUrl.c_str());
  sk_if_SetKeySaferMode(kKeySaferMode);
  sk_if_SetWrongPasswordLimit(kWrongPasswordLimit);
  sk_if_SetPasswordEncMode(kPasswordEncMode);
  sk_if_SetPolicyFilter(kPolicyFilter, NetConfig().certPolicies.c_str());
}

void CZvkCertContext::ShowMessage(const std::string& utf8) {
  platform::MessageBoxRequest request;
  request.text = utf8;
  request.icon = platform::DialogIcon::Warning;
  platform::Dialogs().ShowMessage(request);
}

void CZvkCertContext::Log(int result, std::string_view operation) {
  m_controller.WriteNetLog(fmt::format("[{}] result = {}", operation, result));
}

// The setup steps run in order and stop at the first failure, which leaves kSetupFailed as the
// result. Their conventions differ: the context call fails with a negative number, the two SS_
// calls with 0.
int CZvkCertContext::InitCertificate(std::u16string_view serviceKey, std::u16string& dn) {
  if (CZvkCertyEncyptTable* certify = TakeTables()) certify->SetCertify(1);
  int result = kSetupFailed;
  WipedText key{platform::Utf16ToCp949(serviceKey)};
  if (sk_if_cert_InitContextApp(m_pContext.get(), 0, 0) >= 0 && SS_UnsetMatchedContext() != 0 &&
      SS_SetServiceMode(NetConfig().certServiceName.c_str(), key.text.c_str()) != 0)
    result = SelectCertificate(dn);
  Log(result, "InitCertificate");
  return result;
}

// Returns 1 once the context is preset, 0 when the user cancels or the preset fails, and otherwise
// a kSelect code. `dn` is written as soon as a certificate is matched, so it can be set although
// the result is 0.
int CZvkCertContext::SelectCertificate(std::u16string& dn) {
  sk_if_cert_InitContextApp(m_pContext.get(), 0, 0);
  *m_pResult = SK_RESULT_AREA{};
  m_pResult->wMarker = kMatchMarker;
  Configure();
  const char16_t* answer = SS_SetMatchedContextExt(m_pResult.get(), "", "", "", kSkMatchChoose);
  if (!Answered(answer)) {
    // Code and text are read together before a dialog opens, since the last error is library state
    // that a later call could replace.
    const int code = sk_if_GetLastErrorCode();
    const std::string message = LastErrorText();
    switch (code) {
      case kSkErrorCancelled:
        ShowMessage("공인인증 선택을 취소하였습니다.");
        return 0;
      case kSkErrorUnusable:
        // The one failure that returns without a dialog.
        return kSelectError;
      case kSkErrorWrongPassword:
        ShowMessage(fmt::format("[{}]", message));
        return kSelectWrongPassword;
      case kSkErrorNoCertificate:
        ShowMessage(fmt::format("{} [2500]", message));
        return kSelectError;
      default:
        ShowMessage(fmt::format("{} [{}]", message, code));
        return kSelectError;
    }
  }
  dn = platform::Cp949ToUtf16(m_pResult->szSubjectDN);
  const int preset = sk_if_cert_preset_context(m_pContext.get(), m_pResult.get());
  // The bounded scan stays inside the field even when it contains no zero byte.
  SetSessionValue(std::string_view(m_pResult->szSessionValue,
                                   strnlen(m_pResult->szSessionValue, kSessionValueSize - 1)));
  if (preset < 0) {
    ShowMessage(LastErrorText());
    return 0;
  }
  // Cleared first so the identity of an earlier selection can't survive when the new DN lacks the
  // searched text or the extraction fails.
  m_strIdentity.clear();
  if (dn.find(u"CrossCert") != std::u16string::npos) {
    char identity[256] = {};
    if (sk_if_CertExtract(m_pResult->certificate, m_pResult->nCertificateLength, kSkItemIdentity,
                          identity, sizeof(identity)) >= 0)
      m_strIdentity = platform::Cp949ToUtf16(identity);
  }
  return 1;
}

int CZvkCertContext::RestoreCertificate(std::u16string_view serviceKey,
                                        std::u16string_view password, int certificateLogin) {
  CZvkCertyEncyptTable* certify = TakeTables();
  if (certify != nullptr) certify->SetCertify(m_user.certificateCode);
  // A user with code 0 has no certificate to restore, which counts as success. The 0 just stored
  // in the certify table makes AppendLoginSignature write 'N' later.
  if (m_user.certificateCode == 0) return 1;

  int result = kSetupFailed;
  WipedText key{platform::Utf16ToCp949(serviceKey)};
  if (sk_if_cert_InitContextApp(m_pContext.get(), 0, 0) < 0 || SS_UnsetMatchedContext() == 0 ||
      SS_SetServiceMode(NetConfig().certServiceName.c_str(), key.text.c_str()) == 0) {
    Log(result, "RestoreCertificate");
    return result;
  }
  sk_if_SetPasswordEncMode(kPasswordEncMode);

  const std::u16string userDn =
      platform::Utf8ToUtf16(platform::TrimRight(platform::Utf16ToUtf8(m_user.dn)));
  const std::string dnAnsi = platform::Utf16ToCp949(userDn);
  // A certificate login proves itself with the session value kept from earlier, any other login
  // with the typed password. The copy lives until the method returns and is then wiped.
  WipedText secret{certificateLogin != 0 ? SessionValue() : platform::Utf16ToCp949(password)};
  *m_pResult = SK_RESULT_AREA{};
  m_pResult->wMarker = kMatchMarker;
  // Only a session value goes into the area; a password stays in the one wiped copy.
  if (certificateLogin != 0)
    std::memcpy(m_pResult->szSessionValue, m_sessionValue.data(), kSessionValueSize);
  // snprintf cuts a DN that is too long for the field and still terminates it; the uncut DN goes
  // to the match call separately.
  std::snprintf(m_pResult->szMatchDN, sizeof(m_pResult->szMatchDN), "%s", dnAnsi.c_str());
  Configure();

  const char16_t* answer = SS_SetMatchedContextExt(m_pResult.get(), dnAnsi.c_str(), nullptr,
                                                   secret.text.c_str(), kSkMatchRestore);
  if (!Answered(answer)) {
    // Each library error becomes its own kRestore code, and any other becomes 0. No dialog is
    // shown here, unlike in SelectCertificate, so telling the user is left to the caller.
    switch (sk_if_GetLastErrorCode()) {
      case kSkErrorCancelled:
        result = kRestoreCancelled;
        break;
      case kSkErrorUnusable:
        result = kRestoreUnusable;
        break;
      case kSkErrorWrongPassword:
        result = kRestoreWrongPassword;
        break;
      case kSkErrorNoCertificate:
        result = kRestoreNoCertificate;
        break;
      default:
        result = 0;
        break;
    }
  } else if (WithoutBlanks(platform::Cp949ToUtf16(m_pResult->szSubjectDN)) !=
             WithoutBlanks(userDn)) {
    // A successful match is not enough: the subject that came back must equal the DN of the user's
    // record, blanks aside, before the context is preset.
    result = kNotTheUsersCertificate;
  } else if (sk_if_cert_preset_context(m_pContext.get(), m_pResult.get()) < 0) {
    // Drops the match again so that a failed restore leaves no matched context behind.
    SS_UnsetMatchedContext();
    result = kSetupFailed;
  } else {
    // A certificate login replaces the kept session value with the one now in the result area; a
    // password login leaves it untouched.
    if (certificateLogin != 0)
      SetSessionValue(std::string_view(m_pResult->szSessionValue,
                                       strnlen(m_pResult->szSessionValue, kSessionValueSize - 1)));
    result = 1;
  }
  Log(result, "RestoreCertificate");
  return result;
}

// Mode 1 yields a 4-byte little-endian signature length, the signature, then the body; mode 2
// yields just the library's output. For a 10-byte body and a 256-byte signature, mode 1 gives 4 +
// 256 + 10 = 270 bytes. On failure `out` is left as it was.
bool CZvkCertContext::SignBody(int mode, const uint8_t* body, int length,
                               std::vector<uint8_t>& out) {
  if ((mode != 1 && mode != 2) || length < 0 || (length > 0 && body == nullptr)) return false;
  // The library takes a mutable pointer, so it gets a copy. This also allows `body` to point into
  // `out`, which is cleared later.
  std::vector<uint8_t> input(body, body + length);
  _UString in{length, input.data()};
  std::vector<uint8_t> room(static_cast<size_t>(length) + kSignedRoom);
  // `length` goes in as the capacity, here body length + 16384, and comes back as the number of
  // bytes written, which the code below relies on.
  _UString signature{static_cast<int>(room.size()), room.data()};
  const int result = mode == 1
                         ? sk_if_cert_SignData_notEncode(m_pContext.get(), 0, &in, &signature, 0)
                         : sk_if_cert_SignData(m_pContext.get(), "", &in, &signature);
  if (result != 0) {
    m_controller.WriteNetLog(
        fmt::format("[SignBody] mode = {}, code = {}", mode, sk_if_GetLastErrorCode()));
    return false;
  }
  out.clear();
  if (mode == 1) {
    out.resize(4);
    zvknet::WriteLe32(out.data(), static_cast<uint32_t>(signature.length));
    out.insert(out.end(), room.begin(), room.begin() + signature.length);
    out.insert(out.end(), input.begin(), input.end());
  } else {
    out.assign(room.begin(), room.begin() + signature.length);
  }
  return true;
}

// Here 0 means success, as in SignBody. `error` is set only on failure and `signature` only on
// success; the content of `r` is not passed to the caller.
bool CZvkCertContext::SignWithR(const std::string& data, std::vector<uint8_t>& signature,
                                std::string& error) {
  std::vector<uint8_t> input(data.begin(), data.end());
  _UString in{static_cast<int>(input.size()), input.data()};
  std::vector<uint8_t> room(input.size() + kSignedRoom);
  _UString out{static_cast<int>(room.size()), room.data()};
  std::vector<uint8_t> rRoom(kSignedRoom);
  _UString r{static_cast<int>(rRoom.size()), rRoom.data()};
  if (sk_if_cert_SignDataWithR(m_pContext.get(), "", &in, &out, &r) != 0) {
    error = LastErrorText();
    return false;
  }
  signature.assign(room.begin(), room.begin() + out.length);
  std::fill(rRoom.begin(), rRoom.end(), 0);
  return true;
}

// Appends 'N' alone, or 'Y' followed by the signed login id. A failed signature also ends in 'N',
// so nothing is written before the signing result is known.
void CZvkCertContext::AppendLoginSignature(CZvkNetBufferEx& packet) {
  CZvkCertyEncyptTable* certify = m_controller.CertifyTable();
  if (certify == nullptr || certify->GetCertify() == 0) {
    packet.WriteByte('N');
    return;
  }
  // The limit counts UTF-16 units, not bytes: a Hangul syllable is one unit here but two bytes in
  // CP949, so the signed text can be longer than the limit.
  const std::u16string id = m_user.userId.substr(0, kMaxLoginIdLength);
  const std::string ansi = platform::Utf16ToCp949(id);
  std::vector<uint8_t> signedId;
  if (!SignBody(2, reinterpret_cast<const uint8_t*>(ansi.data()), static_cast<int>(ansi.size()),
                signedId)) {
    packet.WriteByte('N');
    return;
  }
  packet.WriteByte('Y');
  packet.WriteBytes(signedId.data(), static_cast<int32_t>(signedId.size()));
}

// Returns 1 whether or not an address was found, so callers have to check for empty text.
int CZvkCertContext::GetMacAddress(std::u16string& text) {
  char buffer[kMacRoom] = {};
  text.clear();
  if (sk_if_GetMacAddress(buffer, sizeof(buffer), 0) == 0) return 1;
  std::string upper(buffer, strnlen(buffer, sizeof(buffer)));
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF. "0a-1b" becomes "0A-1B".
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  text = platform::Cp949ToUtf16(upper);
  return 1;
}
