#pragma once
// The texts of the broker API library's system notices (offset 2 from the message base given at
// QZA_Initial), by the code that the notice carries in wParam: the text the library announces
// with the notice and the one its callers show for that code. Declared once here for the
// stand-in and every caller; no state.

#include "platform/message_windows.h"

namespace quorelapi {

// UTF-8; empty for a code without a text.
inline const char* SystemNoticeText(platform::WPARAM code) {
  switch (code) {
    case 26: return "모듈 변경에 따른 재시작 필요";
    case 27: return "로그인을 시작합니다.";
    case 28: return "사용자 정보를 요청합니다.";
    case 29: return "사용자 정보를 수신했습니다.";
    case 30: return "파일 다운로드를 시작합니다.";
    case 31: return "파일 다운로드가 완료되었습니다.";
    case 34: return "소켓 종료 감지, 재연결 시도중입니다.";
    case 35: return "재연결되었습니다.";
    default: return "";
  }
}

}  // namespace quorelapi
