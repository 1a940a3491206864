#include "app/broker/quorel/engine/notices.h"

#include <cstring>

#include "platform/text.h"

namespace OpenApi::Libs::Quorel::Lib {

namespace {

constexpr size_t kAutoIdOffset = 12;  // bytes into the notice block
constexpr size_t kAutoIdLength = 26;  // characters at most

}  // namespace

// The id text is read one character at a time, so that nothing past its terminator (or past its
// 26 characters) is touched.
std::string ReadRealDataAutoId(const void* ANoticeBlock) {
  const auto* block = static_cast<const unsigned char*>(ANoticeBlock);
  std::u16string id;
  for (size_t i = 0; i < kAutoIdLength; ++i) {
    char16_t c;
    std::memcpy(&c, block + kAutoIdOffset + i * sizeof(char16_t), sizeof(c));
    if (c == u'\0') break;
    id.push_back(c);
  }
  return platform::Trim(platform::Utf16ToUtf8(id));
}

const char* SystemMessageText(platform::WPARAM code) {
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

}  // namespace OpenApi::Libs::Quorel::Lib
