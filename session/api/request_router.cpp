/*
 * Passes the host's TR requests and real-time registrations to the session's network objects and
 * sorts what comes back. A reply frame is tried as a server message first, then as the answer to a
 * fixed query, and only then goes to the host as data. Requests and registrations made before
 * their network object exists return 0. Connection notices reach the host first and the session
 * registry second.
 */
#include "session/api/request_router.h"

#include <fmt/format.h>

#include <string>

#include "platform/text.h"
#include "session/api/api_helpers.h"
#include "session/api/market_queries.h"
#include "session/api/qzs_openapi_notify.h"
#include "session/api/session_registry.h"
#include "session/decoders/auto_net_buffer.h"
#include "session/net/auto_mng.h"
#include "session/net/net_mng_ctrl.h"
#include "session/net/packet.h"
#include "session/net_buffer.h"

namespace zvkapi {

void CRequestRouter::RouteReply(CZvkNetBufferEx& buffer) {
  const ReplyFrame frame(buffer);
  const int32_t windowId = frame.WindowId();
  // Two header words make the code: 760 and 100 give 760100. A frame whose first word is 0x7FF2,
  // as in the login phase, would give at least 32754000 and fail the range check.
  const int trCode = frame.WordAt(4) * 1000 + frame.WordAt(6);
  const int controlId = static_cast<int8_t>(frame.ByteAt(12));
  CZvkNetMngCtrlEx* log = c_.m_pSessionNetMng ? c_.m_pSessionNetMng.get() : c_.m_pLoginNetMng.get();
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
  // The second reader is tried only when the first finds no message. The text is a local, so the
  // pointer that the host gets is valid only during the callback.
  if (buffer.GetReplyMessage(message) == 1 || buffer.GetReplyMessage2(message) == 1) {
    if (c_.m_pNotify != nullptr) c_.m_pNotify->OnReceiveMessage(trCode, message.c_str(), windowId);
    return;
  }
  // Set after the message readers, wherever they left the cursor. Offset 20 is where the login
  // test finds "data" in a reply whose body starts with four zero bytes.
  buffer.m_nCursor = 20;
  if (queries_.ParseFixedReply(trCode, &buffer)) return;
  if (c_.m_pNotify != nullptr) c_.m_pNotify->OnReceiveData(trCode, &buffer);
}

int CRequestRouter::QZS_Request(int windowId, int trCode, CZvkNetBufferEx* request) {
  if (!c_.m_pSessionNetMng) return 0;
  // The parser is in place for the window before the request goes out, so the reply cannot come
  // first.
  c_.m_pSessionNetMng->SetParser(windowId, c_.m_pParser);
  const bool hasData = request != nullptr && request->m_pData != nullptr && request->m_nLength > 0;
  return c_.m_pSessionNetMng->SendRequest(
      trCode, windowId, hasData ? reinterpret_cast<const char*>(request->m_pData) : nullptr,
      hasData ? request->m_nLength : 0);
}

void CRequestRouter::AttachWindowID(int windowId) {
  if (c_.m_pSessionNetMng) c_.m_pSessionNetMng->SetParser(windowId, c_.m_pParser);
}

int CRequestRouter::QZS_RealRegist(int autoId, const std::u16string& codes) {
  if (!c_.m_pAutoMng) return 0;
  if (c_.m_pSessionNetMng)
    c_.m_pSessionNetMng->WriteNetLog(
        std::string_view(fmt::format("QZS_RealRegist, nAutoID = ({})", autoId)));
  std::vector<std::u16string> list = SplitCodes(codes);
  // Recorded before RegistAuto gets the list through a non-const pointer. "005930;;000660;" adds
  // two codes, 005930 and 000660.
  m_arrRealCodes.insert(m_arrRealCodes.end(), list.begin(), list.end());
  return c_.m_pAutoMng->RegistAuto(autoId, &list, c_.m_pParser);
}

int CRequestRouter::QZS_RealUnRegist(int autoId, const std::u16string& codes) {
  if (!c_.m_pAutoMng) return 0;
  std::vector<std::u16string> list = SplitCodes(codes);
  return c_.m_pAutoMng->UnRegistAuto(autoId, &list, c_.m_pParser);
}

void CRequestRouter::ReceiveAUTONotify(CZvkAUTONetBuffer* object) {
  if (c_.m_pNotify != nullptr && object != nullptr) c_.m_pNotify->OnReceiveRealData(object);
}

void CRequestRouter::ReceiveSpecialInfo(int code) {
  c_.Notify(code, kSystemInfo);
  registry_.OnSpecialInfo(code);
}

void CRequestRouter::ReceiveSpecialInfo2(int code, int loginNumber, int maximum) {
  const std::string text =
      loginNumber == 0 ? std::string("동일 아이디로 다른 사용자가 접속하였습니다.")
                       : fmt::format("동일 아이디로 {} 번째 접속입니다. 최대 접속 수는 {} 입니다.",
                                     loginNumber, maximum);
  c_.Notify(code, platform::Utf8ToUtf16(text));
}

}  // namespace zvkapi
