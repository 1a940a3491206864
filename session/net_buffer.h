#pragma once
// CZvkNetBufferEx: the reference-counted byte buffer under every received frame and every decoded
// real-time record. The data block comes from the C heap and belongs to the buffer; the readers
// never read outside m_nLength. One thread uses a buffer at a time; only the count is atomic, so
// that holders on different threads may let go of it.

#include <atomic>
#include <cstdint>

class CZvkNetBufferEx {
 public:
  static constexpr int32_t kHeaderSize = 16;  // sizeof(ZvkPacketHeader)

  CZvkNetBufferEx() = default;
  CZvkNetBufferEx(const CZvkNetBufferEx&) = delete;
  CZvkNetBufferEx& operator=(const CZvkNetBufferEx&) = delete;
  // The one virtual operation of the buffer and of every decoder class: frees the data block.
  virtual ~CZvkNetBufferEx();

  // Frees the old data; copies n bytes (none when n <= 0). Capacity and length become n.
  void SetData(const void* source, int32_t n);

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
};
