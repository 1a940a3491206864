#pragma once
// CZvkNetBufferEx: the reference-counted byte buffer under every received frame and every decoded
// real-time record. The data block comes from the C heap and belongs to the buffer; the readers
// never read outside m_nLength. One thread uses a buffer at a time; only the count is atomic, so
// that holders on different threads may let go of it.

#include <atomic>
#include <cstdint>
#include <string>

class CZvkNetBufferEx {
 public:
  static constexpr int32_t kHeaderSize = 16;  // sizeof(ZvkPacketHeader)

  CZvkNetBufferEx() = default;
  CZvkNetBufferEx(const CZvkNetBufferEx&) = delete;
  CZvkNetBufferEx& operator=(const CZvkNetBufferEx&) = delete;
  // The one virtual operation of the buffer and of every decoder class: frees the data block.
  virtual ~CZvkNetBufferEx();

  // Frees the old data and allocates `capacity` bytes (the first two zeroed); length 0, the
  // cursor stays.
  void Allocate(int32_t capacity);
  // Frees the old data; copies n bytes (none when n <= 0). Capacity and length become n.
  void SetData(const void* source, int32_t n);
  // Replaces what follows the 16-byte header with n bytes (as SetData on a buffer without data).
  void SetBody(const void* source, int32_t n);

  // Writers at m_nCursor: with room within m_nCapacity they store and advance cursor and length;
  // without, they do nothing.
  void WriteByte(uint8_t b);
  void WriteLong(int32_t v);
  void WriteBytes(const void* source, int32_t n);

  // The reply texts of a raw TR reply: the message flagged at offset 18 (length at 21, text from
  // 23) and the one flagged at 19 (length at 22, text from 24), CP949 converted to UTF-16. 1 when
  // the flag is set; the text is cut to the bytes the frame holds. 0 leaves `text` alone.
  int GetReplyMessage(std::u16string& text) const;
  int GetReplyMessage2(std::u16string& text) const;

  // Readers at m_nCursor: with room within m_nLength they return the value and advance; without,
  // they return 0 (null) and leave the cursor. Inline: decoders read every field through them.
  uint8_t ReadByte() {
    if (!HasRoom(1)) return 0;
    return m_pData[m_nCursor++];
  }
  int32_t ReadLong() {
    if (!HasRoom(4)) return 0;
    const uint8_t* p = m_pData + m_nCursor;
    m_nCursor += 4;
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
  }
  const uint8_t* ReadBytes(int32_t n) {
    if (!HasRoom(n)) return nullptr;
    const uint8_t* p = m_pData + m_nCursor;
    m_nCursor += n;
    return p;
  }

  void AddRef();
  // The last release destroys the buffer (the count falls below 1).
  void Release();

  uint8_t* m_pData = nullptr;
  int32_t m_nCapacity = 0;
  int32_t m_nLength = 0;
  int32_t m_nKind = 0;  // 1: raw frame from the network, 0: decoded real-time object
  std::atomic<int32_t> m_nRefCount = 0;
  int32_t m_nHeaderSize = kHeaderSize;
  int32_t m_nCursor = 0;

 private:
  // Computed in 64 bits: a cursor near INT32_MAX plus n must not wrap into "room".
  bool HasRoom(int32_t n) const {
    return m_pData != nullptr && n >= 0 && m_nCursor >= 0 &&
           static_cast<int64_t>(m_nCursor) + n <= m_nLength;
  }
  bool HasWriteRoom(int32_t n) const {
    return m_pData != nullptr && n >= 0 && m_nCursor >= 0 &&
           static_cast<int64_t>(m_nCursor) + n <= m_nCapacity;
  }
  int ReadReplyText(int flagOffset, std::u16string& text) const;
};
