// The control's methods as the wrapper binds them (comm_agent_api.h) and the
// control interface of kyobo_sim.h, over the simulated broker. Nothing leaves an export as an
// exception: a failure answers 0, an empty text or an error code.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <string>

#include "standins/kyobocontrol/comm_agent_api.h"
#include "platform/text.h"
#include "standins/kyobocontrol/kyobo_sim.h"
#include "standins/kyobocontrol/sim_broker.h"

// C linkage keeps each name unmangled so it can be looked up by its plain name, and default
// visibility exports it even when the library is built with hidden symbols.
#define KYOBO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using kyobo_sim::SimBroker;

// A null text becomes an empty one, so the broker methods see a missing argument and an empty
// argument alike.
std::string Narrow(const char16_t* text) {
  return text ? platform::Utf16ToUtf8(text) : std::string();
}

std::string Arg(const char* text) { return text ? std::string(text) : std::string(); }

// Returns a pointer into the control's own TextResult, so the caller frees nothing but must copy
// the text before the next text-returning call on the same control overwrites it. The control must
// not be null, which is why the exports test it before they get here.
const char16_t* Keep(KyoboControl* control, const std::string& text) {
  control->TextResult = platform::Utf8ToUtf16(text);
  return control->TextResult.c_str();
}

// Runs fn and turns anything it throws into the fallback, because an exception must not cross the
// C boundary. Callers spell out Result where the fallback is nullptr or an enum value, since
// deduction would otherwise take that type as the return type.
template <class Result, class Fn>
Result Guard(Result fallback, Fn&& fn) noexcept {
  try {
    return fn();
  } catch (...) {
    return fallback;
  }
}

// A null array gives an empty list whatever the count says, and a null element becomes an empty
// text, so the remaining elements keep their positions.
std::vector<std::string> FidList(const char16_t* const* fids, int32_t count) {
  std::vector<std::string> list;
  for (int32_t i = 0; fids && i < count; ++i) list.push_back(Narrow(fids[i]));
  return list;
}

// Builds the comma-separated number list that CommFidData splits again: "4" and "13" give "4,13",
// and an empty list gives an empty text.
std::string Join(const std::vector<std::string>& texts) {
  std::string joined;
  for (const auto& text : texts) joined += (joined.empty() ? "" : ",") + text;
  return joined;
}

}  // namespace

// ----- the control's methods -----

KYOBO_EXPORT KyoboControl* KyoboControl_Create(platform::HWND hostWindow,
                                               const KyoboControlEvents* events) {
  // The broker hands back the base type, but it allocated a KyoboControl, so the downcast is
  // valid; a null result stays null. The caller owns the control until it passes it to
  // KyoboControl_Destroy.
  return Guard<KyoboControl*>(nullptr, [&]() -> KyoboControl* {
    auto* made = SimBroker::Instance().Create(hostWindow, events);
    return static_cast<KyoboControl*>(made);
  });
}

KYOBO_EXPORT void KyoboControl_Destroy(KyoboControl* control) {
  // Guard needs a value to return, hence the 0 that is then dropped. A null control passes through
  // because the broker's Destroy ignores it. Texts obtained from the control die with it.
  Guard(0, [&] {
    SimBroker::Instance().Destroy(control);
    return 0;
  });
}

// A 1 means only that the log-in was taken up; whether it succeeded arrives later through
// OnReceiveLogInYN.
KYOBO_EXPORT int32_t ConnectLogin(KyoboControl* control) {
  if (!control) return 0;
  return Guard(0, [&] { return SimBroker::Instance().ConnectLogin(*control); });
}

// The control is only tested for null: the state is asked of the shared broker, not of this
// control.
KYOBO_EXPORT int32_t CommGetConnectState(KyoboControl* control) {
  return control ? SimBroker::Instance().ConnectState() : 0;
}

// Answers an empty text before a successful log-in and for keys other than USER_ID and USER_NAME.
KYOBO_EXPORT const char16_t* GetLoginInfo(KyoboControl* control, const char16_t* sKey) {
  if (!control) return u"";
  return Guard<const char16_t*>(
      u"", [&] { return Keep(control, SimBroker::Instance().LoginInfo(Narrow(sKey))); });
}

KYOBO_EXPORT int32_t GetAccountCount(KyoboControl* control) {
  return control ? SimBroker::Instance().AccountCount() : 0;
}

// An index outside the account list, or a call before log-in, gives an empty text rather than an
// error.
KYOBO_EXPORT const char16_t* GetAccountNo(KyoboControl* control, int32_t nIndex) {
  if (!control) return u"";
  return Guard<const char16_t*>(
      u"", [&] { return Keep(control, SimBroker::Instance().AccountNo(nIndex)); });
}

KYOBO_EXPORT const char16_t* GetAccInfo(KyoboControl* control, const char16_t* sAccNo,
                                        int32_t nInfoType) {
  if (!control) return u"";
  return Guard<const char16_t*>(u"", [&] {
    return Keep(control, SimBroker::Instance().AccInfo(Narrow(sAccNo), nInfoType));
  });
}

KYOBO_EXPORT const char16_t* GetMarketGb(KyoboControl* control, const char16_t* sCode) {
  if (!control) return u"";
  return Guard<const char16_t*>(
      u"", [&] { return Keep(control, SimBroker::Instance().MarketGb(Narrow(sCode))); });
}

// Cuts the six-character code out of the longer forms: "KR7123456007" gives "123456" from position
// 3, and "A123456" gives "123456" from position 1. Shorter texts come back unchanged.
KYOBO_EXPORT const char16_t* GetShortCode(KyoboControl* control, const char16_t* sFullCode) {
  if (!control) return u"";
  return Guard<const char16_t*>(u"", [&] {
    const std::string code = Narrow(sFullCode);
    // This test has to come before the general length test, which would cut "R71234" out of
    // "KR7123456007".
    if (code.size() >= 9 && code.starts_with("KR")) return Keep(control, code.substr(3, 6));
    if (code.size() >= 7) return Keep(control, code.substr(1, 6));
    return Keep(control, code);
  });
}

KYOBO_EXPORT const char16_t* Encrypt(KyoboControl* control, int32_t nType, const char16_t* sText) {
  if (!control) return u"";
  return Guard<const char16_t*>(u"", [&] {
    // Only the type is recorded, so the plain text being encrypted does not show up in what
    // KYSIM_Calls returns.
    SimBroker::Instance().Record({{"call", "Encrypt"}, {"type", nType}});
    return Keep(control, SimBroker::Instance().Encrypt(nType, Narrow(sText)));
  });
}

KYOBO_EXPORT int32_t CommRqData(KyoboControl* control, const char16_t* sTrCode,
                                const char* sInputData, int32_t nLength, int32_t bEncrypt,
                                int32_t bPublic, int32_t nPrevNext, const char16_t* sDestination,
                                const char16_t* sScreenNo) {
  // The length is checked before the cast to size_t, where a negative value would become a huge
  // one. A null pointer is accepted only together with length 0.
  if (!control || nLength < 0 || (!sInputData && nLength > 0)) return 0;
  return Guard(0, [&] {
    // The input is taken as nLength bytes rather than up to a terminator, so the fixed offsets the
    // broker reads at stay right even if a zero byte occurs.
    const std::string input(sInputData ? sInputData : "", static_cast<size_t>(nLength));
    // The answer is the request id that the later OnReceiveTrData carries, or 0 when the request
    // is refused. The encryption, public, destination and screen arguments do not reach the
    // broker.
    return SimBroker::Instance().CommRqData(*control, Narrow(sTrCode), input, nPrevNext);
  });
}

// Makes one "name=value;" part of a query key: "9030" and "123456" give "9030=123456;". Parts are
// joined by the caller, who must copy each one first because the next call reuses the same buffer.
KYOBO_EXPORT const char16_t* FidQueryKeyPartMake(KyoboControl* control, const char16_t* sFidNum,
                                                 const char16_t* sValue) {
  if (!control) return u"";
  return Guard<const char16_t*>(
      u"", [&] { return Keep(control, Narrow(sFidNum) + "=" + Narrow(sValue) + ";"); });
}

KYOBO_EXPORT int32_t FidSimpleQueryMake(KyoboControl* control, const char16_t** varQuery,
                                        const char16_t* sKeyString,
                                        const char16_t* const* varFidList, int32_t nFidCount) {
  if (!control || !varQuery || nFidCount <= 0) return 0;
  return Guard(0, [&] {
    // Key "GID=1000;9030=123456;" with numbers 4 and 13 gives "S|GID=1000;9030=123456;|4,13", the
    // form CommFidData takes apart.
    const std::string query = "S|" + Narrow(sKeyString) + "|" + Join(FidList(varFidList, nFidCount));
    // The query has its own buffer, so text-returning calls leave it intact; the next query made
    // on this control replaces it. If building it throws, varQuery is left untouched.
    control->QueryResult = platform::Utf8ToUtf16(query);
    *varQuery = control->QueryResult.c_str();
    return 1;
  });
}

KYOBO_EXPORT int32_t FidArrayQueryMake(KyoboControl* control, const char16_t** varQuery,
                                       const char16_t* sKeyString,
                                       const char16_t* const* varFidList, int32_t nFidCount,
                                       const char16_t* sPreNextString, int32_t nPreNext,
                                       int32_t nRequestCount) {
  if (!control || !varQuery || nFidCount <= 0 || nRequestCount <= 0) return 0;
  return Guard(0, [&] {
    // Key "GID=1012;", numbers 1 and 4, no continuation text, flag 0 and 20 rows give
    // "A|GID=1012;|1,4||0|20". The broker answers from the key and the number list only, so the
    // last three parts do not limit the rows.
    const std::string query = "A|" + Narrow(sKeyString) + "|" +
                              Join(FidList(varFidList, nFidCount)) + "|" +
                              Narrow(sPreNextString) + "|" + std::to_string(nPreNext) + "|" +
                              std::to_string(nRequestCount);
    control->QueryResult = platform::Utf8ToUtf16(query);
    *varQuery = control->QueryResult.c_str();
    return 1;
  });
}

KYOBO_EXPORT int32_t CommFidData(KyoboControl* control, const char16_t* sInputData,
                                 int32_t nLength, const char16_t* sScreenNo) {
  if (!control || !sInputData) return 0;
  // The query is read up to its terminator; nLength and the screen number have no effect.
  return Guard(0, [&] { return SimBroker::Instance().CommFidData(*control, Narrow(sInputData)); });
}

KYOBO_EXPORT int32_t CommSetBroad(KyoboControl* control, const char16_t* sCode,
                                  int32_t nRealType, platform::HWND hWnd) {
  if (!control) return 0;
  return Guard(0, [&] {
    // The window is passed on because the broker accepts a registration only for the control's own
    // window.
    return SimBroker::Instance().CommSetBroad(*control, Narrow(sCode), nRealType, hWnd);
  });
}

KYOBO_EXPORT int32_t CommRemoveBroad(KyoboControl* control, const char16_t* sCode,
                                     int32_t nRealType, int32_t nReserved) {
  if (!control) return 0;
  return Guard(0, [&] {
    return SimBroker::Instance().CommRemoveBroad(*control, Narrow(sCode), nRealType);
  });
}

KYOBO_EXPORT int32_t SendOrder(KyoboControl* control, const char16_t* sScreenNo,
                               const char16_t* sAccNo, const char16_t* sAccPwd,
                               int32_t nOrderType, const char16_t* sStockCode, int32_t nQty,
                               int32_t nPrice, int32_t nJangTimeGb, const char16_t* sBidPriceCode,
                               int32_t nCondType, const char16_t* sOrgOrderNo, int32_t bIsCredit,
                               const char16_t* sCreditType, int32_t nCreditOrderCode,
                               const char16_t* sCreditLoanDate) {
  if (!control) return 0;
  return Guard(0, [&] {
    // These member names are the ones the broker's SendOrder and its order notices read, so a
    // rename has to be made on both sides. accPwd is expected to be a token from Encrypt with type
    // 1, not the plain password.
    const nlohmann::json order = {
        {"accNo", Narrow(sAccNo)},          {"accPwd", Narrow(sAccPwd)},
        {"orderType", nOrderType},          {"stockCode", Narrow(sStockCode)},
        {"qty", nQty},                      {"price", nPrice},
        {"jangTimeGb", nJangTimeGb},        {"bidPriceCode", Narrow(sBidPriceCode)},
        {"condType", nCondType},            {"orgOrderNo", Narrow(sOrgOrderNo)},
        {"isCredit", bIsCredit != 0},       {"creditType", Narrow(sCreditType)},
        {"creditOrderCode", nCreditOrderCode}, {"creditLoanDate", Narrow(sCreditLoanDate)}};
    // Answers the request id, not the order number, which arrives in the reply's data.
    return SimBroker::Instance().SendOrder(*control, order);
  });
}

// ----- the control interface -----

KYOBO_EXPORT int32_t KYSIM_Reset(void) {
  return Guard<int32_t>(KYSIM_ERR_INVALID_ARGUMENT, [] { return SimBroker::Instance().Reset(); });
}

KYOBO_EXPORT int32_t KYSIM_LoadScenario(const char* json) {
  // A null text turns into an empty one, which does not parse as JSON, so it is answered with the
  // same error as malformed text.
  return Guard<int32_t>(KYSIM_ERR_INVALID_ARGUMENT,
               [&] { return SimBroker::Instance().LoadScenario(Arg(json)); });
}

KYOBO_EXPORT int32_t KYSIM_ScriptLogin(const char* outcomeJson) {
  return Guard<int32_t>(KYSIM_ERR_INVALID_ARGUMENT,
               [&] { return SimBroker::Instance().ScriptLogin(Arg(outcomeJson)); });
}

KYOBO_EXPORT int32_t KYSIM_ScriptRequest(const char* outcomeJson) {
  return Guard<int32_t>(KYSIM_ERR_INVALID_ARGUMENT,
               [&] { return SimBroker::Instance().ScriptRequest(Arg(outcomeJson)); });
}

KYOBO_EXPORT int32_t KYSIM_AnswerTr(const char* replyJson) {
  return Guard<int32_t>(KYSIM_ERR_INVALID_ARGUMENT,
               [&] { return SimBroker::Instance().AnswerTr(Arg(replyJson)); });
}

KYOBO_EXPORT int32_t KYSIM_AnswerFid(const char* replyJson) {
  return Guard<int32_t>(KYSIM_ERR_INVALID_ARGUMENT,
               [&] { return SimBroker::Instance().AnswerFid(Arg(replyJson)); });
}

KYOBO_EXPORT int32_t KYSIM_PushRaw(const char* code, int32_t realType, const char* bytes,
                                   int32_t length) {
  // Rejects a negative length before it is cast to size_t; null bytes with length 0 push an empty
  // record.
  if (length < 0 || (!bytes && length > 0)) return KYSIM_ERR_INVALID_ARGUMENT;
  return Guard<int32_t>(KYSIM_ERR_INVALID_ARGUMENT, [&] {
    return SimBroker::Instance().PushRaw(Arg(code), realType,
                                         std::string(bytes ? bytes : "", static_cast<size_t>(length)));
  });
}

KYOBO_EXPORT int32_t KYSIM_PushRecord(const char* code, int32_t realType, const char* fieldsJson) {
  return Guard<int32_t>(KYSIM_ERR_INVALID_ARGUMENT, [&] {
    return SimBroker::Instance().PushRecord(Arg(code), realType, Arg(fieldsJson));
  });
}

KYOBO_EXPORT int32_t KYSIM_SetConnectState(int32_t state) {
  return SimBroker::Instance().SetConnectState(state);
}

KYOBO_EXPORT int32_t KYSIM_ShowUpdatePrompt(void) {
  // These three window functions fall back to KYSIM_ERR_NO_CONTROL, the same code the broker
  // returns when it cannot make the window.
  return Guard<int32_t>(KYSIM_ERR_NO_CONTROL, [] { return SimBroker::Instance().ShowUpdatePrompt(); });
}

KYOBO_EXPORT int32_t KYSIM_ShowNotice(void) {
  return Guard<int32_t>(KYSIM_ERR_NO_CONTROL, [] { return SimBroker::Instance().ShowNotice(); });
}

KYOBO_EXPORT int32_t KYSIM_ShowLoginDialog(void) {
  return Guard<int32_t>(KYSIM_ERR_NO_CONTROL, [] { return SimBroker::Instance().ShowLoginDialog(); });
}

KYOBO_EXPORT int32_t KYSIM_IsWindowShown(const char* title) {
  return Guard(0, [&] { return SimBroker::Instance().IsWindowShown(Arg(title)) ? 1 : 0; });
}

KYOBO_EXPORT int32_t KYSIM_Calls(char* buffer, int32_t size) {
  return Guard(0, [&] {
    const std::string text = SimBroker::Instance().Calls();
    // A null buffer or a size of 0 only measures, so a caller can ask for the length first and
    // call again with that length plus one for the terminator.
    if (buffer && size > 0) {
      // The size is known to be positive here, so size - 1 cannot wrap. With 120 bytes of text and
      // a size of 50, 49 bytes are copied, the terminator goes to index 49 and the answer is 120.
      const size_t length = std::min(text.size(), static_cast<size_t>(size) - 1);
      std::memcpy(buffer, text.data(), length);
      buffer[length] = '\0';
    }
    return static_cast<int32_t>(text.size());
  });
}

#undef KYOBO_EXPORT
