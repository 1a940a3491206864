#pragma once
// The stand-in broker API library: the layout of the block that its data and real-time notices
// point to, the result codes of its simulated broker, and the control interface that tests and
// the demo use to drive that broker. The program never calls the control functions; it loads the
// library by path and calls only the QZA_ exports. Control texts are UTF-8 (JSON where noted).

#include <cstdint>

#define QZASIM_API __attribute__((visibility("default")))

extern "C" {

// What lParam of the data notice (base + 6) and the real-time notice (base + 7) points to, valid
// while the notice is handled. The DSO or AUTO id starts at byte 12: UTF-16 (at most 26
// characters, zero-terminated) when the library was initialised for Unicode, else 8-bit text (at
// most 26 bytes, zero-terminated) in the same bytes.
struct QZA_NOTICE_BLOCK {
  int32_t nReqId;     // request id (data) or registration id (real-time)
  int32_t nRowCount;  // rows of the first output block
  int32_t nReserved;
  union {
    char16_t szWideId[26];
    char szAnsiId[52];
  };
};
static_assert(sizeof(QZA_NOTICE_BLOCK) == 64);

// Result codes of the simulated broker. 1000 is success; request and registration ids start
// above 1000. A text getter answers 1000 when it wrote its buffer and 0 when it had nothing.
enum {
  QZASIM_OK = 1000,
  QZASIM_ERR_NOT_INITIALIZED = 1,
  QZASIM_ERR_NOT_CONNECTED = 2,
  QZASIM_ERR_INVALID_ARGUMENT = 3,
  QZASIM_ERR_UNKNOWN_TR = 4,
  QZASIM_ERR_REQUEST_COUNT = 5,  // its text contains "요청 카운트"
  QZASIM_ERR_REFUSED = 6,
  QZASIM_ERR_NO_DATA = 7,
  QZASIM_ERR_UNKNOWN_USER = 11,
  QZASIM_ERR_WRONG_PASSWORD = 12,
  QZASIM_ERR_WRONG_CERT_PASSWORD = 13,
  QZASIM_ERR_ACCOUNT_PASSWORD = 14,
  QZASIM_ERR_UNKNOWN_ACCOUNT = 15,
  QZASIM_ERR_UNKNOWN_CODE = 16,
  QZASIM_ERR_ORDER_QTY = 17,
  QZASIM_ERR_SELL_QTY = 18,
  QZASIM_ERR_NO_ORDER = 19,
  QZASIM_ERR_DEPOSIT = 20,
  QZASIM_ERR_AUTO_REGIST = 21,
  QZASIM_ERR_NOT_REGISTERED = 22,
  QZASIM_ERR_NOT_LOADED = 23,  // the control function needs a loaded scenario or a loop
  QZASIM_ERR_TIMEOUT = 104,
  QZASIM_ERR_FAILED = 201,
};

// Back to the built-in scenario: every window, registration, script, order and counter is
// forgotten; the library is not initialised afterwards.
QZASIM_API int32_t QZASIM_Reset(void);
// Replaces the scenario (user, accounts, code lists, reply tables, feeds, order rules). The
// built-in one is the default; a file "scenario.json" in the API folder replaces it at QZA_Initial.
// With "universe": true (the built-in one) the code lists also hold every stock of the demo
// universe (standins/universe) that the scenario does not list itself.
// Its user's "dummyCertPassword" (default "90817263", the tools' simulation-server password) is
// taken in place of the certificate password. Its "serverKind" is the server kind the library
// registers with a running tray after a login (default 3, simulated trading). Its
// "feedIntervalMs", when given, sets the feed clock as QZASIM_SetFeedInterval does (0: no feed).
QZASIM_API int32_t QZASIM_LoadScenario(const char* json);
QZASIM_API int32_t QZASIM_LoadScenarioFile(const char* path);
// The reply table of one DSO id: {"OutBlock1": [{"field": value, "_attr": {"field": 2}}], ...}.
// "id|code" is the table of that id for one stock. A request that names by "jongcode" a stock
// that the demo universe added, and has no table of its own, gets the id's table made over to the
// stock: its code, and its price levels moved by the stock's price less the table's (its first
// current price, else the price of the scenario's first stock). The scenario's own stocks get the
// table as it stands.
QZASIM_API int32_t QZASIM_SetReply(const char* dsoId, const char* blocksJson);
// Queues the outcome of the next request of that DSO id ("*": of any id):
// {"result": "reply" | "refuse" | "limit" | "timeout" | "error" | "silent" | "kind",
//  "code": n, "message": "...", "delayMs": n}. "refuse" and "limit" make QZA_Request fail (limit
// with the request-count text); "timeout", "error" and "kind" send the error notice (104, 201,
// or the given code) after delayMs (time-out: the QZA_SetTimeout interval by default); "silent"
// sends nothing at all.
QZASIM_API int32_t QZASIM_Script(const char* dsoId, const char* outcomeJson);
// The outcome of the next accepted login: {"result": "success" | "fail" | "timeout" | "refuse",
// "code": n, "delayMs": n}. Without one, the credentials decide.
QZASIM_API int32_t QZASIM_ScriptLogin(const char* outcomeJson);
// The next `count` registrations of that AUTO id fail.
QZASIM_API int32_t QZASIM_FailRegistAuto(const char* autoId, int32_t count);
// Without a push, every registered AUTO id is fed once a second on the library's own clock: the
// scenario's feed of its key, or for a stock of the code list the id's feed made over to that
// stock's code, price levels (the base and limit prices too) and the time.
// Makes the blocks the current data of the AUTO id and sends the real-time notice to every window
// registered for (autoId, key) or for (autoId, ""). Null or empty blocks: the scenario's feed of
// that id and key. Answers the number of windows notified.
QZASIM_API int32_t QZASIM_PushAuto(const char* autoId, const char* key, const char* blocksJson);
// Sends the system notice `code` (26 restart, 27-31 progress, 34 lost, 35 regained) with its text.
QZASIM_API int32_t QZASIM_PostSystemNotice(int32_t code);
// Sends message base + `offset` with the given parameters, as is (for notices about unknown
// requests and unknown error kinds).
QZASIM_API int32_t QZASIM_PostNotice(int32_t offset, int64_t wParam, int64_t lParam);
// Fills `qty` of an open order at `price` (0: its order price): fill notice on AUTO 70 and an
// account notice on AUTO 74.
QZASIM_API int32_t QZASIM_FillOrder(int32_t orderNo, int32_t qty, int32_t price);
// The interval of the real-time feed clock in milliseconds (1000 after a reset); 0 stops it, for
// a test of a feed that goes quiet.
QZASIM_API int32_t QZASIM_SetFeedInterval(int32_t intervalMs);
// 0: the id text of notice blocks follows the Unicode flag of QZA_Initial; 1: always UTF-16;
// 2: always 8-bit.
QZASIM_API int32_t QZASIM_SetIdTextForm(int32_t form);
// JSON texts into the caller's buffer (zero-terminated, cut to fit); the answer is the full
// length in bytes without the terminator. State: initialisation, login, windows, registrations,
// orders and positions, the release flag of the last request (never a password). Inputs: the input blocks of the last request of that
// DSO id, as the library received them.
QZASIM_API int32_t QZASIM_GetState(char* buffer, int32_t size);
QZASIM_API int32_t QZASIM_GetInputs(const char* dsoId, char* buffer, int32_t size);
// How often an export was called since the last reset.
QZASIM_API int32_t QZASIM_CallCount(const char* exportName);

}  // extern "C"
