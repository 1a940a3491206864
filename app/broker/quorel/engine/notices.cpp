#include "app/broker/quorel/engine/notices.h"

#include <cstring>

#include "platform/text.h"
#include "standins/quorelapi/include/quorel_api_notices.h"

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

const char* SystemMessageText(platform::WPARAM code) { return quorelapi::SystemNoticeText(code); }

}  // namespace OpenApi::Libs::Quorel::Lib
