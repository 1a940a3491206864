#pragma once
// The stand-in Kyobo control's own control interface: tests and the demo drive its simulated
// broker through these functions; the program never calls them (it binds only the control's
// methods, comm_agent_api.h). Texts are UTF-8, structured arguments JSON.
// Every function answers KYSIM_OK or an error code unless it says otherwise.

#include <cstdint>

#define KYSIM_API __attribute__((visibility("default")))

extern "C" {

enum {
  KYSIM_OK = 1,
  KYSIM_ERR_INVALID_ARGUMENT = -1,
  KYSIM_ERR_NO_CONTROL = -2,  // no control made yet, or no loop on the calling thread
};

// Back to the built-in scenario, or to "scenario.json" in the library's folder or in the program
// folder's "Kyobo" folder when one exists;
// scripts, registrations, counters and the recorded calls are forgotten.
KYSIM_API int32_t KYSIM_Reset(void);
// {"user": {"id", "name"}, "accounts": [{"no", "name", "password", "summary": {...},
//  "profit": {...}}], "stocks": [{"code", "fullCode", "market", "fids": {"1": ...}}],
//  "positions": [{"acno", "itms_code", ...}], "orders": [{"acno", "oder_no", ...}],
//  "pageSize": n, "universe": true | false}; with "universe" (the built-in one) the stocks also
//  hold every stock of the demo universe (standins/universe) that they do not list, each filled
//  on order, and a universe stock listed without "fids" quotes as the universe does.
KYSIM_API int32_t KYSIM_LoadScenario(const char* json);
// The next log-in result: {"result": 1 | 0, "delayMs": n}. Without one a log-in succeeds.
KYSIM_API int32_t KYSIM_ScriptLogin(const char* outcomeJson);
// The outcome of the next request (TR, FID query or order):
// {"result": "reply" | "refuse" | "empty" | "silent", "delayMs": n}. "refuse" answers 0 to the
// call; "empty" sends the reply with data of length 0; "silent" sends nothing.
KYSIM_API int32_t KYSIM_ScriptRequest(const char* outcomeJson);
// Sends a TR reply as given: {"reqId", "trCode", "data" (text written as code page 949 bytes),
// "prevNext", "errorCode", "message", "splmMsg"}.
KYSIM_API int32_t KYSIM_AnswerTr(const char* replyJson);
// Sends a FID reply as given: {"reqId", "trCode", "rows": [["text", ...], ...], "preNext",
// "preNextString", "errorCode", "msg"}.
KYSIM_API int32_t KYSIM_AnswerFid(const char* replyJson);
// Pushes a real-time record of raw code page 949 bytes to every control registered for the code
// and type. Answers the number of controls notified.
KYSIM_API int32_t KYSIM_PushRaw(const char* code, int32_t realType, const char* bytes,
                                int32_t length);
// Writes a record of type 20, 21, 151, 160, 162 or 163 from field values by the stand-in's own
// layouts ({"price": 50000, "priceclr": "+", ...}; type 21 takes "levels": [{...}, ...]) and
// pushes it as KYSIM_PushRaw does.
KYSIM_API int32_t KYSIM_PushRecord(const char* code, int32_t realType, const char* fieldsJson);
// The state CommGetConnectState answers (0, 1 or 2); a successful log-in sets 1.
KYSIM_API int32_t KYSIM_SetConnectState(int32_t state);
// The broker software's windows on the calling thread: the update prompt ("#32770" "알림"), the
// notice window ("#32770" "공지사항", closed by WM_CLOSE) and the log-in dialog ("#32770"
// "ProvestK" with a log-in button, an "ID로그인" button and three "Edit" children; it records
// what is typed, and a click on its first button starts the scripted log-in). Answers 1 while the
// window exists, 0 otherwise, for KYSIM_IsWindowShown.
KYSIM_API int32_t KYSIM_ShowUpdatePrompt(void);
KYSIM_API int32_t KYSIM_ShowNotice(void);
KYSIM_API int32_t KYSIM_ShowLoginDialog(void);
KYSIM_API int32_t KYSIM_IsWindowShown(const char* title);
// The calls the controls received, in order, and what the log-in dialog was given, as JSON
// ({"calls": [{"call": "CommRqData", ...}], "dialog": {...}}); passwords appear only as the
// dialog's typed texts. Copies at most size - 1 bytes and answers the full length.
KYSIM_API int32_t KYSIM_Calls(char* buffer, int32_t size);

}  // extern "C"
