/*
 * Takes a login from the end of the update run to the host's login result. OnFinishDownload loads
 * the code tables, restores the certificate on real servers and opens the session connection; once
 * that is up, a posted message leads to OnSendLoginData, which registers the user, runs the fixed
 * queries and reports the result. m_bLoginResultOwed is set before connecting and cleared by
 * whichever comes first, the finished registration or the disconnect notice. The waits pump the
 * same thread's loop, so other handlers can run in the middle of a registration.
 */
#include "session/api/session_registry.h"

#include <chrono>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/message_loop.h"
#include "platform/text.h"
#include "session/api/api_helpers.h"
#include "session/api/market_queries.h"
#include "session/api/qzs_openapi_notify.h"
#include "session/codes/code_table_mng.h"
#include "session/codes/wide_field.h"
#include "session/net/auto_mng.h"
#include "session/net/cert_context.h"
#include "session/net/net_mng_ctrl.h"
#include "session/net/packet.h"
#include "session/net_buffer.h"
#include "session/user/user_info.h"

namespace zvkapi {
namespace {

struct ComCodeChannel {
  int code;
  char channel;
};
// The first match wins, so a code must appear once. Code 155 gives '1'; 156 is not listed and
// falls back to 'P', the same as code 0.
constexpr ComCodeChannel kChannels[] = {
    {0, 'P'},   {155, '1'}, {161, 'C'}, {165, 'D'}, {172, 'E'}, {176, 'F'}, {179, 'G'}, {181, 'H'},
    {183, 'J'}, {185, 'K'}, {187, 'L'}, {189, 'M'}, {201, 'N'}, {203, 'O'}, {206, 'Q'}, {209, 'R'},
    {211, 'S'}, {213, 'T'}, {215, 'U'}, {217, 'W'}, {218, 'X'}, {221, 'Y'}, {265, '2'}, {375, '3'},
    {430, '4'}, {580, '5'}, {650, '6'}, {701, '7'}, {808, '8'}, {910, '9'}};

}  // namespace

char ChannelOfComCode(int code) {
  for (const auto& entry : kChannels)
    if (entry.code == code) return entry.channel;
  return 'P';
}

int CSessionRegistry::OnFinishDownload() {
  c_.Notify(31, u"파일 다운로드가 완료되었습니다.");
  c_.m_VerDownAgent.Stop();
  CZvkCodeTableMng::GetCodeTableMng()->LoadCodeTable(static_cast<EnumApiMode>(c_.m_nApiMode),
                                                     c_.m_strBasePath);
  c_.m_bSessionReady = 1;
  // Simulated servers skip the certificate; their passwords stay until SendLoginData wipes them.
  if (c_.m_bMotu == 0 && c_.m_pSessionNetMng) {
    CZvkCertContext& certificate = c_.m_pSessionNetMng->Certificate();
    if (c_.m_bCertLogin == 1) certificate.SetSessionValue(c_.m_CertSessionValue);
    const int r = certificate.RestoreCertificate(c_.m_strServiceModeKey, c_.m_strCertPassword,
                                                 c_.m_bCertLogin);
    // Restored (or refused): the caller's certificate password has served its purpose.
    c_.WipePasswords();
    // The host gets the error as a positive notice code, so -5 arrives as 5, and no session
    // connection is tried.
    if (r < 0) {
      c_.Notify(-r, u"공인인증 오류");
      return 0;
    }
  }
  c_.m_nWindowID = CApiContext::kSessionWindowID;
  if (!c_.m_pSessionNetMng) return 0;
  c_.m_pSessionNetMng->SetParser(CApiContext::kSessionWindowID, c_.m_pParser);
  CZvkNetMngCtrlEx::m_pNetMngCtrl = c_.m_pSessionNetMng.get();
  // The old manager is destroyed before the new one is built; a plain assignment would build the
  // new one while the old still existed.
  c_.m_pAutoMng.reset();
  c_.m_pAutoMng = std::make_unique<CZvkAUTOMng>();
  const _TUserInfo& user = *c_.m_pLoginUserInfo;
  const std::string address = platform::Utf16ToCp949(zvk::FieldText(user.szServerIP));
  // The host learns how this session start ends: OnLoginResult after the registration, or the
  // stopped login when the network layer gives the connection up first.
  c_.m_bLoginResultOwed = true;
  if (c_.m_pSessionNetMng->Connect(address, user.nNetPort, 1, address, user.nAutoPort, 1, 1) != 1)
    c_.m_pSessionNetMng->ReconnectAfterFailedConnect();
  return 0;
}

void CSessionRegistry::OnApiConnect() {
  if (c_.m_hWnd != nullptr)
    platform::PostMessage(c_.m_hWnd, CApiContext::WM_SEND_LOGIN_DATA, 0, 0);
}

void CSessionRegistry::WaitForFlag(const int32_t& flag) {
  platform::MessageLoop* loop = platform::MessageLoop::Current();
  if (loop == nullptr) return;
  const platform::Clock& clock = loop->GetClock();
  const auto start = clock.Monotonic();
  // A clock that does not move by itself (a test's) is also bounded in real time: nothing hangs.
  const auto realStart = std::chrono::steady_clock::now();
  const auto limit = std::chrono::milliseconds(CApiContext::kFixedQueryWaitMs);
  // The flag is set by a reply handled inside ProcessDue on this same thread, so it needs no lock.
  // Running out of time is not reported: the caller simply goes on.
  while (flag == 0 && !loop->QuitRequested()) {
    if (clock.Monotonic() - start >= limit) return;
    if (std::chrono::steady_clock::now() - realStart >= limit) return;
    loop->ProcessDue();
  }
}

int CSessionRegistry::OnSendLoginData() {
  // Reached again when a wait further down pumps the loop and a second registration message is
  // due. Several such messages set the same flag and lead to one further run.
  if (m_bRegistering) {
    m_bRegistrationDeferred = true;
    return 0;
  }
  m_bRegistering = true;
  SendLoginData();
  // Flags left from an earlier registration would end the waits below before the new replies
  // arrive.
  queries_.ClearQueryDone();
  if (c_.m_bMotu == 1) {
    queries_.SetSimulatedMarkets();
  } else {
    if (c_.m_nApiMode != 0 && c_.m_nApiMode != 2) {
      queries_.Query_865021();
      WaitForFlag(queries_.QueryDone()[2]);
    }
    queries_.Query_760024();
    WaitForFlag(queries_.QueryDone()[3]);
  }
  // Cleared before the callback, so a disconnect notice that comes during or after it cannot
  // report a stopped login as well.
  c_.m_bLoginResultOwed = false;
  if (c_.m_pNotify != nullptr) c_.m_pNotify->OnLoginResult(0);
  if (c_.m_bOrderCert == 0)
    queries_.Query_204036();
  else
    queries_.Query_Special_DSO();
  m_bRegistering = false;
  // Posted rather than called, so the next registration starts from the loop after this one has
  // returned.
  if (m_bRegistrationDeferred) {
    m_bRegistrationDeferred = false;
    if (c_.m_hWnd != nullptr)
      platform::PostMessage(c_.m_hWnd, CApiContext::WM_SEND_LOGIN_DATA, 0, 0);
  }
  return 0;
}

int CSessionRegistry::SendLoginData() {
  if (!c_.m_pSessionNetMng) return 0;
  const _TUserInfo& user = *c_.m_pLoginUserInfo;
  auto ansi = [](std::u16string_view text) { return platform::Utf16ToCp949(text); };
  std::string body;
  // Cut to 8 bytes after the conversion, then padded with blanks: "user01" becomes "user01" and
  // two blanks.
  std::string id = ansi(zvk::FieldText(user.szUserID)).substr(0, 8);
  id.resize(8, ' ');
  body += id;
  const std::u16string_view gubun = zvk::FieldText(user.szJijumGubun);
  // The blank is part of the comparison, so "0 " gives 1 and "9 " gives 2, while "01" or an empty
  // field gives 8.
  const int32_t kind = gubun.substr(0, 2) == u"0 " ? 1 : gubun.substr(0, 2) == u"9 " ? 2 : 8;
  char kindBytes[4];
  zvknet::WriteLe32(reinterpret_cast<uint8_t*>(kindBytes), static_cast<uint32_t>(kind));
  body.append(kindBytes, 4);
  body += '0';
  body += ChannelOfComCode(c_.m_nComCode);
  PutField(body, ansi(zvk::FieldText(user.szJijumCode)), 5);
  PutField(body, ansi(zvk::FieldText(user.szUserName)), 6);
  PutField(body, ansi(zvk::FieldText(user.szRunLevel)), 2);
  PutField(body, ansi(zvk::FieldText(user.szJuminNum)), 13);
  PutField(body, ansi(zvk::FieldText(user.szBujumCode)), 3);
  PutField(body, ansi(zvk::FieldText(user.szChurijumCode)), 5);
  // Offset 48 of the packet: 'f' for the first registration, 'r' for later ones.
  body += m_nRegistCount == 0 ? 'f' : 'r';
  body += '1';
  PutField(body, c_.VersionCode(), 3);
  std::u16string mac = u"000000000000";
  c_.m_pSessionNetMng->Certificate().GetMacAddress(mac);
  if (mac.empty()) mac = u"000000000000";
  std::string macText = ansi(mac);
  // Twelve digits become six pairs, 001122AABBCC to 00:11:22:AA:BB:CC, which fills the 17-byte
  // field exactly. Text of another length goes in unpaired.
  if (macText.size() == 12) {
    std::string paired;
    for (size_t i = 0; i < 12; i += 2) {
      if (i > 0) paired += ':';
      paired.append(macText, i, 2);
    }
    macText = paired;
  }
  PutField(body, macText, 17);
  PutField(body, ansi(zvk::FieldText(user.szCustomerID)), 10);
  // These blanks bring the fixed part to 100 bytes; the signature, or 'N' on simulated servers,
  // starts at offset 100.
  body.append(20, ' ');
  CZvkNetBufferEx packet;
  packet.Allocate(4096);
  packet.m_nCursor = 0;
  packet.WriteBytes(body.data(), static_cast<int32_t>(body.size()));
  if (c_.m_bMotu == 1)
    packet.WriteByte('N');
  else
    c_.m_pSessionNetMng->Certificate().AppendLoginSignature(packet);
  packet.WriteByte('N');
  Wipe(body);
  const int result = c_.m_pSessionNetMng->SendUserRegist(
      c_.m_nWindowID, reinterpret_cast<const char*>(packet.m_pData), packet.m_nLength);
  // The whole capacity is cleared, not just the used length, because the packet holds personal
  // fields. SendUserRegist must be done with the bytes by the time it returns.
  std::memset(packet.m_pData, 0, static_cast<size_t>(packet.m_nCapacity));
  // Works as a flag more than a count: it goes from 0 to 1 whatever the send returned, and stays
  // there.
  if (m_nRegistCount == 0) m_nRegistCount = 1;
  // The connection is registered: the passwords have served their purpose.
  c_.WipePasswords();
  return result;
}

void CSessionRegistry::OnSpecialInfo(int code) {
  if (code != CZvkNetMngCtrlEx::kNoticeDisconnected || !c_.m_bLoginResultOwed) return;
  c_.m_bLoginResultOwed = false;
  if (c_.m_pNotify != nullptr) c_.m_pNotify->OnLoginResult(CApiContext::kLoginStopped);
}

}  // namespace zvkapi
