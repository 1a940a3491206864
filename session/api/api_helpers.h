#pragma once
// Small helpers that the API manager's parts share: packet fields, wiping secrets, code lists
// and the reading of reply frames. Only session/api uses them; none keeps state.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "session/net/packet.h"
#include "session/net_buffer.h"

namespace zvkapi {

// The text of the connection's system notices and of the restart notice.
inline constexpr char16_t kSystemInfo[] = u"시스템정보";

// Appends `text` cut or NUL-padded to `width` bytes.
inline void PutField(std::string& out, std::string_view text, size_t width) {
  const size_t n = std::min(text.size(), width);
  out.append(text.data(), n);
  out.append(width - n, '\0');
}

inline void Wipe(std::u16string& text) {
  volatile char16_t* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

inline void Wipe(std::string& text) {
  volatile char* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

inline std::vector<std::u16string> SplitCodes(const std::u16string& codes) {
  std::vector<std::u16string> pieces;
  size_t start = 0;
  while (start <= codes.size()) {
    const size_t semicolon = codes.find(u';', start);
    const size_t end = semicolon == std::u16string::npos ? codes.size() : semicolon;
    if (end > start) pieces.push_back(codes.substr(start, end - start));
    if (semicolon == std::u16string::npos) break;
    start = semicolon + 1;
  }
  return pieces;
}

// The header fields of a received frame; bytes past its end read as zero.
class ReplyFrame {
 public:
  explicit ReplyFrame(const CZvkNetBufferEx& buffer)
      : data_(buffer.m_pData), length_(buffer.m_pData != nullptr ? buffer.m_nLength : 0) {}
  int32_t Length() const { return length_; }
  uint8_t ByteAt(int32_t at) const { return at < length_ ? data_[at] : 0; }
  uint16_t WordAt(int32_t at) const { return at + 2 <= length_ ? zvknet::ReadLe16(data_ + at) : 0; }
  int32_t WindowId() const {
    return 12 <= length_ ? static_cast<int32_t>(zvknet::ReadLe32(data_ + 8)) : 0;
  }

 private:
  const uint8_t* data_;
  int32_t length_;
};

// Reads the fixed-query reply texts from offset 20: 16-bit count, then the bytes.
class LengthPrefixedReader {
 public:
  explicit LengthPrefixedReader(const CZvkNetBufferEx* buffer)
      : data_(buffer != nullptr ? buffer->m_pData : nullptr),
        length_(data_ != nullptr ? static_cast<size_t>(std::max(buffer->m_nLength, 0)) : 0) {}
  std::u16string Next() {
    if (at_ + 2 > length_) return {};
    const size_t count = zvknet::ReadLe16(data_ + at_);
    at_ += 2;
    if (count == 0 || at_ + count > length_) return {};
    const auto* p = reinterpret_cast<const char*>(data_ + at_);
    at_ += count;
    return platform::Cp949ToUtf16(std::string_view(p, strnlen(p, count)));
  }

 private:
  const uint8_t* data_;
  size_t length_;
  size_t at_ = 20;
};

}  // namespace zvkapi
