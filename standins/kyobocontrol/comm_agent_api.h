#pragma once
// The binary form of the Kyobo CommAgent control on this platform, as the wrapper binds it from
// libKyoboControl.so in the control folder (by absolute path).
//
// - Every method is an extern "C" export with the control's name and argument order, taking the
//   control handle first. Texts are zero-terminated UTF-16 (const char16_t*); a text result is
//   held by the handle and stays valid until the next call on the handle that returns a text.
// - The input record of CommRqData is bytes with their length (it may hold zero bytes).
// - FID lists are arrays of texts with their count; a made query comes back through *varQuery
//   (valid like a text result).
// - Real-time data arrive as the wide text of the record's code page 949 bytes, with the byte
//   length; TR data likewise. A zero byte travels as U+0000, so the byte length, not a
//   terminator, tells where the record ends. FID replies arrive as rows of texts, row after row.
// - KyoboControl_Create makes the control's window as the last child of the given host window and
//   keeps the event table (copied). The four events run later on the creating thread's loop,
//   never inside a call of the wrapper.

#include <cstdint>

#include "platform/message_windows.h"

extern "C" {

struct KyoboControl;

struct KyoboControlEvents {
  void* Context;
  void (*OnReceiveLogInYN)(void* context, int32_t nLogInYN);
  void (*OnReceiveTrData)(void* context, int32_t nRqID, const char16_t* sTrCode,
                          const char16_t* sData, int32_t nDataLength, const char16_t* sPreNext,
                          const char16_t* sErrorCode, const char16_t* sMessage,
                          const char16_t* sSplmMsg);
  void (*OnReceiveFidData)(void* context, int32_t nRqID, const char16_t* sTrCode,
                           const char16_t* const* pCells, int32_t nRows, int32_t nColumns,
                           const char16_t* sPreNext, const char16_t* sPreNextString,
                           const char16_t* sErrorCode, const char16_t* sMsg);
  void (*OnReceiveRealData)(void* context, const char16_t* sJongmokCode, int32_t nRealType,
                            const char16_t* sRealData, int32_t nDataLength);
};

}  // extern "C"

namespace OpenApi::Libs::Kyobo::Api {

using platform::HWND;
using platform::UINT;

// The window messages by which the wrapper works the broker's dialogs (their Windows values).
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT BM_CLICK = 0x00F5;
using TKyoboControl_Create = KyoboControl*(HWND hostWindow, const KyoboControlEvents* events);
using TKyoboControl_Destroy = void(KyoboControl* control);
using TConnectLogin = int32_t(KyoboControl* control);
using TCommGetConnectState = int32_t(KyoboControl* control);
using TGetLoginInfo = const char16_t*(KyoboControl* control, const char16_t* sKey);
using TGetAccountCount = int32_t(KyoboControl* control);
using TGetAccountNo = const char16_t*(KyoboControl* control, int32_t nIndex);
using TGetAccInfo = const char16_t*(KyoboControl* control, const char16_t* sAccNo,
                                    int32_t nInfoType);
using TGetMarketGb = const char16_t*(KyoboControl* control, const char16_t* sCode);
using TGetShortCode = const char16_t*(KyoboControl* control, const char16_t* sFullCode);
using TEncrypt = const char16_t*(KyoboControl* control, int32_t nType, const char16_t* sText);
using TCommRqData = int32_t(KyoboControl* control, const char16_t* sTrCode,
                            const char* sInputData, int32_t nLength, int32_t bEncrypt,
                            int32_t bPublic, int32_t nPrevNext, const char16_t* sDestination,
                            const char16_t* sScreenNo);
using TFidQueryKeyPartMake = const char16_t*(KyoboControl* control, const char16_t* sFidNum,
                                             const char16_t* sValue);
using TFidSimpleQueryMake = int32_t(KyoboControl* control, const char16_t** varQuery,
                                    const char16_t* sKeyString,
                                    const char16_t* const* varFidList, int32_t nFidCount);
using TFidArrayQueryMake = int32_t(KyoboControl* control, const char16_t** varQuery,
                                   const char16_t* sKeyString,
                                   const char16_t* const* varFidList, int32_t nFidCount,
                                   const char16_t* sPreNextString, int32_t nPreNext,
                                   int32_t nRequestCount);
using TCommFidData = int32_t(KyoboControl* control, const char16_t* sInputData, int32_t nLength,
                             const char16_t* sScreenNo);
using TCommSetBroad = int32_t(KyoboControl* control, const char16_t* sCode, int32_t nRealType,
                              HWND hWnd);
using TCommRemoveBroad = int32_t(KyoboControl* control, const char16_t* sCode, int32_t nRealType,
                                 int32_t nReserved);
using TSendOrder = int32_t(KyoboControl* control, const char16_t* sScreenNo,
                           const char16_t* sAccNo, const char16_t* sAccPwd, int32_t nOrderType,
                           const char16_t* sStockCode, int32_t nQty, int32_t nPrice,
                           int32_t nJangTimeGb, const char16_t* sBidPriceCode, int32_t nCondType,
                           const char16_t* sOrgOrderNo, int32_t bIsCredit,
                           const char16_t* sCreditType, int32_t nCreditOrderCode,
                           const char16_t* sCreditLoanDate);

}  // namespace OpenApi::Libs::Kyobo::Api
