#pragma once
// CZvkNetDataQueueEx: the receive ring of one channel and the frame cutter over it. Only the
// owning receive thread touches it; what it cuts reaches the controller's window as raw buffers on
// the buffer queue, decoded objects (through the real-time parser) and posted messages.

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/message_windows.h"
#include "session/net/buffer_queue.h"

class IZvkNetParserEx;

class CZvkNetDataQueueEx {
 public:
  static constexpr int kRingSize = 12288000;
  // Room of the frame buffer: header, the largest inflated real-time body and the trailer.
  static constexpr int kFrameRoom = 16 + 61440 + 1;

  // `ringSize` other than the default is for tests of the ring's end.
  explicit CZvkNetDataQueueEx(int ringSize = kRingSize);
  ~CZvkNetDataQueueEx();
  CZvkNetDataQueueEx(const CZvkNetDataQueueEx&) = delete;
  CZvkNetDataQueueEx& operator=(const CZvkNetDataQueueEx&) = delete;

  // Allocates the ring, the scratch area and the frame buffer; false when memory runs out.
  bool Allocate();
  void Configure(platform::HWND window, CZvkNetBufferQueueEx* queue, ZvkLatestValueStore* store,
                 std::atomic<IZvkNetParserEx*>* parser, int channelKind);

  // Appends what one read brought and cuts every complete frame.
  void Receive(const uint8_t* data, int n);

  int UnreadCount() const { return m_nCount; }
  int ReadIndex() const { return m_nRead; }
  int WriteIndex() const { return m_nWrite; }

 private:
  void Append(const uint8_t* data, int n);
  void SplitFrames();
  void Empty();
  int32_t PeekLength() const;
  // Empties the ring and tells the window about the bad frame.
  void FrameError(int code, int32_t length);
  void QueueRaw(const uint8_t* frame, int32_t length);
  // False when the frame failed (the ring was emptied).
  bool HandleRealtime(const uint8_t* frame, int32_t length);
  void ArmDispatchTimer();

  const int m_nRingSize;
  std::unique_ptr<uint8_t[]> m_ring;
  std::unique_ptr<uint8_t[]> m_scratch;
  std::unique_ptr<uint8_t[]> m_frame;
  platform::HWND m_hWnd = nullptr;
  ZvkReceiveContext m_context;
  std::atomic<IZvkNetParserEx*>* m_pParser = nullptr;  // the socket's; set by the window thread
  int m_nRead = 0;
  int m_nWrite = 0;
  int m_nCount = 0;
  int m_nChannelKind = 1;
};
