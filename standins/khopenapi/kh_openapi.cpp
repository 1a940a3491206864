// The stand-in trading control (kh_sim.h): the KHOpenAPI_ exports and the KHSIM_ control
// interface over the simulated broker of sim_control.h, one per loaded library. Loop thread only:
// the control, its windows and its events live on the loop of the thread that created the control.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "platform/text.h"
#include "standins/khopenapi/kh_sim.h"
#include "standins/khopenapi/sim_control.h"

#define KH_EXPORT extern "C" KHSIM_API

namespace kh_sim {

std::string Utf8(const char16_t* text) {
  return text ? platform::Utf16ToUtf8(text) : std::string();
}

int32_t CopyOut(const std::string& utf8, char16_t* buffer, int32_t size) {
  const std::u16string text = platform::Utf8ToUtf16(utf8);
  if (buffer && size > 0) {
    const size_t length = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::copy_n(text.data(), length, buffer);
    buffer[length] = u'\0';
  }
  return static_cast<int32_t>(text.size());
}

}  // namespace kh_sim

using kh_sim::Sim;
using kh_sim::Utf8;

#define KH_COUNT(name) Sim::Instance().Count(name)

KH_EXPORT KHOpenAPIHandle KHOpenAPI_Create(const KHOpenAPIEvents* events) {
  KH_COUNT("KHOpenAPI_Create");
  kh_sim::LoadFolderScenario();
  return Sim::Instance().Create(events);
}

KH_EXPORT void KHOpenAPI_Destroy(KHOpenAPIHandle control) { Sim::Instance().Destroy(control); }

KH_EXPORT int32_t KHOpenAPI_CommConnect(KHOpenAPIHandle control) {
  KH_COUNT("KHOpenAPI_CommConnect");
  return control ? Sim::Instance().CommConnect(control) : -10;
}

KH_EXPORT int32_t KHOpenAPI_CommRqData(KHOpenAPIHandle control, const char16_t* sRQName,
                                       const char16_t* sTrCode, int32_t,
                                       const char16_t* sScreenNo) {
  KH_COUNT("KHOpenAPI_CommRqData");
  if (!control) return -10;
  return Sim::Instance().CommRqData(control, Utf8(sRQName), Utf8(sTrCode), Utf8(sScreenNo));
}

KH_EXPORT void KHOpenAPI_SetInputValue(KHOpenAPIHandle, const char16_t* sID,
                                       const char16_t* sValue) {
  KH_COUNT("KHOpenAPI_SetInputValue");
  Sim::Instance().SetInputValue(Utf8(sID), Utf8(sValue));
}

KH_EXPORT int32_t KHOpenAPI_GetCommData(KHOpenAPIHandle, const char16_t*,
                                        const char16_t* sRecordName, int32_t nIndex,
                                        const char16_t* sItemName, char16_t* buffer, int32_t size) {
  return kh_sim::CopyOut(Sim::Instance().GetCommData(Utf8(sRecordName), nIndex, Utf8(sItemName)),
                         buffer, size);
}

KH_EXPORT int32_t KHOpenAPI_GetRepeatCnt(KHOpenAPIHandle, const char16_t*,
                                         const char16_t* sRecordName) {
  return Sim::Instance().GetRepeatCnt(Utf8(sRecordName));
}

KH_EXPORT int32_t KHOpenAPI_GetCommRealData(KHOpenAPIHandle, const char16_t* sCode, int32_t nFid,
                                            char16_t* buffer, int32_t size) {
  return kh_sim::CopyOut(Sim::Instance().GetCommRealData(Utf8(sCode), nFid), buffer, size);
}

KH_EXPORT int32_t KHOpenAPI_GetChejanData(KHOpenAPIHandle, int32_t nFid, char16_t* buffer,
                                          int32_t size) {
  return kh_sim::CopyOut(Sim::Instance().GetChejanData(nFid), buffer, size);
}

KH_EXPORT int32_t KHOpenAPI_SendOrder(KHOpenAPIHandle control, const char16_t* sRQName,
                                      const char16_t* sScreenNo, const char16_t* sAccNo,
                                      int32_t nOrderType, const char16_t* sCode, int32_t nQty,
                                      int32_t nPrice, const char16_t* sHogaGb,
                                      const char16_t* sOrgOrderNo) {
  KH_COUNT("KHOpenAPI_SendOrder");
  if (!control) return -10;
  return Sim::Instance().SendOrder(control, {{"rqName", Utf8(sRQName)},
                                             {"screenNo", Utf8(sScreenNo)},
                                             {"accNo", Utf8(sAccNo)},
                                             {"orderType", nOrderType},
                                             {"code", Utf8(sCode)},
                                             {"qty", nQty},
                                             {"price", nPrice},
                                             {"hogaGb", Utf8(sHogaGb)},
                                             {"orgOrderNo", Utf8(sOrgOrderNo)}});
}

KH_EXPORT int32_t KHOpenAPI_SendOrderCredit(KHOpenAPIHandle control, const char16_t* sRQName,
                                            const char16_t* sScreenNo, const char16_t* sAccNo,
                                            int32_t nOrderType, const char16_t* sCode, int32_t nQty,
                                            int32_t nPrice, const char16_t* sHogaGb,
                                            const char16_t* sCreditGb, const char16_t* sLoanDate,
                                            const char16_t* sOrgOrderNo) {
  KH_COUNT("KHOpenAPI_SendOrderCredit");
  if (!control) return -10;
  return Sim::Instance().SendOrder(control, {{"rqName", Utf8(sRQName)},
                                             {"screenNo", Utf8(sScreenNo)},
                                             {"accNo", Utf8(sAccNo)},
                                             {"orderType", nOrderType},
                                             {"code", Utf8(sCode)},
                                             {"qty", nQty},
                                             {"price", nPrice},
                                             {"hogaGb", Utf8(sHogaGb)},
                                             {"creditGb", Utf8(sCreditGb)},
                                             {"loanDate", Utf8(sLoanDate)},
                                             {"orgOrderNo", Utf8(sOrgOrderNo)}});
}

KH_EXPORT int32_t KHOpenAPI_SetRealReg(KHOpenAPIHandle, const char16_t* sScreenNo,
                                       const char16_t* sCodeList, const char16_t* sFidList,
                                       const char16_t* sOptType) {
  KH_COUNT("KHOpenAPI_SetRealReg");
  return Sim::Instance().SetRealReg(Utf8(sScreenNo), Utf8(sCodeList), Utf8(sFidList),
                                    Utf8(sOptType));
}

KH_EXPORT int32_t KHOpenAPI_KOA_Functions(KHOpenAPIHandle, const char16_t* sFunctionName,
                                          const char16_t* sParam, char16_t* buffer, int32_t size) {
  KH_COUNT("KHOpenAPI_KOA_Functions");
  return kh_sim::CopyOut(Sim::Instance().KoaFunctions(Utf8(sFunctionName), Utf8(sParam)), buffer,
                         size);
}

KH_EXPORT int32_t KHOpenAPI_GetLoginInfo(KHOpenAPIHandle, const char16_t* sTag, char16_t* buffer,
                                         int32_t size) {
  return kh_sim::CopyOut(Sim::Instance().LoginInfo(Utf8(sTag)), buffer, size);
}

KH_EXPORT int32_t KHOpenAPI_GetCodeListByMarket(KHOpenAPIHandle, const char16_t* sMarket,
                                                char16_t* buffer, int32_t size) {
  return kh_sim::CopyOut(Sim::Instance().CodeList(Utf8(sMarket)), buffer, size);
}

KH_EXPORT int32_t KHOpenAPI_GetMasterCodeName(KHOpenAPIHandle, const char16_t* sCode,
                                              char16_t* buffer, int32_t size) {
  const nlohmann::json* item = Sim::Instance().CodeItem(Utf8(sCode));
  return kh_sim::CopyOut(item ? item->value("name", "") : "", buffer, size);
}

KH_EXPORT int32_t KHOpenAPI_GetMasterLastPrice(KHOpenAPIHandle, const char16_t* sCode,
                                               char16_t* buffer, int32_t size) {
  const nlohmann::json* item = Sim::Instance().CodeItem(Utf8(sCode));
  return kh_sim::CopyOut(item ? std::to_string(item->value("price", int64_t{0})) : "", buffer,
                         size);
}

KH_EXPORT int32_t KHOpenAPI_GetMarketType(KHOpenAPIHandle, const char16_t* sCode) {
  return Sim::Instance().MarketType(Utf8(sCode));
}

KH_EXPORT int32_t KHOpenAPI_GetConnectState(KHOpenAPIHandle) {
  return Sim::Instance().Connected() ? 1 : 0;
}

KH_EXPORT int32_t KHOpenAPI_GetSFutureList(KHOpenAPIHandle, const char16_t*, char16_t* buffer,
                                           int32_t size) {
  return kh_sim::CopyOut("", buffer, size);
}

// ----- control interface -----

namespace {

nlohmann::json ParseOr(const char* text, nlohmann::json fallback) {
  if (!text) return fallback;
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  return parsed.is_discarded() ? fallback : parsed;
}

}  // namespace

KH_EXPORT int32_t KHSIM_Reset(void) {
  Sim::Instance().Reset();
  return KHSIM_OK;
}

KH_EXPORT int32_t KHSIM_LoadScenario(const char* json) {
  return json && Sim::Instance().LoadScenario(json) ? KHSIM_OK : KHSIM_ERR_INVALID_ARGUMENT;
}

KH_EXPORT int32_t KHSIM_SetReply(const char* trCode, const char* replyJson) {
  nlohmann::json reply = ParseOr(replyJson, nlohmann::json());
  if (!trCode || !reply.is_object()) return KHSIM_ERR_INVALID_ARGUMENT;
  Sim::Instance().SetReply(trCode, std::move(reply));
  return KHSIM_OK;
}

KH_EXPORT int32_t KHSIM_ScriptLogin(int32_t code) {
  Sim::Instance().ScriptLogin(code);
  return KHSIM_OK;
}

KH_EXPORT int32_t KHSIM_ScriptRequest(const char* trCode, const char* outcomeJson) {
  nlohmann::json outcome = ParseOr(outcomeJson, nlohmann::json());
  if (!trCode || !outcome.is_object()) return KHSIM_ERR_INVALID_ARGUMENT;
  Sim::Instance().ScriptRequest(trCode, std::move(outcome));
  return KHSIM_OK;
}

KH_EXPORT int32_t KHSIM_ScriptOrder(const char* outcomeJson) {
  nlohmann::json outcome = ParseOr(outcomeJson, nlohmann::json());
  if (!outcome.is_object()) return KHSIM_ERR_INVALID_ARGUMENT;
  Sim::Instance().ScriptOrder(std::move(outcome));
  return KHSIM_OK;
}

KH_EXPORT int32_t KHSIM_FillOrder(int32_t orderNo, int32_t qty, int32_t price) {
  return Sim::Instance().FillOrder(orderNo, qty, price);
}

KH_EXPORT int32_t KHSIM_PushChejan(const char* gubun, const char* fidsJson) {
  nlohmann::json fids = ParseOr(fidsJson, nlohmann::json());
  if (!gubun || !fids.is_object()) return KHSIM_ERR_INVALID_ARGUMENT;
  return Sim::Instance().PushChejan(gubun, fids);
}

KH_EXPORT int32_t KHSIM_PushReal(const char* realKey, const char* realType, const char* fidsJson) {
  if (!realKey || !realType) return KHSIM_ERR_INVALID_ARGUMENT;
  return Sim::Instance().PushReal(realKey, realType, ParseOr(fidsJson, nlohmann::json()));
}

KH_EXPORT int32_t KHSIM_DropConnection(void) { return Sim::Instance().Drop(); }

KH_EXPORT int32_t KHSIM_RaiseMsg(const char* scrNo, const char* rqName, const char* trCode,
                                 const char* msg) {
  auto arg = [](const char* t) { return t ? std::string(t) : std::string(); };
  return Sim::Instance().RaiseMsgNow(arg(scrNo), arg(rqName), arg(trCode), arg(msg));
}

KH_EXPORT int32_t KHSIM_ShowUpdatePrompt(void) { return Sim::Instance().ShowUpdatePrompt(); }

KH_EXPORT int32_t KHSIM_SetLoginWindow(int32_t enabled) {
  Sim::Instance().SetLoginWindow(enabled != 0);
  return KHSIM_OK;
}

KH_EXPORT int32_t KHSIM_GetState(char* buffer, int32_t size) {
  const std::string text = Sim::Instance().State().dump();
  if (buffer && size > 0) {
    const size_t length = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
  }
  return static_cast<int32_t>(text.size());
}

KH_EXPORT int32_t KHSIM_CallCount(const char* exportName) {
  return exportName ? Sim::Instance().Calls(exportName) : 0;
}

#undef KH_COUNT
#undef KH_EXPORT
