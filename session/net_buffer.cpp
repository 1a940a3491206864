/*
 * Manages one C-heap block together with its capacity, length and cursor, and a reference count
 * that ends the object's life. Filling replaces or grows the block, writes append at the cursor
 * within the capacity, and reply texts are cut to the length. The block must come from malloc,
 * because it is grown with realloc and released with free.
 */
#include "session/net_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/text.h"

CZvkNetBufferEx::~CZvkNetBufferEx() { std::free(m_pData); }

// The old block is freed before the copy, so source must not point into this buffer. The cursor is
// left as it was.
void CZvkNetBufferEx::SetData(const void* source, int32_t n) {
  std::free(m_pData);
  m_pData = nullptr;
  m_nCapacity = 0;
  m_nLength = 0;
  if (n <= 0 || source == nullptr) return;
  m_pData = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n)));
  if (m_pData == nullptr) return;
  std::memcpy(m_pData, source, static_cast<size_t>(n));
  m_nCapacity = n;
  m_nLength = n;
}

void CZvkNetBufferEx::Allocate(int32_t capacity) {
  std::free(m_pData);
  m_pData = nullptr;
  m_nCapacity = 0;
  m_nLength = 0;
  if (capacity <= 0) return;
  // Two bytes at least, so that the zeroed start is always inside the block.
  m_pData = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(std::max(capacity, 2))));
  if (m_pData == nullptr) return;
  m_pData[0] = 0;
  m_pData[1] = 0;
  // Keeps the requested size: for a capacity of 1 the block has two bytes, but only one counts as
  // room.
  m_nCapacity = capacity;
}

void CZvkNetBufferEx::SetBody(const void* source, int32_t n) {
  if (m_pData == nullptr) {
    SetData(source, n);
    return;
  }
  // A negative size or a null source leaves a frame of just the header, length 16.
  if (n < 0 || (n > 0 && source == nullptr)) n = 0;
  const int32_t needed = n + kHeaderSize;
  if (m_nCapacity < needed) {
    // The result goes to a separate pointer: if realloc fails, the old block stays owned and the
    // buffer is unchanged.
    auto* grown = static_cast<uint8_t*>(std::realloc(m_pData, static_cast<size_t>(needed)));
    if (grown == nullptr) return;
    m_pData = grown;
    m_nCapacity = needed;
  }
  if (n > 0) std::memmove(m_pData + kHeaderSize, source, static_cast<size_t>(n));
  m_nLength = needed;
}

void CZvkNetBufferEx::WriteBytes(const void* source, int32_t n) {
  if (!HasWriteRoom(n) || (n > 0 && source == nullptr)) return;
  if (n > 0) std::memcpy(m_pData + m_nCursor, source, static_cast<size_t>(n));
  m_nCursor += n;
  m_nLength += n;
}

void CZvkNetBufferEx::WriteByte(uint8_t b) { WriteBytes(&b, 1); }

void CZvkNetBufferEx::WriteLong(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  const uint8_t bytes[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                            static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
  // One four-byte write, low byte first, so a value is never half stored: 0x01020304 becomes 04 03
  // 02 01.
  WriteBytes(bytes, 4);
}

int CZvkNetBufferEx::ReadReplyText(int flagOffset, std::u16string& text) const {
  if (m_pData == nullptr || m_nLength < flagOffset + 1 || m_pData[flagOffset] == 0) return 0;
  const int lengthOffset = flagOffset + 3;
  const int textOffset = flagOffset + 5;
  int length = 0;
  // A frame that ends before the length word keeps length 0, and the set flag still returns 1 with
  // an empty text.
  if (m_nLength >= lengthOffset + 2)
    length = m_pData[lengthOffset] | m_pData[lengthOffset + 1] << 8;
  // The length word comes from the server: never read past the frame.
  length = std::min(length, std::max(0, m_nLength - textOffset));
  text.clear();
  if (length > 0)
    text = platform::Cp949ToUtf16(std::string_view(
        reinterpret_cast<const char*>(m_pData + textOffset), static_cast<size_t>(length)));
  return 1;
}

int CZvkNetBufferEx::GetReplyMessage(std::u16string& text) const { return ReadReplyText(18, text); }

int CZvkNetBufferEx::GetReplyMessage2(std::u16string& text) const {
  return ReadReplyText(19, text);
}

// The count starts at 0, so the creator must also take a reference.
void CZvkNetBufferEx::AddRef() { m_nRefCount.fetch_add(1, std::memory_order_relaxed); }

void CZvkNetBufferEx::Release() {
  // fetch_sub returns the old count: 1 gives 0 and deletes. The acquire-release order makes other
  // holders' earlier writes visible before destruction. The object must have been created with
  // new.
  if (m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1 < 1) delete this;
}
