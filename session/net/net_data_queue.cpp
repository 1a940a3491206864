/*
 * Collects the bytes a receive thread reads in a ring and cuts them into frames by the
 * little-endian length word that opens each frame. Frames with a window id go to the buffer queue
 * as they are; those with id 0 are inflated if need be and offered to the real-time parser. The
 * controller's window learns of results and errors by posted messages. Allocate and Configure must
 * both have run before the first Receive. A bad frame empties the whole ring.
 */
#include "session/net/net_data_queue.h"

#include <fmt/format.h>
#include <zlib.h>

#include <cstring>
#include <new>

#include "session/net/net_log.h"
#include "session/net/packet.h"
#include "session/net/parser.h"
#include "session/net_buffer.h"

using zvknet::kHeaderSize;

CZvkNetDataQueueEx::CZvkNetDataQueueEx(int ringSize) : m_nRingSize(ringSize) {}

CZvkNetDataQueueEx::~CZvkNetDataQueueEx() = default;

bool CZvkNetDataQueueEx::Allocate() {
  m_ring.reset(new (std::nothrow) uint8_t[m_nRingSize]);
  m_scratch.reset(new (std::nothrow) uint8_t[m_nRingSize]);
  m_frame.reset(new (std::nothrow) uint8_t[kFrameRoom]);
  Empty();
  return m_ring && m_scratch && m_frame;
}

void CZvkNetDataQueueEx::Configure(platform::HWND window, CZvkNetBufferQueueEx* queue,
                                   ZvkLatestValueStore* store,
                                   std::atomic<IZvkNetParserEx*>* parser, int channelKind) {
  m_hWnd = window;
  // The store goes in twice: as the place for latest values and as the holder of the timer flag
  // that ArmDispatchTimer tests.
  m_context = {queue, store, store};
  m_pParser = parser;
  m_nChannelKind = channelKind;
}

void CZvkNetDataQueueEx::Receive(const uint8_t* data, int n) {
  if (n <= 0 || !m_ring) return;
  Append(data, n);
  SplitFrames();
}

// Copies in one or two pieces and keeps the write index below the ring size. With a ring of 10,
// index 8 and n = 5, two bytes go to the end, three to the start, and the index becomes 3.
void CZvkNetDataQueueEx::Append(const uint8_t* data, int n) {
  const int before = m_nRingSize - m_nWrite;
  if (n <= before) {
    std::memcpy(m_ring.get() + m_nWrite, data, static_cast<size_t>(n));
    m_nWrite += n;
    if (m_nWrite == m_nRingSize) m_nWrite = 0;
  } else {
    std::memcpy(m_ring.get() + m_nWrite, data, static_cast<size_t>(before));
    std::memcpy(m_ring.get(), data + before, static_cast<size_t>(n - before));
    m_nWrite = n - before;
  }
  m_nCount += n;
}

void CZvkNetDataQueueEx::Empty() {
  m_nRead = 0;
  m_nWrite = 0;
  m_nCount = 0;
}

// Reads byte by byte because the length word itself may straddle the ring's end. Needs at least 4
// unread bytes. The signed result lets a word with its top bit set fail the caller's `length <= 0`
// test.
int32_t CZvkNetDataQueueEx::PeekLength() const {
  uint8_t word[4];
  for (int i = 0; i < 4; ++i) word[i] = m_ring[(m_nRead + i) % m_nRingSize];
  return static_cast<int32_t>(zvknet::ReadLe32(word));
}

// After a bad length or body no later frame boundary can be relied on, so the unread bytes are
// dropped too.
void CZvkNetDataQueueEx::FrameError(int code, int32_t length) {
  Empty();
  platform::PostMessage(m_hWnd, zvknet::WM_ZVK_FRAME_ERROR, static_cast<platform::WPARAM>(code),
                        length);
}

void CZvkNetDataQueueEx::SplitFrames() {
  while (m_nCount >= 4) {
    const int32_t length = PeekLength();
    const bool realtime = m_nChannelKind == zvknet::kChannelRealtime;
    const int32_t limit = realtime ? zvknet::VALID_AUTOPACKET_MAX : zvknet::NET_PACKET_MAX;
    const int sizeError = realtime ? zvknet::kFrameErrorRealtimeSize : zvknet::kFrameErrorTrSize;
    // A length of zero would never move the read index, and the loop would not end.
    if (length <= 0) {
      FrameError(sizeError, length);
      return;
    }
    if (length > m_nCount) {
      if (length > 4 && length < limit) return;  // wait for the rest
      ZvkDebugOutput(
          fmt::format("[WARNNING] lDataSize <= 4 || lDataSize >= {}!!!, lDataSize = ({}) ",
                      realtime ? "VALID_AUTOPACKET_MAX" : "NET_PACKET_MAX", length));
      FrameError(sizeError, length);
      return;
    }
    // A complete frame must at least hold its header, and fit the frame buffer.
    if (length < kHeaderSize || length > kFrameRoom) {
      FrameError(sizeError, length);
      return;
    }
    const uint8_t* frame;
    // An unbroken frame is used in place. The pointer holds until the next Append, which cannot
    // run before this loop returns.
    if (m_nRead + length <= m_nRingSize) {
      frame = m_ring.get() + m_nRead;
      m_nRead += length;
      if (m_nRead == m_nRingSize) m_nRead = 0;
    } else {
      // With a ring of 100, read index 90 and length 30, 10 bytes come from the end and 20 from
      // the start; the read index becomes 20.
      const int first = m_nRingSize - m_nRead;
      std::memcpy(m_scratch.get(), m_ring.get() + m_nRead, static_cast<size_t>(first));
      std::memcpy(m_scratch.get() + first, m_ring.get(), static_cast<size_t>(length - first));
      frame = m_scratch.get();
      m_nRead = length - first;
    }
    // Subtracted before the frame is handled: a failure below sets the count to 0, and subtracting
    // afterwards would make it negative.
    m_nCount -= length;

    if (zvknet::ReadLe32(frame + 8) != 0) {
      QueueRaw(frame, length);
      continue;
    }
    if (frame[length - 1] != zvknet::kEtx) {
      FrameError(zvknet::kFrameErrorEtx, length);
      return;
    }
    if (!HandleRealtime(frame, length)) return;  // the frame failed and emptied the ring
  }
}

// Kind 1 marks a raw frame for the controller's OnReceive, which also releases the one reference
// set here. The buffer is queued before the message is posted, so the window finds it. Without
// memory the frame is dropped.
void CZvkNetDataQueueEx::QueueRaw(const uint8_t* frame, int32_t length) {
  auto* buffer = new (std::nothrow) CZvkNetBufferEx();
  if (buffer == nullptr) return;
  buffer->SetData(frame, length);
  buffer->m_nKind = 1;
  buffer->m_nRefCount = 1;
  m_context.pQueue->AddTail(buffer);
  platform::PostMessage(m_hWnd, zvknet::WM_ZVK_RECEIVE);
}

bool CZvkNetDataQueueEx::HandleRealtime(const uint8_t* frame, int32_t length) {
  uint8_t* out = m_frame.get();
  int32_t frameLength = length;
  if (frame[13] & zvknet::kFlagCompressed) {
    // Inflated from where the frame was cut into the frame buffer, never in place.
    uLongf inflated = zvknet::kMaxRealtimeBody;
    std::memcpy(out, frame, kHeaderSize);
    // `inflated` goes in as the room and comes back as the size; a larger body fails. The source
    // length includes the closing ETX, which uncompress leaves unread after the end of the zlib
    // stream.
    if (uncompress(out + kHeaderSize, &inflated, frame + kHeaderSize,
                   static_cast<uLong>(length - kHeaderSize)) != Z_OK) {
      FrameError(zvknet::kFrameErrorInflate, 0);
      return false;
    }
    // The length word must match the plain frame: 500 inflated bytes give 500 + 16 + 1 = 517.
    frameLength = static_cast<int32_t>(inflated) + kHeaderSize + zvknet::kTrailerSize;
    zvknet::WriteLe32(out, static_cast<uint32_t>(frameLength));
    out[13] &= static_cast<uint8_t>(~zvknet::kFlagCompressed);  // the body is plain now
    out[frameLength - 1] = zvknet::kEtx;
  } else {
    std::memcpy(out, frame, static_cast<size_t>(length));
  }
  IZvkNetParserEx* parser = m_pParser != nullptr ? m_pParser->load() : nullptr;
  if (parser == nullptr) return true;
  const intptr_t result = parser->ParseData(reinterpret_cast<char*>(out), frameLength, &m_context);
  switch (result) {
    case IZvkNetParserEx::kNotTaken:
      // Queues the frame buffer's copy, already inflated and with its flag cleared, so the window
      // thread does not inflate it again.
      QueueRaw(out, frameLength);
      // A frame whose walk ended at a bad record still handed its earlier objects on; those in
      // the store wait for the delivery timer like any others.
      if (m_context.pStore != nullptr && m_context.pStore->HasPending()) ArmDispatchTimer();
      break;
    case IZvkNetParserEx::kToStore:
      ArmDispatchTimer();
      break;
    case IZvkNetParserEx::kToBoth:
      ArmDispatchTimer();
      platform::PostMessage(m_hWnd, zvknet::WM_ZVK_RECEIVE);
      break;
    default:
      platform::PostMessage(m_hWnd, zvknet::WM_ZVK_RECEIVE);
      break;
  }
  return true;
}

void CZvkNetDataQueueEx::ArmDispatchTimer() {
  ZvkLatestValueStore* holder = m_context.pTimerFlagHolder;
  if (holder == nullptr) return;
  // The timer itself belongs to the window thread: ask it once until it clears the flag.
  if (holder->TimerArmed().exchange(1) == 0)
    platform::PostMessage(m_hWnd, zvknet::WM_ZVK_ARM_DISPATCH);
}
