#pragma once
// The stand-in trading control library: the binary form of its exports (KHOpenAPI_*) and the
// control interface (KHSIM_*) that tests and the demo use to drive its simulated broker. The
// program never calls the control functions; it loads the library by path and calls only the
// KHOpenAPI_ exports. Everything runs on the loop of the thread that created the control.
//
// Binary form: every control method is an extern "C" export with the control's name and
// argument order on a control handle; texts in are zero-terminated UTF-16, text results go into
// a caller buffer (size in char16_t, zero-terminated, cut to fit) and the export answers the
// full length in char16_t, so a caller with a short buffer asks again. The nine events go to the
// functions of the event table given at creation, in the control's order, always later on the
// creating thread's loop, never inside a method call; no event reaches a destroyed control.
// Control texts of KHSIM_ are UTF-8 (JSON where noted).

#include <cstdint>

#define KHSIM_API __attribute__((visibility("default")))

extern "C" {

typedef struct KHOpenAPIControl* KHOpenAPIHandle;

// The control's events, in its order; a null entry is skipped.
struct KHOpenAPIEvents {
  void* context;
  void (*OnReceiveTrData)(void* context, const char16_t* sScrNo, const char16_t* sRQName,
                          const char16_t* sTrCode, const char16_t* sRecordName,
                          const char16_t* sPrevNext, int32_t nDataLength,
                          const char16_t* sErrorCode, const char16_t* sMessage,
                          const char16_t* sSplmMsg);
  void (*OnReceiveRealData)(void* context, const char16_t* sRealKey, const char16_t* sRealType,
                            const char16_t* sRealData);
  void (*OnReceiveMsg)(void* context, const char16_t* sScrNo, const char16_t* sRQName,
                       const char16_t* sTrCode, const char16_t* sMsg);
  void (*OnReceiveChejanData)(void* context, const char16_t* sGubun, int32_t nItemCnt,
                              const char16_t* sFIdList);
  void (*OnEventConnect)(void* context, int32_t nErrCode);
  void (*OnReceiveInvestRealData)(void* context, const char16_t* sRealKey);
  void (*OnReceiveRealCondition)(void* context, const char16_t* sTrCode, const char16_t* strType,
                                 const char16_t* strConditionName,
                                 const char16_t* strConditionIndex);
  void (*OnReceiveTrCondition)(void* context, const char16_t* sScrNo, const char16_t* strCodeList,
                               const char16_t* strConditionName, int32_t nIndex, int32_t nNext);
  void (*OnReceiveConditionVer)(void* context, int32_t lRet, const char16_t* sMsg);
};

// ----- the control (KHOpenAPI_) -----
// Null when the calling thread has no loop.
KHSIM_API KHOpenAPIHandle KHOpenAPI_Create(const KHOpenAPIEvents* events);
KHSIM_API void KHOpenAPI_Destroy(KHOpenAPIHandle control);
KHSIM_API int32_t KHOpenAPI_CommConnect(KHOpenAPIHandle control);
KHSIM_API int32_t KHOpenAPI_CommRqData(KHOpenAPIHandle control, const char16_t* sRQName,
                                       const char16_t* sTrCode, int32_t nPrevNext,
                                       const char16_t* sScreenNo);
KHSIM_API void KHOpenAPI_SetInputValue(KHOpenAPIHandle control, const char16_t* sID,
                                       const char16_t* sValue);
KHSIM_API int32_t KHOpenAPI_GetCommData(KHOpenAPIHandle control, const char16_t* sTrCode,
                                        const char16_t* sRecordName, int32_t nIndex,
                                        const char16_t* sItemName, char16_t* buffer, int32_t size);
KHSIM_API int32_t KHOpenAPI_GetRepeatCnt(KHOpenAPIHandle control, const char16_t* sTrCode,
                                         const char16_t* sRecordName);
KHSIM_API int32_t KHOpenAPI_GetCommRealData(KHOpenAPIHandle control, const char16_t* sCode,
                                            int32_t nFid, char16_t* buffer, int32_t size);
KHSIM_API int32_t KHOpenAPI_GetChejanData(KHOpenAPIHandle control, int32_t nFid, char16_t* buffer,
                                          int32_t size);
KHSIM_API int32_t KHOpenAPI_SendOrder(KHOpenAPIHandle control, const char16_t* sRQName,
                                      const char16_t* sScreenNo, const char16_t* sAccNo,
                                      int32_t nOrderType, const char16_t* sCode, int32_t nQty,
                                      int32_t nPrice, const char16_t* sHogaGb,
                                      const char16_t* sOrgOrderNo);
KHSIM_API int32_t KHOpenAPI_SendOrderCredit(KHOpenAPIHandle control, const char16_t* sRQName,
                                            const char16_t* sScreenNo, const char16_t* sAccNo,
                                            int32_t nOrderType, const char16_t* sCode, int32_t nQty,
                                            int32_t nPrice, const char16_t* sHogaGb,
                                            const char16_t* sCreditGb, const char16_t* sLoanDate,
                                            const char16_t* sOrgOrderNo);
KHSIM_API int32_t KHOpenAPI_SetRealReg(KHOpenAPIHandle control, const char16_t* sScreenNo,
                                       const char16_t* sCodeList, const char16_t* sFidList,
                                       const char16_t* sOptType);
KHSIM_API int32_t KHOpenAPI_KOA_Functions(KHOpenAPIHandle control, const char16_t* sFunctionName,
                                          const char16_t* sParam, char16_t* buffer, int32_t size);
KHSIM_API int32_t KHOpenAPI_GetLoginInfo(KHOpenAPIHandle control, const char16_t* sTag,
                                         char16_t* buffer, int32_t size);
KHSIM_API int32_t KHOpenAPI_GetCodeListByMarket(KHOpenAPIHandle control, const char16_t* sMarket,
                                                char16_t* buffer, int32_t size);
KHSIM_API int32_t KHOpenAPI_GetMasterCodeName(KHOpenAPIHandle control, const char16_t* sCode,
                                              char16_t* buffer, int32_t size);
KHSIM_API int32_t KHOpenAPI_GetMasterLastPrice(KHOpenAPIHandle control, const char16_t* sCode,
                                               char16_t* buffer, int32_t size);
KHSIM_API int32_t KHOpenAPI_GetMarketType(KHOpenAPIHandle control, const char16_t* sCode);
KHSIM_API int32_t KHOpenAPI_GetConnectState(KHOpenAPIHandle control);
KHSIM_API int32_t KHOpenAPI_GetSFutureList(KHOpenAPIHandle control, const char16_t* sBaseAssetCode,
                                           char16_t* buffer, int32_t size);

// ----- the control interface (KHSIM_) -----
enum {
  KHSIM_OK = 0,
  KHSIM_ERR_INVALID_ARGUMENT = 1,
  KHSIM_ERR_NO_CONTROL = 2,  // needs a created control
};

// Back to the built-in scenario; scripts, orders, registrations and counters are forgotten.
KHSIM_API int32_t KHSIM_Reset(void);
// Replaces the scenario: {"user": {"id", "name"}, "accounts": [{"no", "passwordRegistered"}],
// "loginInfo": {key: text}, "serverGubun": "1" (mock) or "0", "codeLists": {"0": [{"code",
// "name", "price", "marketType"}], "10": [...]}, "positions": [...], "replies": {TR: reply},
// "feeds": {realType: {code: {fid: text}}}}. A reply is {"record": name, "fields": {...},
// "rows": [...], "rows2": [...]}; rows2 are read with the reply's record name, rows with any
// other. OPT10001, OPT10004, OPW00018 and OPT10075 without a table are made from the code list,
// the positions and the open orders. With "universe": true (the built-in one) the code lists
// also hold every stock of the demo universe (standins/universe) that they do not list.
// "orders": {"fill": "auto", "fillDelayMs": n} (the built-in one) fills each accepted order in
// full after n ms; "manual" leaves it to KHSIM_FillOrder.
KHSIM_API int32_t KHSIM_LoadScenario(const char* json);
KHSIM_API int32_t KHSIM_SetReply(const char* trCode, const char* replyJson);
// The next CommConnect ends with this code (0 success, -100, -101, -106, ...).
KHSIM_API int32_t KHSIM_ScriptLogin(int32_t code);
// The next CommRqData of that TR ("*": of any): {"result": "reply" | "error" | "silent",
// "code": n (the result of an error), "errorCode", "message", "splmMsg" (of the reply), "msg"
// (raised as OnReceiveMsg for the request's name before the reply)}.
KHSIM_API int32_t KHSIM_ScriptRequest(const char* trCode, const char* outcomeJson);
// The next SendOrder or SendOrderCredit: {"result": "accept" | "error" | "refuse", "code": n,
// "message": text}. An error returns its code at once; a refusal answers with the message and
// the code as the reply's error code; an accepted order gets its number and a receipt notice.
KHSIM_API int32_t KHSIM_ScriptOrder(const char* outcomeJson);
// Fills an accepted order: a fill notice (gubun "0"), a balance notice (gubun "1") and the real
// type "잔고"; the positions and open orders follow.
KHSIM_API int32_t KHSIM_FillOrder(int32_t orderNo, int32_t qty, int32_t price);
// Raw notices and feeds: {fid: text}.
KHSIM_API int32_t KHSIM_PushChejan(const char* gubun, const char* fidsJson);
KHSIM_API int32_t KHSIM_PushReal(const char* realKey, const char* realType, const char* fidsJson);
// The connection ends (-106).
KHSIM_API int32_t KHSIM_DropConnection(void);
KHSIM_API int32_t KHSIM_RaiseMsg(const char* scrNo, const char* rqName, const char* trCode,
                                 const char* msg);
// The version-update prompt: a top-level "#32770" window "opstarter" with the notice as a
// child's text.
KHSIM_API int32_t KHSIM_ShowUpdatePrompt(void);
// While on, CommConnect opens the login window ("Edit" children for id, password and
// certificate password, then the "Button" of the login); its button's click starts the scripted
// login.
KHSIM_API int32_t KHSIM_SetLoginWindow(int32_t enabled);
// JSON into the buffer (answers the full length): {"connected", "lastRequest": {"rqName",
// "trCode", "screenNo", "inputs": [[id, value]...]}, "orders": [...], "realRegs": [...],
// "koaCalls": [...], "loginWindowTexts": [...]}.
KHSIM_API int32_t KHSIM_GetState(char* buffer, int32_t size);
// How often an export was called.
KHSIM_API int32_t KHSIM_CallCount(const char* exportName);

}  // extern "C"
